/*
 * Maps seven Settings fields to character positions through one table of member pointers, so
 * parsing and formatting walk the same order. Parsing sets every one of the seven from its
 * character. Formatting writes all seven and then drops the last two when neither is ticked.
 */
#include "shell/Settings.h"

#include <array>

namespace korvan {

namespace {
// The settings string's positions, the first character first.
constexpr std::array<bool Settings::*, 7> kPositions{
    &Settings::askBeforeDeletingTag, &Settings::changeAttributesAutomatically,
    &Settings::rememberDirectory,    &Settings::showHints,
    &Settings::previewFirst,         &Settings::alsoId3v2,
    &Settings::id3v2Fallback,
};
// The positions every version writes.
constexpr std::size_t kFirstPositions = 5;
} // namespace

Settings ParseSettingsString(std::string_view text)
{
    Settings settings;
    for (std::size_t i = 0; i < kPositions.size(); ++i)
        settings.*kPositions[i] = i < text.size() && text[i] == '1';
    return settings;
}

std::string FormatSettingsString(const Settings& settings)
{
    std::string text;
    for (bool Settings::*position : kPositions)
        text += settings.*position ? '1' : '0';
    // The defaults give "1011000", which has no "1" from index 5 on, so it is cut to "10110".
    if (text.find('1', kFirstPositions) == std::string::npos)
        text.resize(kFirstPositions);
    return text;
}

} // namespace korvan
