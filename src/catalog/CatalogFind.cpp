/*
 * Searches catalog records for a keyword and tallies the hits by disk. CatalogMatcher folds the
 * keyword once, at construction. Its Matches and MatchesLine cut the date field out of a record's
 * line and pass the rest to Contains, which does a plain or ASCII-case-folded byte search.
 * FindInCatalog runs one matcher over a clamped range of record numbers. HitsByDisk feeds each
 * hit's label and size to a DiskHitTally, whose Rows orders the disks by hit count.
 */
#include "catalog/CatalogFind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace korvan {

namespace {

// Only a to z change; every byte from 0x80 up stays as it is.
constexpr unsigned char Upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

} // namespace

CatalogMatcher::CatalogMatcher(std::string_view keyword, bool caseSensitive)
    : keyword_(keyword), caseSensitive_(caseSensitive)
{
    // A keyword holding ';' could only match across a field boundary, so it is ruled out here once
    // instead of per record.
    never_ = keyword_.empty() || keyword_.find(';') != std::string::npos;
    if (!caseSensitive_) {
        for (char& c : keyword_) {
            const auto u = static_cast<unsigned char>(c);
            // hasLetter_ is set by an ASCII letter of either case. Without one, folding changes
            // neither keyword nor text, so Contains can use the plain search.
            hasLetter_ = hasLetter_ || Upper(u) != u || (u >= 'A' && u <= 'Z');
            c = static_cast<char>(Upper(u));
        }
    }
}

bool CatalogMatcher::Contains(std::string_view text) const
{
    const std::size_t m = keyword_.size();
    if (text.size() < m)
        return false;
    if (caseSensitive_ || !hasLetter_)
        return ::memmem(text.data(), text.size(), keyword_.data(), m) != nullptr;
    // Folded comparison: candidates are found by the keyword's first byte in either case.
    const auto* k = reinterpret_cast<const unsigned char*>(keyword_.data());
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    // After folding, first is upper-case and other is its lower-case form, 32 higher in ASCII.
    // Example: with keyword "AB" and text "xaB", the byte 'a' at i = 1 equals other, then
    // Upper('B') equals k[1], so the text matches.
    const unsigned char first = k[0];
    const unsigned char other = first >= 'A' && first <= 'Z' ? static_cast<unsigned char>(first + 32) : first;
    // The size test above keeps this subtraction from wrapping; the last start leaves exactly m
    // bytes for the keyword.
    const std::size_t lastStart = text.size() - m;
    for (std::size_t i = 0; i <= lastStart; ++i) {
        if (t[i] != first && t[i] != other)
            continue;
        std::size_t j = 1;
        while (j < m && Upper(t[i + j]) == k[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool CatalogMatcher::Matches(const CatalogTable& table, std::size_t number) const
{
    if (never_)
        return false;
    const std::string_view line = table.Line(number);
    const std::string_view date = table.Field(number, CatalogField::FileDate);
    // A keyword without ";" found in the bytes before or after the date lies within one field, so
    // the fields need not be searched one by one.
    const auto dateStart = static_cast<std::size_t>(date.data() - line.data());
    // dateStart - 1 drops the ';' before the date, and dateStart + date.size() + 1 starts past the
    // ';' after it. The pointer difference takes date as a view into line's bytes.
    return Contains(line.substr(0, dateStart - 1)) || Contains(line.substr(dateStart + date.size() + 1));
}

bool CatalogMatcher::MatchesLine(std::string_view line) const
{
    if (never_)
        return false;
    // The date is field 6: skip six separators to its start, one more to its end.
    std::size_t dateStart = 0;
    for (int i = 0; i < static_cast<int>(CatalogField::FileDate); ++i) {
        const std::size_t separator = line.find(';', dateStart);
        // With fewer than six separators there is no date to cut out, so the whole line is
        // searched.
        if (separator == std::string_view::npos)
            return Contains(line);
        dateStart = separator + 1;
    }
    // When no separator follows the date, nothing after it is searched.
    const std::size_t dateEnd = line.find(';', dateStart);
    return Contains(line.substr(0, dateStart - 1)) ||
           (dateEnd != std::string_view::npos && Contains(line.substr(dateEnd + 1)));
}

std::vector<std::size_t> FindInCatalog(const CatalogTable& table, std::string_view keyword,
                                       bool caseSensitive, std::size_t first, std::size_t last)
{
    std::vector<std::size_t> found;
    const CatalogMatcher matcher(keyword, caseSensitive);
    // first is raised to 1 and last lowered to Count(); when first then lies above last, the
    // result is empty.
    last = std::min(last, table.Count());
    for (std::size_t number = std::max<std::size_t>(first, 1); number <= last; ++number)
        if (matcher.Matches(table, number))
            found.push_back(number);
    return found;
}

void DiskHitTally::Add(std::string_view label, std::string_view sizeBytes)
{
    // index_ stays sorted by label for this binary search, while rows_ keeps labels in the order
    // they first arrive. A new label is appended to rows_ and inserted into index_ at its sorted
    // place.
    const auto at =
        std::lower_bound(index_.begin(), index_.end(), label,
                         [](const auto& entry, std::string_view key) { return entry.first < key; });
    std::size_t row = 0;
    if (at != index_.end() && at->first == label) {
        row = at->second;
    } else {
        row = rows_.size();
        rows_.push_back({std::string(label), 0, 0});
        index_.insert(at, {std::string(label), row});
    }
    ++rows_[row].hits;
    if (const std::optional<int64_t> size = ParseDecimalInt64(sizeBytes))
        rows_[row].bytes += *size;
}

std::vector<DiskHits> DiskHitTally::Rows() const
{
    std::vector<DiskHits> rows = rows_;
    // stable_sort keeps first-arrival order among equal counts. Example: labels A, B, A, C give A
    // with 2 hits, then B and C with 1 each, B before C.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DiskHits& a, const DiskHits& b) { return a.hits > b.hits; });
    return rows;
}

std::vector<DiskHits> HitsByDisk(const CatalogTable& table, const std::vector<std::size_t>& numbers)
{
    DiskHitTally tally;
    // A number listed twice is counted twice.
    for (const std::size_t number : numbers)
        tally.Add(table.Field(number, CatalogField::DiskLabel), table.Field(number, CatalogField::SizeBytes));
    return tally.Rows();
}

} // namespace korvan
