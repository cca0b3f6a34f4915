#pragma once
// Deleting records from a catalog file. The catalog is copied, without the lines of the records, to
// the temporary file beside it (the catalog path followed by "~"), which is flushed to disk and then
// renamed over the catalog in one step: at every moment the catalog on disk is either the old file
// or the complete new one, and a failure anywhere leaves the old one byte for byte.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

// The message every failed deletion shows ("\r" breaks the line in the box).
inline constexpr const char* kDeleteFailedMessage =
    "Chyba při mazání ! Soubor s katalogem je\rpravděpodobně chráněn proti zápisu...";

enum class CatalogRewriteStep {
    Check,  // the catalog is missing, a folder, write-protected, or its folder is
    Create, // the temporary file cannot be made
    Lock,
    Read,
    Write,
    Flush,  // the new file's bytes to the disk, and closing it
    Rename, // the new file over the catalog
};

enum class CatalogDeleteStatus {
    Deleted,       // the catalog now lacks the records
    Failed,        // step and error say where and why; the catalog is unchanged
    Changed,       // the file is not the one the numbers were taken from; nothing changed
    NotCatalog,    // some line of the file is not a catalog line; nothing changed
    UnknownRecord, // a number names no record of the file; nothing changed
};

struct CatalogDeleteResult {
    CatalogDeleteStatus status = CatalogDeleteStatus::Failed;
    CatalogRewriteStep step = CatalogRewriteStep::Check;
    std::error_code error;
    std::size_t removed = 0;   // records taken out (a number given twice counts once)
    std::size_t remaining = 0; // records the new catalog holds
    std::size_t unknownRecord = 0;
};

// The test seam of the rewrite: makes one step fail as a failing medium would, or the writing of
// the temporary file fail for lack of space once a number of bytes is written (the meaning of
// MemoryStream::FailWritesAfter), so that every failure point can be shown to keep the catalog.
struct CatalogRewriteFaults {
    std::optional<CatalogRewriteStep> failAt;
    std::error_code error = std::make_error_code(std::errc::io_error);
    int64_t failWritesAfter = -1;
};

// One deletion, in the two steps of the window: Prepare before the question (so that a catalog that
// cannot be rewritten is reported without asking), Delete after a Yes. Whatever is not completed,
// the temporary file does not stay: Abandon and the destructor remove it.
class CatalogDeleter {
public:
    explicit CatalogDeleter(std::filesystem::path catalogPath, const CatalogRewriteFaults* faults = nullptr);
    ~CatalogDeleter();
    CatalogDeleter(const CatalogDeleter&) = delete;
    CatalogDeleter& operator=(const CatalogDeleter&) = delete;

    // The catalog exists, can be read, and neither it nor its folder is write-protected; then the
    // temporary file is created (replacing one an earlier run left behind). On failure nothing has
    // changed and the error says why.
    std::error_code Prepare();

    // Rewrites the catalog without the records of the given numbers (record n is line n + 1; the
    // header is always kept; lines are read by the catalog's reading rules and written with CR LF).
    // With loadedAs set, a file whose stamp differs (appended to or replaced since the numbers were
    // taken) is refused as Changed. Runs Prepare first when it has not run. The file is locked
    // against appenders from reading to renaming.
    CatalogDeleteResult Delete(const std::vector<std::size_t>& numbers,
                               const std::optional<CatalogFileStamp>& loadedAs);

    // The user decided against it: the temporary file goes, the catalog stays.
    void Abandon();

    // The catalog path followed by "~".
    static std::filesystem::path TemporaryPath(const std::filesystem::path& catalogPath);

private:
    CatalogDeleteResult Fail(CatalogRewriteStep step, std::error_code error);
    std::error_code Injected(CatalogRewriteStep step) const;
    std::error_code WriteTemporary(std::string_view bytes);

    std::filesystem::path catalogPath_; // the file itself, a symbolic link followed
    std::filesystem::path tempPath_;
    const CatalogRewriteFaults* faults_;
    int tempFd_ = -1;
    bool prepared_ = false;
    CatalogRewriteStep prepareStep_ = CatalogRewriteStep::Check;
    int64_t written_ = 0;
};

// Prepare and Delete in one call.
CatalogDeleteResult DeleteCatalogRecords(const std::filesystem::path& catalogPath,
                                         const std::vector<std::size_t>& numbers,
                                         const std::optional<CatalogFileStamp>& loadedAs = std::nullopt,
                                         const CatalogRewriteFaults* faults = nullptr);

} // namespace korvan
