#pragma once
// Finding a keyword in the loaded catalog. A record matches when the keyword occurs as a run of
// bytes in one of its fields other than FileDate (the size and checksum as their stored decimal
// texts). Without case sensitivity the letters a to z equal A to Z and every other byte, accented
// letters included, only itself. An empty keyword matches nothing.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan {

class CatalogMatcher {
public:
    // keyword is Windows-1250 text. It is folded once here, never per record.
    CatalogMatcher(std::string_view keyword, bool caseSensitive);

    // number runs from 1 to table.Count().
    bool Matches(const CatalogTable& table, std::size_t number) const;
    // The same test on a record's line as the file holds it, for a scan without a table.
    bool MatchesLine(std::string_view line) const;

private:
    bool Contains(std::string_view text) const;

    std::string keyword_; // upper-cased a..z unless case-sensitive
    bool caseSensitive_ = false;
    bool never_ = false; // empty, or holds ";" (no field ever does)
    bool hasLetter_ = false;
};

// The numbers of the matching records among first..last (inclusive, clamped to 1..Count()), in
// number order; the window calls it a slice at a time so that it can show progress and be stopped.
std::vector<std::size_t> FindInCatalog(const CatalogTable& table, std::string_view keyword,
                                       bool caseSensitive, std::size_t first = 1,
                                       std::size_t last = SIZE_MAX);

// Which disks hold the hits: one row per label with the number of hits and their bytes, most
// hits first (equal counts in the order the labels first appear). The counts add up to the hits.
// Labels differing only in case are different disks. Megabytes are shown with FormatMegabytes.
struct DiskHits {
    std::string label; // Windows-1250, as the records store it
    std::size_t hits = 0;
    int64_t bytes = 0; // the hits' sizes; a size that is not a number adds nothing
};
class DiskHitTally {
public:
    void Add(std::string_view label, std::string_view sizeBytes);
    std::vector<DiskHits> Rows() const;

private:
    std::vector<DiskHits> rows_;
    std::vector<std::pair<std::string, std::size_t>> index_; // label -> row, sorted by label
};
std::vector<DiskHits> HitsByDisk(const CatalogTable& table, const std::vector<std::size_t>& numbers);

} // namespace korvan
