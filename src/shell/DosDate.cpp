/*
 * Converts between local times, packed 32-bit values and the broken-down DOS date and time. Unpack
 * checks every field, using a leap-year-aware day count, so an impossible date gives nothing.
 */
#include "shell/DosDate.h"

#include <algorithm>
#include <array>

namespace korvan {

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

} // namespace

DosDateTime DosDateTime::FromTime(std::time_t time)
{
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return {1980, 0, 0, 0, 0, 0};
    return {std::clamp(local.tm_year + 1900, 1980, 2107),
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            std::min(local.tm_sec, 59)};
}

std::optional<DosDateTime> DosDateTime::Unpack(uint32_t packed)
{
    DosDateTime value;
    value.year = static_cast<int>(packed >> 25) + 1980;
    value.month = static_cast<int>((packed >> 21) & 0xF);
    value.day = static_cast<int>((packed >> 16) & 0x1F);
    value.hour = static_cast<int>((packed >> 11) & 0x1F);
    value.minute = static_cast<int>((packed >> 5) & 0x3F);
    // Seconds are stored halved, so only even seconds come back. The largest field value, 31,
    // gives 62, which is rejected below.
    value.second = static_cast<int>(packed & 0x1F) * 2;
    if (value.month < 1 || value.month > 12 || value.day < 1 ||
        value.day > DaysInMonth(value.year, value.month))
        return std::nullopt;
    if (value.hour > 23 || value.minute > 59 || value.second > 59)
        return std::nullopt;
    return value;
}

uint32_t DosDateTime::Pack() const
{
    // For example, 2024-03-15 gives 44 x 512 + 3 x 32 + 15 = 22639 in the high half.
    const auto date = static_cast<uint32_t>((year - 1980) * 512 + month * 32 + day);
    const auto time = static_cast<uint32_t>(hour * 2048 + minute * 32 + second / 2);
    return (date << 16) | (time & 0xFFFF);
}

} // namespace korvan
