#pragma once
// Adding a disk to the catalog: the duplicate test against the loaded records, appending a line to
// the catalog file, and the per-file step the add window and the command line share.

#include "catalog/CatalogLine.h"
#include "catalog/CatalogLock.h"
#include "catalog/CatalogTable.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace korvan {

// True when some loaded record's Crc field, read as a signed 32-bit decimal, equals the value.
// Records whose Crc is empty or not a number never match.
bool IsDuplicateCrc(const CatalogTable& table, uint32_t crc);

// Appends line and CR LF under the catalog's lock (CatalogLock; `waiting` is told when it has to
// wait for another writer). A file that does not exist yet, or is empty, gets the header line
// first. Either everything is written or the file is cut back to its length under the lock.
std::error_code AppendCatalogLine(const std::filesystem::path& catalogPath, std::string_view line,
                                  const CatalogLock::WaitHook& waiting = {});

// Refuses a catalog we may not write before anything is walked: an existing file that is read-only
// (IsReadOnlyFile), or, for a new one, a folder without write permission for us. Permission denied,
// or the reason the folder cannot be used.
std::error_code CheckCatalogWritable(const std::filesystem::path& catalogPath);

// The progress bar's position after `handled` of `total` files: handled x 100 / total, halves to
// the even neighbour; -1 when the total is 0 and no percentage exists.
int CatalogAddProgress(std::size_t handled, std::size_t total);

struct CatalogAddSettings {
    std::string diskLabel;      // Windows-1250
    bool withCrc = true;        // compute and store checksums, and test duplicates
    bool skipDuplicates = true; // with checksums: do not write a file already in the loaded catalog
};

enum class CatalogAddOutcome {
    Written,
    SkippedDuplicate,
    WriteFailed, // the catalog file could not be opened or written; error says why
    Unreadable,  // the found file could not be read; the run ends here
};

// One run of adding: every found file goes through Add. The duplicate test looks at the records
// loaded before the run (a file twice in the same run is written twice), and is made through a set
// built once, which answers as IsDuplicateCrc does.
class CatalogAdder {
public:
    // `waitingForLock` is told when another program holds the catalog's lock (AppendCatalogLine).
    CatalogAdder(const CatalogTable& loaded, std::filesystem::path catalogPath, CatalogAddSettings settings,
                 CatalogLock::WaitHook waitingForLock = {});

    CatalogAddOutcome Add(const FoundFile& file, std::error_code& error);

    std::size_t Written() const { return written_; }
    std::size_t Duplicates() const { return duplicates_; }

private:
    std::filesystem::path catalogPath_;
    CatalogAddSettings settings_;
    CatalogLock::WaitHook waitingForLock_;
    std::unordered_set<int32_t> loadedCrcs_;
    TAudioInfo info_;
    std::size_t written_ = 0;
    std::size_t duplicates_ = 0;
};

} // namespace korvan
