#pragma once
// The loaded catalog: its records in file order, numbered from 1, and the catalog's path.
// The bytes of the file are kept in one buffer and every record holds only the offsets of its
// fields, so 100 000 records cost little more than the file itself. There is no fixed capacity.

#include "catalog/CatalogFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// One record's 14 field texts, byte for byte as read. The views point into the table's buffer and
// stay valid until the table is loaded, extended or cleared.
struct CatalogRecord {
    CatalogFields fields{};

    std::string_view Field(CatalogField f) const { return fields[static_cast<std::size_t>(f)]; }
    std::string_view Path() const { return Field(CatalogField::Path); }
    std::string_view DiskLabel() const { return Field(CatalogField::DiskLabel); }
    std::string_view SizeBytes() const { return Field(CatalogField::SizeBytes); }
    std::string_view Quality() const { return Field(CatalogField::Quality); }
    std::string_view Crc() const { return Field(CatalogField::Crc); }
    std::string_view Length() const { return Field(CatalogField::Length); }
    std::string_view FileDate() const { return Field(CatalogField::FileDate); }
    std::string_view Title() const { return Field(CatalogField::Title); }
    std::string_view Album() const { return Field(CatalogField::Album); }
    std::string_view Artist() const { return Field(CatalogField::Artist); }
    std::string_view GenreName() const { return Field(CatalogField::GenreName); }
    std::string_view Track() const { return Field(CatalogField::Track); }
    std::string_view Year() const { return Field(CatalogField::Year); }
    std::string_view Comment() const { return Field(CatalogField::Comment); }
};

// What tells one state of a catalog file from another: an append changes the size, a rewrite by
// another program the modification time, a replacement by rename the inode.
struct CatalogFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const CatalogFileStamp&) const = default;
};

class CatalogTable {
public:
    // The catalog file's full path; may be set while Count() is 0 (a catalog not yet written, or
    // one that held no record).
    std::filesystem::path CatalogPath;
    // The file as it stood when it was read in, so that record numbers are never applied to a file
    // that has changed since; unset for a table built in code. Clear() unsets it.
    std::optional<CatalogFileStamp> LoadedFrom;

    // 0 means that no catalog is open.
    std::size_t Count() const { return starts_.size() / kStride; }
    // number runs from 1 to Count(), in file order.
    CatalogRecord Record(std::size_t number) const;
    std::string_view Field(std::size_t number, CatalogField field) const;
    // The record's whole line as the file holds it, without its line end.
    std::string_view Line(std::size_t number) const;

    // Takes a whole catalog file's bytes. When every line passes IsCatalogLine, the lines after
    // the first become the records and true is returned; otherwise the table is left empty.
    // CatalogPath is not touched. `checked`, when given, runs between the check and the indexing.
    bool Assign(std::string data, const std::function<void()>& checked = {});
    // Appends one record from a catalog line, for building tables in code; false (and nothing
    // added) when the line does not pass IsCatalogLine.
    bool AddLine(std::string_view line);
    // The heap memory the loaded records take.
    std::size_t MemoryBytes() const { return data_.capacity() + starts_.capacity() * sizeof(std::size_t); }
    // Count() becomes 0; CatalogPath is kept.
    void Clear();

private:
    // Per record: the start offsets of the 14 fields and the offset just past the line.
    static constexpr std::size_t kStride = kCatalogFieldCount + 1;
    void IndexLine(std::size_t lineStart, std::string_view line);

    std::string data_;
    std::vector<std::size_t> starts_;
};

} // namespace korvan
