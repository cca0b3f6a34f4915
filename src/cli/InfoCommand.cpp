#include "cli/Commands.h"

#include <CLI/CLI.hpp>

namespace korvan::cli {

void AddInfoCommand(CLI::App& /*app*/, CliContext& /*ctx*/) {}

} // namespace korvan::cli
