#pragma once
// Loading a catalog file into the table: the file is read once as a stream, every line is checked
// as it arrives, reading stops at the first line that fails, and only a file whose every line
// passes fills the table. A file too large for memory is reported, not a crash.

#include "catalog/CatalogTable.h"
#include "shell/FileAttributes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace korvan {

enum class CatalogLoadStatus {
    Loaded,     // recognised; Count() may still be 0 (a header alone)
    Missing,    // no file at the path (a folder counts as none; error says which)
    Unreadable, // the file exists but could not be opened or read (not a regular file, no memory...)
    NotCatalog, // some line does not have exactly 13 separators, or the file holds no line
};

struct CatalogLoadResult {
    CatalogLoadStatus status = CatalogLoadStatus::Missing;
    std::error_code error; // the system's reason, for Missing and Unreadable
};

enum class CatalogLoadStep { Checking, Loading };

// The message shown for a file that fails the check ("\r" breaks the line in the box).
inline constexpr const char* kNotCatalogMessage =
    "Chyba načítání souboru, pravděpodobně\rse nejedná o soubor katalogu Korvan";

// The stamp of the file at path as it stands now; nothing when it cannot be examined.
std::optional<CatalogFileStamp> GetCatalogFileStamp(const std::filesystem::path& path);
// The stamp of a status already at hand (an open catalog's).
CatalogFileStamp CatalogStampOf(const FileStatus& status);

// Reads the whole file into data, as far as it goes (the size it reports is a hint only); no memory
// for it is an error (not_enough_memory), not an exception.
std::error_code ReadWholeFile(const std::filesystem::path& path, std::string& data);

// Whether the file is a catalog, read as LoadCatalog reads it but holding none of its bytes:
// Loaded means recognised.
CatalogLoadResult RecognizeCatalog(const std::filesystem::path& path);

// Empties the table first, whatever happens; CatalogPath is not touched. A loaded table carries the
// file's stamp from before the read in LoadedFrom (a change during the read then shows as a change).
// `step` (when given) is told when checking and when loading begin, for an activity line.
CatalogLoadResult LoadCatalog(const std::filesystem::path& path, CatalogTable& table,
                              const std::function<void(CatalogLoadStep)>& step = {});

} // namespace korvan
