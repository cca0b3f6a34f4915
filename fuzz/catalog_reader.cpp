// The catalog reader on arbitrary bytes: line reading, recognition and splitting must agree with
// each other, and a loaded record must give back its line exactly.
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Rebuilds a line by putting ';' between its fields. For example, the fields "a", "" and "b" give
// "a;;b". A recognised line must come back unchanged.
std::string Joined(const korvan::CatalogFields& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ';';
        line += fields[i];
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string_view> lines;
    korvan::CatalogLineReader reader(text);
    bool allCatalogLines = true;
    // No line may hold CR or 0x1A. The line count can never exceed the input's byte count, which
    // catches a reader that stops advancing.
    for (std::string_view line; reader.Next(line);) {
        if (line.find('\r') != std::string_view::npos || line.find('\x1A') != std::string_view::npos ||
            lines.size() > size)
            __builtin_trap();
        lines.push_back(line);
        const korvan::CatalogFields fields = korvan::SplitCatalogLine(line);
        if (korvan::IsCatalogLine(line)) {
            if (Joined(fields) != line)
                __builtin_trap();
            // Every field except the last must be free of ';'. The last field may hold one.
            for (std::size_t i = 0; i + 1 < fields.size(); ++i)
                if (fields[i].find(';') != std::string_view::npos)
                    __builtin_trap();
        } else {
            allCatalogLines = false;
        }
    }
    // A text counts as a catalog only if it has at least one line and every line is recognised.
    const bool recognised = !lines.empty() && allCatalogLines;
    if (korvan::IsCatalogText(text) != recognised)
        __builtin_trap();

    korvan::CatalogTable table;
    if (table.Assign(std::string(text)) != recognised)
        __builtin_trap();
    if (!recognised) {
        if (table.Count() != 0)
            __builtin_trap();
        return 0;
    }
    // The first line is the header. Records are numbered from 1, so record n must join back to
    // lines[n].
    if (table.Count() != lines.size() - 1)
        __builtin_trap();
    for (std::size_t n = 1; n <= table.Count(); ++n)
        if (Joined(table.Record(n).fields) != lines[n])
            __builtin_trap();
    return 0;
}
