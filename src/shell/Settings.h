#pragma once
// The user settings. Seven have their stored form in the settings string: one character per
// setting, "1" for ticked, position 1 first ("10110" by default).

#include <string>
#include <string_view>

namespace korvan {

struct Settings {
    bool askBeforeDeletingTag = true;           // position 1
    bool changeAttributesAutomatically = false; // position 2
    bool rememberDirectory = true;              // position 3
    bool showHints = true;                      // position 4
    bool previewFirst = false;                  // position 5
    bool alsoId3v2 = false;     // position 6: edits go into the ID3v2 tag too, where a file has one
    bool id3v2Fallback = false; // position 7: a file without an ID3v1 tag is read through its ID3v2 tag
    // Not in the settings string: stored as a value of its own.
    bool writeJournal = true; // record every change in the journal, so it can be undone

    bool operator==(const Settings&) const = default;
};

inline constexpr std::string_view kDefaultSettingsString = "10110";

// A position holding "1" is ticked; any other character, or a position the text does not reach,
// is not ticked, so a five-character string of an earlier version leaves positions 6 and 7 off.
// Characters after the seventh are ignored.
Settings ParseSettingsString(std::string_view text);
// "1" or "0" per position: five characters while positions 6 and 7 are off, seven otherwise, so
// the settings of a user who ticks neither stay the string earlier versions wrote.
std::string FormatSettingsString(const Settings& settings);

} // namespace korvan
