#pragma once
// Shell completion scripts for bash, zsh and fish, made from the command tree itself, so that they
// offer exactly the commands and options --help lists.

#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace korvan::cli {

// The script for shell ("bash", "zsh" or "fish"); nothing for another name.
std::optional<std::string> CompletionScript(const CLI::App& app, std::string_view shell);

} // namespace korvan::cli
