#pragma once
// Loading a catalog file into the table: the file is read once, every line is checked, and only a
// file whose every line passes fills the table.

#include "catalog/CatalogTable.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace korvan {

enum class CatalogLoadStatus {
    Loaded,     // recognised; Count() may still be 0 (a header alone)
    Missing,    // no file at the path (a folder counts as none)
    Unreadable, // the file exists but could not be opened or read
    NotCatalog, // some line does not have exactly 13 separators, or the file holds no line
};

struct CatalogLoadResult {
    CatalogLoadStatus status = CatalogLoadStatus::Missing;
    std::error_code error; // set for Unreadable
};

enum class CatalogLoadStep { Checking, Loading };

// The message shown for a file that fails the check ("\r" breaks the line in the box).
inline constexpr const char* kNotCatalogMessage =
    "Chyba načítání souboru, pravděpodobně\rse nejedná o soubor katalogu Korvan";

// The stamp of the file at path as it stands now; nothing when it cannot be examined.
std::optional<CatalogFileStamp> GetCatalogFileStamp(const std::filesystem::path& path);

// Reads the whole file into data (no more than the file holds).
std::error_code ReadWholeFile(const std::filesystem::path& path, std::string& data);

// Empties the table first, whatever happens; CatalogPath is not touched. A loaded table carries the
// file's stamp from before the read in LoadedFrom (a change during the read then shows as a change). `step`
// (when given) is told when checking and when loading begin, for an activity line.
CatalogLoadResult LoadCatalog(const std::filesystem::path& path, CatalogTable& table,
                              const std::function<void(CatalogLoadStep)>& step = {});

} // namespace korvan
