// The settings string: each position read on its own, and written back as five characters.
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
        {"1011011", "10110"}, // a long one: the rest is ignored
        {"1x1?1", "10101"},   // junk counts as not ticked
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

    const char* const single[] = {"10000", "01000", "00100", "00010", "00001"};
    bool Settings::*const member[] = {&Settings::askBeforeDeletingTag,
                                      &Settings::changeAttributesAutomatically, &Settings::rememberDirectory,
                                      &Settings::showHints, &Settings::previewFirst};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(single[i]);
        Settings expected{false, false, false, false, false};
        expected.*member[i] = true;
        EXPECT_EQ(ParseSettingsString(single[i]), expected);
    }
}
