#include "catalog/CatalogStatistics.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "shell/TextHelpers.h"

#include <limits>
#include <sys/stat.h>
#include <unordered_set>

namespace korvan {

namespace {

// A sum of absurd texts must not overflow; it stops at the type's bounds.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

int64_t PartValue(std::string_view part, int64_t unit)
{
    const std::optional<int32_t> value = ParseDecimalInt32(part);
    return value ? *value * unit : 0;
}

int64_t LengthSeconds(std::string_view length)
{
    const std::size_t first = length.find(':');
    if (first == std::string_view::npos)
        return PartValue(length, 3600);
    const std::size_t second = length.find(':', first + 1);
    const std::string_view minutes = length.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    const std::string_view seconds =
        second == std::string_view::npos ? std::string_view() : length.substr(second + 1);
    return PartValue(length.substr(0, first), 3600) + PartValue(minutes, 60) + PartValue(seconds, 1);
}

} // namespace

std::size_t CountDisks(const CatalogTable& table)
{
    std::unordered_set<std::string_view> labels;
    std::string_view previous;
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        const std::string_view label = table.Field(number, CatalogField::DiskLabel);
        // The records of one disk stand together: most lines repeat the label before them.
        if (number > 1 && label == previous)
            continue;
        labels.insert(label);
        previous = label;
    }
    return labels.size();
}

int64_t TotalSizeBytes(const CatalogTable& table)
{
    int64_t total = 0;
    for (std::size_t number = 1; number <= table.Count(); ++number)
        if (const std::optional<int64_t> size =
                ParseDecimalInt64(table.Field(number, CatalogField::SizeBytes)))
            total = SaturatingAdd(total, *size);
    return total;
}

int64_t TotalSeconds(const CatalogTable& table)
{
    int64_t total = 0;
    for (std::size_t number = 1; number <= table.Count(); ++number)
        total = SaturatingAdd(total, LengthSeconds(table.Field(number, CatalogField::Length)));
    return total;
}

std::string SizeTotalText(int64_t bytes)
{
    constexpr int64_t kGigabyte = 1073741824;
    if (bytes <= kGigabyte)
        return FormatTenths(bytes, 1048576) + " MB";
    return FormatTenths(bytes, kGigabyte) + " GB";
}

std::string TimeTotalText(int64_t seconds)
{
    std::string text;
    const struct {
        int64_t size;
        const char* name;
    } units[] = {{86400, " d  "}, {3600, " h  "}, {60, " min  "}, {1, " sec  "}};
    for (const auto& unit : units) {
        if (seconds >= unit.size) {
            text += std::to_string(seconds / unit.size);
            text += unit.name;
            seconds %= unit.size;
        }
    }
    return text;
}

std::string TotalSizeText(const CatalogTable& table)
{
    return SizeTotalText(TotalSizeBytes(table));
}

std::string TotalTimeText(const CatalogTable& table)
{
    return TimeTotalText(TotalSeconds(table));
}

std::optional<std::string> FileModifiedText(const std::filesystem::path& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileDateText(CatalogDateText(st.st_mtime));
}

} // namespace korvan
