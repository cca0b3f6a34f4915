#include "catalog/CatalogStatistics.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "shell/FileAttributes.h"
#include "shell/TextHelpers.h"

#include <functional>
#include <limits>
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

// A run of at most Digits decimal digits, the form nearly every record holds, read without the
// general parser (which a sum over a large catalog would spend most of its time in); false for
// anything else, which then goes the general way with the same result.
template <std::size_t Digits> bool ShortDigits(std::string_view text, int64_t& value)
{
    if (text.empty() || text.size() > Digits)
        return false;
    int64_t v = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
        if (digit > 9)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

int64_t PartValue(std::string_view part, int64_t unit)
{
    if (int64_t value = 0; ShortDigits<9>(part, value))
        return value * unit;
    const std::optional<int32_t> value = ParseDecimalInt32(part);
    return value ? *value * unit : 0;
}

int64_t LengthSeconds(std::string_view length)
{
    // Most lengths are "h:mm:ss" in short digits: read in one go; anything else the long way.
    int64_t parts[3] = {0, 0, 0};
    std::size_t part = 0;
    std::size_t digits = 0;
    bool plain = true;
    for (const char c : length) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
        if (digit <= 9 && digits < 9) {
            parts[part] = parts[part] * 10 + digit;
            ++digits;
        } else if (c == ':' && part < 2 && digits > 0) {
            ++part;
            digits = 0;
        } else {
            plain = false;
            break;
        }
    }
    if (plain && part == 2 && digits > 0)
        return parts[0] * 3600 + parts[1] * 60 + parts[2];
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

// Labels are kept as copies: a scan's lines are gone once it ends. Lookups take views.
struct CatalogTotals::Labels {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> set;
    const std::string* previous = nullptr;
};

CatalogTotals::CatalogTotals() : labels_(std::make_unique<Labels>()) {}
CatalogTotals::~CatalogTotals() = default;

void CatalogTotals::Add(std::string_view diskLabel, std::string_view sizeBytes, std::string_view length)
{
    // The records of one disk stand together: most records repeat the label before them.
    if (labels_->previous == nullptr || *labels_->previous != diskLabel) {
        auto found = labels_->set.find(diskLabel);
        if (found == labels_->set.end())
            found = labels_->set.emplace(diskLabel).first;
        labels_->previous = &*found;
    }
    if (int64_t size = 0; ShortDigits<18>(sizeBytes, size))
        bytes_ = SaturatingAdd(bytes_, size);
    else if (const std::optional<int64_t> parsed = ParseDecimalInt64(sizeBytes))
        bytes_ = SaturatingAdd(bytes_, *parsed);
    seconds_ = SaturatingAdd(seconds_, LengthSeconds(length));
}

void CatalogTotals::Add(const CatalogTable& table)
{
    for (std::size_t number = 1; number <= table.Count(); ++number)
        Add(table.Field(number, CatalogField::DiskLabel), table.Field(number, CatalogField::SizeBytes),
            table.Field(number, CatalogField::Length));
}

std::size_t CatalogTotals::Disks() const
{
    return labels_->set.size();
}

std::size_t CountDisks(const CatalogTable& table)
{
    CatalogTotals totals;
    totals.Add(table);
    return totals.Disks();
}

int64_t TotalSizeBytes(const CatalogTable& table)
{
    CatalogTotals totals;
    totals.Add(table);
    return totals.Bytes();
}

int64_t TotalSeconds(const CatalogTable& table)
{
    CatalogTotals totals;
    totals.Add(table);
    return totals.Seconds();
}

std::string SizeTotalText(int64_t bytes)
{
    constexpr int64_t kGigabyte = 1073741824;
    if (bytes <= kGigabyte)
        return MegabytesText(bytes);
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
    FileStatus st;
    if (path.empty() || GetFileStatus(path, st))
        return std::nullopt;
    return FileDateText(CatalogDateText(static_cast<std::time_t>(st.mtime)));
}

} // namespace korvan
