#pragma once
// Finding a keyword in the loaded catalog. A record matches when the keyword occurs as a run of
// bytes in one of its fields other than FileDate (the size and checksum as their stored decimal
// texts). Without case sensitivity the letters a to z equal A to Z and every other byte, accented
// letters included, only itself. An empty keyword matches nothing.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <string>
#include <string_view>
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

} // namespace korvan
