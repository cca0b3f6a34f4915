/*
 * Builds the one-line message for a catalog that failed to load, "korvan2-cli: PATH: reason",
 * picking the reason by load status; OneLineMessage turns each CR into a space.
 */
#include "cli/CatalogCliText.h"

#include <algorithm>

namespace korvan::cli {

std::string OneLineMessage(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::string CatalogLoadFailureText(const std::string& path, const CatalogLoadResult& result)
{
    std::string reason;
    switch (result.status) {
    case CatalogLoadStatus::Missing:
        reason = "no such file";
        break;
    case CatalogLoadStatus::Unreadable:
        reason = result.error.message();
        break;
    case CatalogLoadStatus::NotCatalog:
        reason = OneLineMessage(kNotCatalogMessage);
        break;
    case CatalogLoadStatus::Loaded:
        break;
    }
    // A Loaded status leaves reason empty, giving "korvan2-cli: PATH: " and a newline.
    return "korvan2-cli: " + path + ": " + reason + "\n";
}

} // namespace korvan::cli
