#pragma once
// The user settings. The first five have their stored form in the settings string: one character
// per setting, "1" for ticked, position 1 first ("10110" by default).

#include <string>
#include <string_view>

namespace korvan {

struct Settings {
    bool askBeforeDeletingTag = true;           // position 1
    bool changeAttributesAutomatically = false; // position 2
    bool rememberDirectory = true;              // position 3
    bool showHints = true;                      // position 4
    bool previewFirst = false;                  // position 5
    // Not in the settings string, which keeps its five positions: stored as a value of its own.
    bool writeJournal = true; // record every change in the journal, so it can be undone

    bool operator==(const Settings&) const = default;
};

inline constexpr std::string_view kDefaultSettingsString = "10110";

// A position holding "1" is ticked; any other character, or a position the text does not reach,
// is not ticked. Characters after the fifth are ignored.
Settings ParseSettingsString(std::string_view text);
// Always five characters, "1" or "0".
std::string FormatSettingsString(const Settings& settings);

} // namespace korvan
