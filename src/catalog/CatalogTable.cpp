/*
 * Keeps the catalog's bytes in one string and, for each record, kStride offsets in starts_: the
 * start of each field plus the end of the line. Assign checks every line and then indexes all
 * lines after the header. AddLine appends a line to the buffer and indexes it the same way. Field
 * and Line slice data_ with these offsets, so they expect number in 1..Count().
 */
#include "catalog/CatalogTable.h"

#include <cstring>

namespace korvan {

CatalogRecord CatalogTable::Record(std::size_t number) const
{
    CatalogRecord record;
    for (int f = 0; f < kCatalogFieldCount; ++f)
        record.fields[static_cast<std::size_t>(f)] = Field(number, static_cast<CatalogField>(f));
    return record;
}

std::string_view CatalogTable::Field(std::size_t number, CatalogField field) const
{
    // Record n's offsets begin at (n - 1) * kStride. at[1] is the next field's start, or, for the
    // last field, the line's end offset.
    const std::size_t* at = starts_.data() + (number - 1) * kStride + static_cast<std::size_t>(field);
    // Every field but the last ends one byte before the next field's start, at its separator.
    const std::size_t end = field == CatalogField::Comment ? at[1] : at[1] - 1;
    return std::string_view(data_).substr(at[0], end - at[0]);
}

std::string_view CatalogTable::Line(std::size_t number) const
{
    const std::size_t* at = starts_.data() + (number - 1) * kStride;
    // at[kCatalogFieldCount] is the end offset that IndexLine stored, which stops before the line
    // end.
    return std::string_view(data_).substr(at[0], at[kCatalogFieldCount] - at[0]);
}

void CatalogTable::IndexLine(std::size_t lineStart, std::string_view line)
{
    const char* base = line.data();
    starts_.push_back(lineStart);
    std::size_t from = 0;
    for (int i = 0; i < kCatalogSeparatorCount; ++i) {
        // Each search starts just past the previous separator, so the i-th ';' found begins field
        // i + 1.
        const void* sep = std::memchr(base + from, ';', line.size() - from);
        // Lines reach here only after passing IsCatalogLine, so every separator is there.
        from = static_cast<std::size_t>(static_cast<const char*>(sep) - base) + 1;
        starts_.push_back(lineStart + from);
    }
    // This closing offset lets Field's at[1] work for the last field as well as for the others.
    starts_.push_back(lineStart + line.size());
}

bool CatalogTable::Assign(std::string data, const std::function<void()>& checked)
{
    Clear();
    data_ = std::move(data);
    std::vector<std::string_view> lines;
    CatalogLineReader reader(data_);
    std::string_view line;
    bool ok = true;
    // Checking pass: every line, the header included, whatever the header says.
    while (reader.Next(line)) {
        if (!IsCatalogLine(line))
            ok = false;
        lines.push_back(line);
    }
    // A file with no line at all is refused like a malformed one; a header-only file loads with
    // Count() 0.
    if (!ok || lines.empty()) {
        Clear();
        return false;
    }
    if (checked)
        checked();
    // The header is not indexed, so lines.size() - 1 records are reserved.
    starts_.reserve((lines.size() - 1) * kStride);
    for (std::size_t i = 1; i < lines.size(); ++i)
        IndexLine(static_cast<std::size_t>(lines[i].data() - data_.data()), lines[i]);
    return true;
}

bool CatalogTable::AddLine(std::string_view line)
{
    if (!IsCatalogLine(line))
        return false;
    const std::size_t start = data_.size();
    data_.append(line);
    // The line end is appended after the stored end offset, so Line and Comment exclude it.
    data_.append(kCatalogLineEnd);
    IndexLine(start, std::string_view(data_).substr(start, line.size()));
    return true;
}

void CatalogTable::Clear()
{
    LoadedFrom.reset();
    data_.clear();
    // shrink_to_fit releases the memory, so MemoryBytes drops back after a large catalog.
    data_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
}

} // namespace korvan
