#pragma once
// What the catalog tab shows of its records: the texts of the list's columns, the order a click on
// a column header gives, and the fourteen texts of the details panel.

#include "catalog/CatalogTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// The columns of a list of records; the number column is the record number as decimal text.
enum class CatalogListColumn : int { FileName = 0, Folder, DiskLabel, Number };
inline constexpr int kCatalogListColumnCount = 4;

// A column's text for record `number` (1..Count()). The number text is built in `scratch`, which
// must outlive the view; the others point into the table.
std::string_view CatalogListText(const CatalogTable& table, std::size_t number, CatalogListColumn column,
                                 std::string& scratch);

// Orders the record numbers by a column's texts with the catalog compare rule, reversed when
// descending; numbers with equal texts keep the order they had, so a second click on another column
// sorts within the first. A number outside 1..Count() sorts as an empty text (in the number
// column, as its number). A column outside the list leaves the order as it is.
void SortRecordNumbers(const CatalogTable& table, std::span<uint32_t> numbers, int column, bool descending);
void SortRecordNumbers(const CatalogTable& table, std::span<std::size_t> numbers, int column,
                       bool descending);
// Every record of the table, sorted so from file order.
std::vector<uint32_t> SortedRecordNumbers(const CatalogTable& table, int column, bool descending);

// The details panel, in its order.
enum class RecordDetail : int {
    Path = 0,
    DiskLabel,
    Size,
    Quality,
    Crc,
    FileDate,
    Length,
    Title,
    Album,
    Artist,
    GenreName,
    Year,
    Track,
    Comment,
};
inline constexpr std::size_t kRecordDetailCount = 14;
using RecordDetailTextArray = std::array<std::optional<std::string>, kRecordDetailCount>;

// The text each detail shows, as the record holds it or formatted: the size in kB with " kB", the
// checksum in hexadecimal, the date as text. Nothing where a number field does not hold a number
// (the panel leaves that edit empty).
RecordDetailTextArray RecordDetailTexts(const CatalogRecord& record);

} // namespace korvan
