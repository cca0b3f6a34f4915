#pragma once
// The packed MS-DOS date and time: date in the high 16 bits ((year - 1980) x 512 + month x 32 +
// day), time in the low 16 bits (hour x 2048 + minute x 32 + seconds / 2). File ages and catalog
// dates are stored in this form.

#include <cstdint>
#include <ctime>
#include <optional>

namespace korvan {

struct DosDateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // The moment in local time. Years outside 1980..2107, which the packed form cannot hold, are
    // clamped rather than wrapped into another year; a time the system cannot convert packs as 0.
    static DosDateTime FromTime(std::time_t time);
    // Nothing when a part is out of range (month 0, 30 February, hour 24 ...): such a value names
    // no moment.
    static std::optional<DosDateTime> Unpack(uint32_t packed);
    // Seconds are halved; a catalog stores the result as a signed 32-bit decimal.
    uint32_t Pack() const;
};

} // namespace korvan
