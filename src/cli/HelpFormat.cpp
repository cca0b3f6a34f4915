/*
 * Lays out CLI11 --help output: HelpFormatter routes options and subcommands through Entry, which
 * pads each name to column 30 and wraps its description with WrapText in the remaining 50 columns.
 * WrapText first runs HelpParagraphs, which keeps a line feed only after a sentence end and turns
 * any other into a space, then fills lines word by word. Option names lose their {...} markers and
 * option text loses its Needs/Excludes lists; a subcommand shows only its first paragraph.
 * MakeHelpFormatter returns a new HelpFormatter.
 */
#include "cli/HelpFormat.h"

#include <CLI/CLI.hpp>

namespace korvan::cli {

namespace {

// Also set as CLI11's column width in the HelpFormatter constructor, so both agree on where
// descriptions start.
constexpr std::size_t kNameColumn = 30;

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte letter such as
// "é" counts as one column.
std::size_t Columns(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// "  NAME" padded to the description column (or on a line of its own when it reaches it), then the
// description wrapped beside it.
std::string Entry(const std::string& name, const std::string& description)
{
    std::string line = "  " + name;
    if (description.empty())
        return line + "\n";
    // A name reaching column 30 gets a line of its own, with the description starting at column 30
    // on the next line; "  --dry-run" (11 columns) is padded with 19 spaces instead.
    if (Columns(line) >= kNameColumn)
        line += "\n" + std::string(kNameColumn, ' ');
    else
        line += std::string(kNameColumn - Columns(line), ' ');
    // Continuation lines are indented by kNameColumn, so a wrapped description stays in its
    // column.
    return line + WrapText(description, kHelpWidth - kNameColumn, kNameColumn) + "\n";
}

class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() { column_width(kNameColumn); }

    std::string make_option(const CLI::Option* opt, bool positional) const override
    {
        return Entry(make_option_name(opt, positional) + make_option_opts(opt), make_option_desc(opt));
    }

    // A flag that takes its value only after "=" is declared as "--name{}"; the braces are the
    // parser's business, not the reader's.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override
    {
        std::string name = CLI::Formatter::make_option_name(opt, positional);
        // Removes every {...} group; the search restarts from the front because erase shifts the
        // text, and an unclosed { drops everything after it.
        for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
            const std::size_t close = name.find('}', open);
            name.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
        }
        return name;
    }

    // The parser lists which options exclude or need which; the descriptions say it in words.
    std::string make_option_opts(const CLI::Option* opt) const override
    {
        std::string opts = CLI::Formatter::make_option_opts(opt);
        // erase(at) cuts from the word to the end, so anything after Needs: or Excludes: goes too.
        for (const char* word : {" Needs:", " Excludes:"})
            if (const std::size_t at = opts.find(word); at != std::string::npos)
                opts.erase(at);
        return opts;
    }

    std::string make_subcommand(const CLI::App* sub) const override
    {
        const std::string description = HelpParagraphs(sub->get_description());
        // The first line of the joined description is its first paragraph.
        return Entry(sub->get_display_name(), description.substr(0, description.find('\n')));
    }

    std::string make_description(const CLI::App* app) const override
    {
        const std::string description = app->get_description();
        return description.empty() ? std::string() : WrapText(description, kHelpWidth, 0) + "\n";
    }
};

} // namespace

std::string HelpParagraphs(std::string_view text)
{
    std::string joined(text);
    for (std::size_t i = joined.find('\n'); i != std::string::npos; i = joined.find('\n', i + 1)) {
        // Finds the last non-space character before the line feed; a feed at position 0 is never a
        // sentence end. For example, "widths.\nNext" keeps its break, while "the\nfile" becomes
        // "the file".
        const std::size_t last = joined.find_last_not_of(' ', i == 0 ? 0 : i - 1);
        const bool sentenceEnd = i > 0 && last != std::string::npos &&
                                 std::string_view(".:!?").find(joined[last]) != std::string_view::npos;
        if (!sentenceEnd)
            joined[i] = ' ';
    }
    return joined;
}

std::string WrapText(std::string_view source, std::size_t width, std::size_t indent)
{
    const std::string joined = HelpParagraphs(source);
    const std::string_view text = joined;
    std::string out;
    std::size_t column = 0;
    bool lineStarted = false;
    auto newLine = [&] {
        out += '\n';
        out.append(indent, ' ');
        column = 0;
        lineStarted = false;
    };
    bool firstParagraph = true;
    std::size_t start = 0;
    // The <= makes a text ending in a line feed produce one more, empty paragraph, that is a final
    // indented new line; an empty text returns an empty string.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!firstParagraph)
            newLine();
        firstParagraph = false;
        std::string_view paragraph = text.substr(start, end - start);
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            if (paragraph[pos] == ' ') {
                ++pos;
                continue;
            }
            std::size_t wordEnd = paragraph.find(' ', pos);
            if (wordEnd == std::string_view::npos)
                wordEnd = paragraph.size();
            const std::string_view word = paragraph.substr(pos, wordEnd - pos);
            const std::size_t wordColumns = Columns(word);
            // The first word of a line never breaks, so a word wider than width stands alone
            // unsplit. With width 50 and column 45, a 5-column word needs 45+1+5=51 and goes to a
            // new line.
            if (lineStarted && column + 1 + wordColumns > width)
                newLine();
            if (lineStarted) {
                out += ' ';
                ++column;
            }
            out += word;
            column += wordColumns;
            lineStarted = true;
            pos = wordEnd;
        }
        start = end + 1;
    }
    return out;
}

std::shared_ptr<CLI::FormatterBase> MakeHelpFormatter()
{
    return std::make_shared<HelpFormatter>();
}

} // namespace korvan::cli
