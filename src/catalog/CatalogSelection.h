#pragma once
// Which records an operation takes: the records of a disk, the marked rows or all shown ones, and
// the numbers a deletion removes. Pure functions over numbers and labels, shared by the windows and
// the CLI.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace korvan {

// The records whose disk label is label as the catalog stores it (CatalogFieldText of the
// Windows-1250 text), in file order.
std::vector<std::size_t> RecordsOfDisk(const CatalogTable& table, std::string_view label);

// The first number that names no record of a catalog of count records; none when all do.
std::optional<std::size_t> FirstUnknownRecord(const std::vector<std::size_t>& numbers, std::size_t count);

// The records of the shown rows (in their order) that are marked, or all of them when none is:
// what a window exports. marked is indexed by record number.
std::vector<std::size_t> MarkedOrAll(const std::vector<std::size_t>& shown, const std::vector<char>& marked);

// What a deletion of numbers does to a catalog of count records: one mark per record (index 1..count;
// a number given twice counts once) and how many go. unknown is the first number that names no
// record; the marks are empty then.
struct RecordDeletion {
    std::vector<char> gone;
    std::size_t removed = 0;
    std::size_t remaining = 0;
    std::optional<std::size_t> unknown;
};
RecordDeletion SelectDeletion(const std::vector<std::size_t>& numbers, std::size_t count);

} // namespace korvan
