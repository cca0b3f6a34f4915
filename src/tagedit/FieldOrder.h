#pragma once
// FieldOrder: which of the fields Track, Title, Album and Artist make up a name, in the order the
// user ticked them; one digit per field. Rename from tags builds names in this order, the fill
// from names cuts names in it; both frames, both halves of the page and the command line share it.

#include <optional>
#include <string>
#include <string_view>

namespace korvan {

inline constexpr char kTrackDigit = '1';
inline constexpr char kTitleDigit = '2';
inline constexpr char kAlbumDigit = '3';
inline constexpr char kArtistDigit = '4';
// Track and Title are ticked at start, in that order.
inline constexpr std::string_view kStartFieldOrder = "12";

// One field of the order: its digit, its name on the command line and its placeholder in the
// pattern text.
struct OrderField {
    char digit;
    std::string_view name;
    std::string_view placeholder;
};

inline constexpr OrderField kOrderFields[] = {
    {kTrackDigit, "track", "<track>"},
    {kTitleDigit, "title", "<title>"},
    {kAlbumDigit, "album", "<album>"},
    {kArtistDigit, "artist", "<artist>"},
};

// The hint on the pattern line of both halves of the rename and fill page.
inline constexpr const char* kFieldOrderHint = "Pořadí položek odpovídá pořadí zaškrtávání...";

// Appends the digit when its field was ticked; removes every occurrence when it was unticked.
std::string UpdateFieldOrder(std::string_view order, char digit, bool ticked);

// "track,title,album,artist" (any of them, in tick order) to the digits of FieldOrder; nullopt for
// an unknown or repeated name. The command line's way of ticking the fields.
std::optional<std::string> FieldOrderFromNames(std::string_view list);

// "<track> <title>.mp3" for the order "12" and the separator " "; ".mp3" for an empty order.
std::string BuildPatternText(std::string_view order, std::string_view separator);

// The command line's --fields: its help text, and the refusal of a list FieldOrderFromNames
// rejects ("<command>: --fields takes ...: <list>").
inline constexpr const char* kFieldOrderOptionHelp =
    "Comma list of track,title,album,artist in the order of the name";
std::string FieldOrderNamesError(std::string_view command, std::string_view list);

} // namespace korvan
