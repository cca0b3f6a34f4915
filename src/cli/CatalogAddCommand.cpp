#include "cli/Commands.h"

#include <CLI/CLI.hpp>

namespace korvan::cli {

void AddCatalogAddCommand(CLI::App& /*catalog*/, CliContext& /*ctx*/) {}

} // namespace korvan::cli
