#include "shell/Settings.h"

#include <array>

namespace korvan {

namespace {
// The settings string's positions, the first character first.
constexpr std::array<bool Settings::*, 5> kPositions{
    &Settings::askBeforeDeletingTag, &Settings::changeAttributesAutomatically,
    &Settings::rememberDirectory,    &Settings::showHints,
    &Settings::previewFirst,
};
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
    return text;
}

} // namespace korvan
