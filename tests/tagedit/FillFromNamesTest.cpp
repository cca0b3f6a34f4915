#include "tagedit/FillFromNames.h"

#include "shell/Cp1250.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;

TEST(ParseFileName, CutsTheNameInTheTickedOrder)
{
    struct Case {
        const char* text;
        const char* order;
        const char* separator;
        FillValues expected;
    };
    const std::vector<Case> cases = {
        {"01 Hello World", "12", " ", {"Hello World", "", "", 1}}, // the last text field takes the rest
        {"Band - Song - 03", "421", " - ", {"Song", "Band", "", 3}},
        {"Song", "21", " ", {"Song", "", "", 0}},               // nothing left for the track
        {"Song 3 extra", "21", " ", {"Song", "", "", 3}},       // a track in last place takes no rest
        {"01 Hello World", "12", "", {"", "", "", 0}},          // empty separator: all to the track
        {"Hello World", "243", "", {"Hello World", "", "", 0}}, // empty separator: all to the first
        {"A-B-C-D", "2", "-", {"A-B-C-D", "", "", 0}},
        {"Artist_Album_07_Title", "4312", "_", {"Title", "Artist", "Album", 7}},
        {"x - 07 - y", "213", "-", {"x ", "", " y", 7}},  // blanks around a number are allowed
        {"Song - 1x", "21", " - ", {"Song", "", "", 0}},  // not a number
        {"Song - 256", "21", " - ", {"Song", "", "", 0}}, // outside 1..255
        {"Song - 0000255", "21", " - ", {"Song", "", "", 255}},
        {"Song - 99999999999999999999", "21", " - ", {"Song", "", "", 0}},
        {"Song - -3", "21", " - ", {"Song", "", "", 0}},
        {"a--b", "23", "-", {"a", "", "-b", 0}}, // an empty part in between
        {"", "1234", " ", {"", "", "", 0}},
        {"Hello", "", " ", {"", "", "", 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFileName(c.text, c.order, c.separator), c.expected)
            << c.text << " / " << c.order << " / '" << c.separator << "'";
}

TEST(ParseFileName, LongPartsArePassedWholeTheTagCutsThem)
{
    const std::string longTitle(45, 'x');
    EXPECT_EQ(ParseFileName("05 " + longTitle, "12", " ").title, longTitle);
}

TEST(FillParseText, DropsTheExtensionAndTheBlanksBeforeIt)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01 Song.mp3", "01 Song"},   {"01 Song  .MP3", "01 Song"}, {"Píseň.mp3", Utf8ToCp1250("Píseň")},
        {"日本 song.mp3", "?? song"}, {"bad\xFF.mp3", "bad?"},      {"a.b.mp3", "a.b"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(FillParseText(name), text) << name;
}

TEST(ApplyOverwriteRule, KeepsTheFilesOwnValuesOnlyWhenAsked)
{
    const FillValues parsed{"New title", "", "New album", 4};
    const FillValues old{"Old title", "Old artist", "", 9};
    EXPECT_EQ(ApplyOverwriteRule(parsed, old, true, true), parsed); // empty parsed values clear too
    EXPECT_EQ(ApplyOverwriteRule(parsed, old, true, false),
              (FillValues{"Old title", "Old artist", "New album", 9}));
    EXPECT_EQ(ApplyOverwriteRule(parsed, FillValues{"", "", "", 0}, true, false), parsed);
    // A file without a tag has no values of its own to keep.
    EXPECT_EQ(ApplyOverwriteRule(parsed, old, false, false), parsed);
}
