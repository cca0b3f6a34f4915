#pragma once
// Texts the catalog commands share.

#include "catalog/CatalogLoader.h"

#include <string>

namespace korvan::cli {

// "korvan2-cli: PATH: why\n" for a catalog that could not be loaded.
std::string CatalogLoadFailureText(const std::string& path, const CatalogLoadResult& result);

// A message of the program's own (Windows message boxes break lines at "\r") as one line.
std::string OneLineMessage(std::string text);

} // namespace korvan::cli
