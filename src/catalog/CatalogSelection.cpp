/*
 * Picks the record numbers a catalog operation works on. It can collect one disk's records by
 * scanning the table in order, check numbers against the record count, choose the marked rows or
 * else all shown ones, and turn a list of numbers into per-record deletion marks. SelectDeletion
 * calls FirstUnknownRecord first, so its mark vector is only ever indexed by numbers already known
 * to lie in 1..count.
 */
#include "catalog/CatalogSelection.h"

#include <algorithm>

namespace korvan {

std::vector<std::size_t> RecordsOfDisk(const CatalogTable& table, std::string_view label)
{
    std::vector<std::size_t> numbers;
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        // The label is compared byte for byte, so a label differing only in case or trailing
        // spaces selects nothing.
        if (table.Field(number, CatalogField::DiskLabel) == label)
            numbers.push_back(number);
    }
    return numbers;
}

std::optional<std::size_t> FirstUnknownRecord(const std::vector<std::size_t>& numbers, std::size_t count)
{
    const auto unknown =
        std::find_if(numbers.begin(), numbers.end(), [count](std::size_t n) { return n < 1 || n > count; });
    if (unknown == numbers.end())
        return std::nullopt;
    return *unknown;
}

std::vector<std::size_t> MarkedOrAll(const std::vector<std::size_t>& shown, const std::vector<char>& marked)
{
    // A number at or past marked.size() counts as unmarked instead of being read beyond the
    // vector.
    auto isMarked = [&marked](std::size_t n) { return n < marked.size() && marked[n] != 0; };
    const bool any = std::any_of(shown.begin(), shown.end(), isMarked);
    std::vector<std::size_t> numbers;
    for (const std::size_t number : shown) {
        if (!any || isMarked(number))
            numbers.push_back(number);
    }
    return numbers;
}

RecordDeletion SelectDeletion(const std::vector<std::size_t>& numbers, std::size_t count)
{
    RecordDeletion deletion;
    deletion.unknown = FirstUnknownRecord(numbers, count);
    if (deletion.unknown)
        return deletion;
    // The vector is sized count + 1 so that each index equals a record number; slot 0 stays
    // unused.
    deletion.gone.assign(count + 1, 0);
    for (const std::size_t number : numbers) {
        if (!deletion.gone[number]) {
            deletion.gone[number] = 1;
            ++deletion.removed;
        }
    }
    // removed counts distinct numbers only, so it never exceeds count: {2, 2, 5} with count 5
    // gives removed 2 and remaining 3.
    deletion.remaining = count - deletion.removed;
    return deletion;
}

} // namespace korvan
