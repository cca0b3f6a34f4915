#include "catalog/CatalogScan.h"

#include "catalog/CatalogFormat.h"
#include "shell/MappedFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvan {

namespace {

// Maps the file, or says why it cannot be a catalog.
CatalogLoadResult OpenCatalog(const std::filesystem::path& path, MappedFile& file)
{
    if (std::error_code openError = file.Open(path)) {
        // A folder is no catalog file at all, as a missing one; the reason tells which.
        if (openError == std::errc::is_a_directory)
            return {CatalogLoadStatus::Missing, openError};
        const bool missing =
            openError == std::errc::no_such_file_or_directory || openError == std::errc::not_a_directory;
        return {missing ? CatalogLoadStatus::Missing : CatalogLoadStatus::Unreadable, openError};
    }
    return {CatalogLoadStatus::Loaded, {}};
}

// Splits a line that holds exactly the catalog's separators; false for any other line. Sixteen
// bytes are compared at a time: the scan for sums spends most of its time here.
bool SplitCheckedLine(std::string_view line, CatalogFields& fields)
{
    constexpr auto kSeparators = static_cast<std::size_t>(kCatalogSeparatorCount);
    const char* const bytes = line.data();
    const std::size_t size = line.size();
    std::size_t count = 0;
    std::size_t start = 0;
    const auto separatorAt = [&](std::size_t at) {
        if (count == kSeparators)
            return false;
        fields[count++] = std::string_view(bytes + start, at - start);
        start = at + 1;
        return true;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, semicolon)));
        for (; mask != 0; mask &= mask - 1)
            if (!separatorAt(i + static_cast<std::size_t>(__builtin_ctz(mask))))
                return false;
    }
#endif
    for (; i < size; ++i)
        if (bytes[i] == ';' && !separatorAt(i))
            return false;
    if (count != kSeparators)
        return false;
    fields[kSeparators] = std::string_view(bytes + start, size - start);
    return true;
}

} // namespace

CatalogLoadResult ScanCatalog(const std::filesystem::path& path,
                              const std::function<void(std::size_t number, std::string_view line)>& visit)
{
    MappedFile file;
    if (const CatalogLoadResult opened = OpenCatalog(path, file); opened.status != CatalogLoadStatus::Loaded)
        return opened;
    const std::string_view data = file.Bytes();
    if (!IsCatalogText(data))
        return {CatalogLoadStatus::NotCatalog, {}};
    CatalogLineReader reader(data);
    std::string_view line;
    reader.Next(line); // the header
    std::size_t number = 0;
    while (reader.Next(line))
        visit(++number, line);
    return {CatalogLoadStatus::Loaded, {}};
}

CatalogLoadResult
ScanCatalogFields(const std::filesystem::path& path,
                  const std::function<void(std::size_t number, const CatalogFields& fields)>& visit)
{
    MappedFile file;
    if (const CatalogLoadResult opened = OpenCatalog(path, file); opened.status != CatalogLoadStatus::Loaded)
        return opened;
    // The rules of IsCatalogText, line by line: at least one line, and every line, the header
    // included, holds exactly the separators of a record.
    CatalogLineReader reader(file.Bytes());
    std::string_view line;
    CatalogFields fields{};
    if (!reader.Next(line) || !SplitCheckedLine(line, fields))
        return {CatalogLoadStatus::NotCatalog, {}};
    std::size_t number = 0;
    while (reader.Next(line)) {
        if (!SplitCheckedLine(line, fields))
            return {CatalogLoadStatus::NotCatalog, {}};
        visit(++number, fields);
    }
    return {CatalogLoadStatus::Loaded, {}};
}

} // namespace korvan
