// The settings string: each position read on its own, and written back as five characters, or
// seven when one of the ID3v2 positions is ticked.
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;

TEST(SettingsString, ParseReadsEachPositionAndFormatWritesFive)
{
    struct Case {
        std::string text;
        std::string formatted; // what the parsed settings are written back as
    };
    const std::vector<Case> cases{
        {"10110", "10110"},
        {"00000", "00000"},
        {"11111", "11111"},
        {"01001", "01001"}, // positions do not leak into each other
        {"101", "10100"},   // a short text: the missing positions are not ticked
        {"", "00000"},
        {"1011010", "1011010"},   // position 6: edit ID3v2 too
        {"1011001", "1011001"},   // position 7: read ID3v2 where ID3v1 is missing
        {"1011000", "10110"},     // both off: the form earlier versions wrote and read
        {"101101111", "1011011"}, // a long one: the rest is ignored
        {"1x1?1", "10101"},       // junk counts as not ticked
        {"2 1\xE9"
         "1",
         "00101"},
        {" 10110", "01011"}, // no trimming: positions count from the first character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatSettingsString(ParseSettingsString(c.text)), c.formatted);
    }
}

TEST(SettingsString, PositionsNameTheSettings)
{
    EXPECT_EQ(ParseSettingsString(kDefaultSettingsString), Settings{});

    const char* const single[] = {"10000", "01000", "00100", "00010", "00001", "000001", "0000001"};
    bool Settings::*const member[] = {
        &Settings::askBeforeDeletingTag, &Settings::changeAttributesAutomatically,
        &Settings::rememberDirectory,    &Settings::showHints,
        &Settings::previewFirst,         &Settings::alsoId3v2,
        &Settings::id3v2Fallback};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(single[i]);
        Settings expected{false, false, false, false, false};
        expected.*member[i] = true;
        EXPECT_EQ(ParseSettingsString(single[i]), expected);
    }
}
