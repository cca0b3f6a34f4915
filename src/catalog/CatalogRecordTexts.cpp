/*
 * Turns catalog records into the texts the catalog tab shows, and orders record numbers by those
 * texts. CatalogListText gives one column's text for a record: either a view into the table, or
 * the decimal number built in the caller's scratch string. SortNumbers builds each record's key
 * once through it, stable-sorts pairs of key and number, then writes the numbers back in that
 * order. SortedRecordNumbers feeds it 1..Count(), and RecordDetailTexts fills the panel's array
 * with one optional text per detail.
 */
#include "catalog/CatalogRecordTexts.h"

#include "catalog/CatalogFormat.h"

#include <algorithm>
#include <numeric>

namespace korvan {

std::string_view CatalogListText(const CatalogTable& table, std::size_t number, CatalogListColumn column,
                                 std::string& scratch)
{
    // The number column is handled before the range check, so a number outside the table still
    // gets its decimal text.
    if (column == CatalogListColumn::Number) {
        scratch = std::to_string(number);
        return scratch;
    }
    // For the other columns, a number outside 1..Count() gives an empty view, which sorts as an
    // empty text.
    if (number < 1 || number > table.Count())
        return {};
    switch (column) {
    case CatalogListColumn::FileName:
        return FileNameOfPath(table.Field(number, CatalogField::Path));
    case CatalogListColumn::Folder:
        return FolderNameOfPath(table.Field(number, CatalogField::Path));
    // Any column value other than FileName, Folder and Number reads the disk label.
    default:
        return table.Field(number, CatalogField::DiskLabel);
    }
}

namespace {

template <typename Number>
void SortNumbers(const CatalogTable& table, std::span<Number> numbers, int column, bool descending)
{
    if (column < 0 || column >= kCatalogListColumnCount)
        return;
    const auto which = static_cast<CatalogListColumn>(column);
    // Each text once, then the numbers ordered by them.
    struct Keyed {
        std::string_view key;
        Number number;
    };
    // Number texts must each outlive the sort, so each gets its own string; the other columns
    // point into the table and only share the unused scratch.
    std::vector<std::string> numberTexts(which == CatalogListColumn::Number ? numbers.size() : 0);
    std::vector<Keyed> keyed;
    keyed.reserve(numbers.size());
    std::string scratch;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::string& text = which == CatalogListColumn::Number ? numberTexts[i] : scratch;
        keyed.push_back({CatalogListText(table, numbers[i], which, text), numbers[i]});
    }
    // A stable sort keeps ties in their incoming order. Descending flips the comparison rather
    // than reversing the result, so ties keep that order too.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        const int order = CompareCatalogText(a.key, b.key);
        return descending ? order > 0 : order < 0;
    });
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = keyed[i].number;
}

} // namespace

void SortRecordNumbers(const CatalogTable& table, std::span<uint32_t> numbers, int column, bool descending)
{
    SortNumbers(table, numbers, column, descending);
}

void SortRecordNumbers(const CatalogTable& table, std::span<std::size_t> numbers, int column, bool descending)
{
    SortNumbers(table, numbers, column, descending);
}

std::vector<uint32_t> SortedRecordNumbers(const CatalogTable& table, int column, bool descending)
{
    std::vector<uint32_t> numbers(table.Count());
    // With three records this gives 1, 2, 3 before the sort.
    std::iota(numbers.begin(), numbers.end(), uint32_t{1});
    SortRecordNumbers(table, numbers, column, descending);
    return numbers;
}

RecordDetailTextArray RecordDetailTexts(const CatalogRecord& r)
{
    RecordDetailTextArray texts;
    const auto set = [&texts](RecordDetail detail, std::optional<std::string> text) {
        texts[static_cast<std::size_t>(detail)] = std::move(text);
    };
    set(RecordDetail::Path, std::string(r.Path()));
    set(RecordDetail::DiskLabel, std::string(r.DiskLabel()));
    // Without a kilobyte text, the Size slot stays nullopt and the panel leaves it empty.
    if (std::optional<std::string> kb = KilobytesText(r.SizeBytes()))
        set(RecordDetail::Size, *kb + " kB");
    set(RecordDetail::Quality, std::string(r.Quality()));
    set(RecordDetail::Crc, CrcHexText(r.Crc()));
    set(RecordDetail::FileDate, FileDateText(r.FileDate()));
    set(RecordDetail::Length, std::string(r.Length()));
    set(RecordDetail::Title, std::string(r.Title()));
    set(RecordDetail::Album, std::string(r.Album()));
    set(RecordDetail::Artist, std::string(r.Artist()));
    set(RecordDetail::GenreName, std::string(r.GenreName()));
    set(RecordDetail::Year, std::string(r.Year()));
    set(RecordDetail::Track, std::string(r.Track()));
    set(RecordDetail::Comment, std::string(r.Comment()));
    return texts;
}

} // namespace korvan
