#pragma once
// Which files of a folder are already in the catalog, told by checksum alone (names, sizes and tags
// play no part), and which records hold the same file on several disks.

#include "catalog/CatalogTable.h"
#include "shell/FileSearch.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace korvan {

// What a complete comparison without any match says, in the window and on the command line.
inline constexpr const char* kNoMatchMessage =
    "Nebyl nalezen žádný soubor, který by se již nacházel v katalogu.";

// The loaded checksums, sorted once, so that each file costs a lookup instead of a pass over every
// record. A record counts only when its Crc field is exactly the signed decimal the writer makes of
// a checksum ("-1", never "4294967295", "+5" or "007"): an empty field never matches.
class CatalogCrcIndex {
public:
    explicit CatalogCrcIndex(const CatalogTable& table);

    // The numbers of the records holding this checksum, in file order; empty when none does.
    std::vector<std::size_t> Records(uint32_t crc) const;
    bool Contains(uint32_t crc) const;
    // Records with a checksum.
    std::size_t Size() const { return entries_.size(); }

    // (checksum as the signed value, record number), sorted.
    const std::vector<std::pair<int32_t, uint32_t>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<int32_t, uint32_t>> entries_;
};

// True when the checksum, written as a signed decimal, is byte for byte the Crc field of at least
// one loaded record.
bool IsCatalogedCrc(const CatalogCrcIndex& index, uint32_t crc);

// Records that share a checksum and lie on more than one disk: the same file kept on several disks.
// Every record of such a group is listed (two on one disk as well), in file order; groups stand in
// the order of their first record.
struct CatalogCrcGroup {
    uint32_t crc = 0;
    std::vector<std::size_t> records;
};
std::vector<CatalogCrcGroup> FindCrossDiskDuplicates(const CatalogTable& table);

// Comparing a folder with the catalog: every *.mp3 file of the folder (and its subfolders when
// asked) is read for its checksum; a file whose checksum a record holds is reported with those
// records, a file that cannot be read is reported as such and passed over. A stop request is seen
// between files. The handlers run on the calling thread.
struct CatalogCompareHandlers {
    std::function<void(const FoundFile& file, uint32_t crc, const std::vector<std::size_t>& records)> onMatch;
    std::function<void(const FoundFile& file, std::error_code error)> onUnreadable;
    // A subfolder the walk could not read (its files are not compared).
    std::function<void(const std::string& folder, std::error_code error)> onUnreadableFolder;
};
FileSearchEnd CompareFolderWithCatalog(const CatalogCrcIndex& index, const std::string& folder,
                                       bool subfolders, const CatalogCompareHandlers& handlers,
                                       std::stop_token stop = {});

} // namespace korvan
