#include "cli/Commands.h"

#include <CLI/CLI.hpp>

namespace korvan::cli {

void AddTagCommands(CLI::App& /*app*/, CliContext& /*ctx*/) {}

} // namespace korvan::cli
