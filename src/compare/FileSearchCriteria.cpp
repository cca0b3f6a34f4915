/*
 * Turns the user's search settings into criteria and applies the per-file part of them.
 * BuildSearchCriteria copies location, mask and subfolders into the walk and converts the date
 * range, the age, the size and the content into walk limits, counting ages back in local
 * wall-clock time from today's first moment. PassesWindowFilters then checks each delivered file's
 * header, tag field groups and name ending.
 */
#include "compare/FileSearchCriteria.h"

#include "formats/AudioInfo.h"

#include <cctype>

namespace korvan {

namespace {

// A month counts as 31 days and a year as 365; a value outside the list falls back to one day.
constexpr int HoursOf(AgeUnit unit)
{
    switch (unit) {
    case AgeUnit::Hour:
        return 1;
    case AgeUnit::Day:
        return 24;
    case AgeUnit::Week:
        return 7 * 24;
    case AgeUnit::Month:
        return 31 * 24;
    case AgeUnit::Year:
        return 365 * 24;
    }
    return 24;
}

constexpr int64_t BytesOf(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Kilobyte:
        return 1024;
    case SizeUnit::Megabyte:
        return 1024 * 1024;
    case SizeUnit::Byte:
        return 1;
    }
    return 1;
}

// Wall-clock arithmetic in local time: "one day back" is the same hour of the day before, also
// across a change of summer time.
std::time_t LocalDayMinusHours(std::chrono::year_month_day day, int64_t hours)
{
    std::tm t{};
    t.tm_year = static_cast<int>(day.year()) - 1900;
    t.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    // mktime normalises out-of-range fields: 30 hours back from the 1st gives tm_mday 0 and
    // tm_hour -6, which resolves to 18:00 on the second-to-last day of the previous month.
    t.tm_mday = static_cast<int>(static_cast<unsigned>(day.day())) - static_cast<int>(hours / 24);
    t.tm_hour = -static_cast<int>(hours % 24);
    t.tm_isdst = -1;
    return std::mktime(&t);
}

bool EndsWithMp3(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view end = name.substr(name.size() - 4);
    // Only 'M' and 'P' match in either case; the dot and the digit must be exactly as written.
    return end[0] == '.' && std::toupper(static_cast<unsigned char>(end[1])) == 'M' &&
           std::toupper(static_cast<unsigned char>(end[2])) == 'P' && end[3] == '3';
}

} // namespace

bool IsFieldFilled(const TID3v1Tag& tag, SearchField field)
{
    switch (field) {
    case SearchField::Title:
        return !tag.Title.empty();
    case SearchField::Artist:
        return !tag.Artist.empty();
    case SearchField::Album:
        return !tag.Album.empty();
    case SearchField::Genre:
        return !tag.GenreName.empty();
    case SearchField::Comment:
        return !tag.Comment.empty();
    case SearchField::Year:
        return !tag.Year.empty();
    case SearchField::Track:
        // A tag marked as having no track number never counts as filled, whatever Track holds.
        return !tag.NoTrack && tag.Track != 0;
    }
    return false;
}

std::time_t StartOfLocalDay(std::chrono::year_month_day day)
{
    return LocalDayMinusHours(day, 0);
}

FileSearchCriteria BuildSearchCriteria(const SearchSettings& s, std::chrono::year_month_day today)
{
    FileSearchCriteria c;
    c.walk.location = s.location;
    c.walk.subfolders = s.subfolders;
    c.walk.mask = s.mask;
    if (s.between) {
        c.walk.modifiedFrom = StartOfLocalDay(s.firstDay);
        c.walk.modifiedThroughDay = s.lastDay;
    }
    // The window never ticks both; should a caller do it, the age counts, as it is set last.
    if (s.notOlder) {
        // The product is taken in 64 bits; for example, 2 weeks is 336 hours, which gives midnight
        // 14 days before today.
        c.walk.modifiedFrom = LocalDayMinusHours(today, int64_t{s.ageCount} * HoursOf(s.ageUnit));
        c.walk.modifiedThroughDay.reset();
    }
    if (s.bySize) {
        const int64_t v = s.sizeValue * BytesOf(s.sizeUnit);
        // Equal sets both minSize and maxSize to v; with 2 kB and AtLeast, only minSize is set, to
        // 2048.
        if (s.sizeRelation != SizeRelation::AtMost)
            c.walk.minSize = v;
        if (s.sizeRelation != SizeRelation::AtLeast)
            c.walk.maxSize = v;
    }
    if (s.byContent && !s.content.empty())
        c.walk.content = s.content;
    if (s.mustHave)
        c.mustHave = s.haveFields;
    if (s.mustLack)
        c.mustLack = s.lackFields;
    return c;
}

bool PassesWindowFilters(std::string_view fileName, const TAudioInfo& info,
                         const FileSearchCriteria& criteria)
{
    if (!info.Header.Valid)
        return false;
    const TID3v1Tag& tag = info.Tag;
    if (criteria.mustHave) {
        // Without a tag the file fails, even when the set of required fields is empty.
        if (!tag.HasTag)
            return false;
        for (SearchField f : kAllSearchFields)
            if (Contains(*criteria.mustHave, f) && !IsFieldFilled(tag, f))
                return false;
    }
    // Without a tag no field is filled, so the mustLack group always passes.
    if (criteria.mustLack && tag.HasTag) {
        for (SearchField f : kAllSearchFields)
            if (Contains(*criteria.mustLack, f) && IsFieldFilled(tag, f))
                return false;
    }
    return EndsWithMp3(fileName);
}

} // namespace korvan
