#include "cli/Commands.h"

#include <CLI/CLI.hpp>

namespace korvan::cli {

void AddChecksumCommands(CLI::App& /*app*/, CliContext& /*ctx*/) {}

} // namespace korvan::cli
