#pragma once
// The --help layout of every command: texts wrapped at whole words to 80 columns, and a command
// list showing each command's first paragraph. A line feed in a description after a sentence's
// end (. : ! ?) starts a paragraph; any other is a space, so a description may be written in
// lines of any length.

#include <memory>
#include <string>
#include <string_view>

namespace CLI {
class FormatterBase;
}

namespace korvan::cli {

inline constexpr std::size_t kHelpWidth = 80;

// text with its line feeds made paragraph breaks or spaces as above.
std::string HelpParagraphs(std::string_view text);

// text broken into lines of at most width columns (UTF-8 letters count one), each paragraph of text
// (ended by a line feed) starting a new line; every line but the first is indented by indent.
std::string WrapText(std::string_view text, std::size_t width, std::size_t indent);

std::shared_ptr<CLI::FormatterBase> MakeHelpFormatter();

} // namespace korvan::cli
