#pragma once
// The search of the "Hledání" page and of `korvan2-cli search`: the criteria built from what the user
// set, split into the part the file walk applies (name mask, dates, size, content) and the part
// applied to each delivered file after its header and tag are read (MPEG audio, the .mp3 ending,
// filled and empty tag fields).

#include "shell/FileSearch.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

class TAudioInfo;
class TID3v1Tag;

// The tag fields a search can ask for, as bits of a TagFieldSet.
enum class SearchField : unsigned {
    Title = 1u << 0,
    Artist = 1u << 1,
    Album = 1u << 2,
    Genre = 1u << 3,
    Comment = 1u << 4,
    Year = 1u << 5,
    Track = 1u << 6,
};
using TagFieldSet = unsigned;
inline constexpr TagFieldSet kNoFields = 0;
inline constexpr TagFieldSet operator|(SearchField a, SearchField b)
{
    return static_cast<TagFieldSet>(a) | static_cast<TagFieldSet>(b);
}
inline constexpr TagFieldSet operator|(TagFieldSet a, SearchField b)
{
    return a | static_cast<TagFieldSet>(b);
}
inline constexpr bool Contains(TagFieldSet set, SearchField field)
{
    return (set & static_cast<TagFieldSet>(field)) != 0;
}
inline constexpr SearchField kAllSearchFields[] = {
    SearchField::Title,   SearchField::Artist, SearchField::Album, SearchField::Genre,
    SearchField::Comment, SearchField::Year,   SearchField::Track};

// Filled: a non-empty text; a genre with a name (numbers without one count as empty); a track
// number other than 0 in a tag that has one.
bool IsFieldFilled(const TID3v1Tag& tag, SearchField field);

// In the order of the unit lists the user picks from.
enum class AgeUnit { Hour, Day, Week, Month, Year }; // "hodina(y)" .. "rok(y)"
enum class SizeRelation { Equal, AtLeast, AtMost };  // "=", ">", "<"
enum class SizeUnit { Kilobyte, Megabyte, Byte };    // "kB", "MB", "B"

// What the user set, as plain values (the window reads its controls into this, the CLI its options).
struct SearchSettings {
    std::string location; // the folder to walk, bytes as the file system holds them
    bool subfolders = true;
    std::string mask = "*.mp3"; // as typed

    bool between = false; // "Datum mezi:"
    std::chrono::year_month_day firstDay{};
    std::chrono::year_month_day lastDay{};

    bool notOlder = false; // "Není starší než:"
    int ageCount = 1;
    AgeUnit ageUnit = AgeUnit::Hour;

    bool bySize = false; // "Velikost:"
    SizeRelation sizeRelation = SizeRelation::Equal;
    int64_t sizeValue = 1;
    SizeUnit sizeUnit = SizeUnit::Kilobyte;

    bool byContent = false; // "Vyhledat soubory, které obsahují:"
    std::string content;    // bytes to look for (Windows-1250, as tags hold text)

    bool mustHave = false; // "Obsahují:"
    TagFieldSet haveFields = kNoFields;
    bool mustLack = false; // "Neobsahují:"
    TagFieldSet lackFields = kNoFields;
};

struct FileSearchCriteria {
    FileSearchOptions walk; // location, subfolders, mask, dates, sizes, content
    std::optional<TagFieldSet> mustHave;
    std::optional<TagFieldSet> mustLack;
};

// today is the local day the search starts on; ages are counted back from its first moment.
FileSearchCriteria BuildSearchCriteria(const SearchSettings& settings, std::chrono::year_month_day today);

// The first moment of a local day.
std::time_t StartOfLocalDay(std::chrono::year_month_day day);

// The tests applied to a file the walk delivered, after its information was read: a valid MPEG
// audio header, the name ending in ".mp3" in any case, and the tag field groups.
bool PassesWindowFilters(std::string_view fileName, const TAudioInfo& info,
                         const FileSearchCriteria& criteria);

} // namespace korvan
