/*
 * Tests TransformValue, which applies find/replace, whitespace squeezing, stripping of a leading
 * track number and a letter-case step to one value, and SplitExtension, which cuts a file name at
 * its last dot. Each case builds a TransformSteps with the helpers below, runs it on an old value
 * and compares the output with the expected text. FileName values are UTF-8 in which raw non-UTF-8
 * bytes are carried through, while TagText values are Windows-1250 bytes. The second argument of
 * TransformValue is a value computed earlier. When that argument is empty, the steps work on the
 * old value instead.
 */
#include "tagedit/ReplaceText.h"

#include "shell/Cp1250.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;

namespace {

// One table row: the label streamed on failure, the input value, the steps to run and the exact
// expected output.
struct Case {
    const char* what;
    std::string old;
    TransformSteps steps;
    std::string expected;
};

// Only find, with and caseSensitive are set, and every other field keeps its default-constructed
// value. The "exact by default" row relies on caseSensitive defaulting to true.
TransformSteps Replace(std::string find, std::string with, bool caseSensitive = true)
{
    TransformSteps steps;
    steps.find = std::move(find);
    steps.with = std::move(with);
    steps.caseSensitive = caseSensitive;
    return steps;
}

// Only squeeze is set. The squeeze rows show that it collapses runs of spaces and trims blanks and
// tabs at both ends, while tabs inside the text are kept.
TransformSteps Squeeze()
{
    TransformSteps steps;
    steps.squeeze = true;
    return steps;
}

// The strip rows show it removes leading digits and one following blank, leaves digits elsewhere,
// and turns an all-digit value into the empty text.
TransformSteps Strip()
{
    TransformSteps steps;
    steps.stripTrack = true;
    return steps;
}

} // namespace

TEST(TransformValue, NameSteps)
{
    TransformSteps replaceAndSqueeze = Replace("_", " ");
    replaceAndSqueeze.squeeze = true;
    // Trace of the "all three in order" row, "07 - Song  - Live ": removing "-" gives "07  Song
    // Live ", squeezing gives "07 Song Live", and stripping the leading digits and blank gives
    // "Song Live".
    TransformSteps all = Replace("-", "");
    all.squeeze = true;
    all.stripTrack = true;
    const std::vector<Case> cases = {
        {"underscores become spaces", "My_Band_-_Song", Replace("_", " "), "My Band - Song"},
        {"left to right, no overlap", "aaaa", Replace("aa", "b"), "bb"},
        {"replaced text is not searched again", "ab", Replace("a", "aa"), "aab"},
        {"not found: the old value", "Song", Replace("x", "y"), "Song"},
        {"removal", "Song (live)", Replace(" (live)", ""), "Song"},
        {"replace emptying the whole value", "abc", Replace("abc", ""), ""},
        {"exact by default", "Song SONG", Replace("song", "x"), "Song SONG"},
        {"any case", "Song SONG song", Replace("song", "x", false), "x x x"},
        {"Czech letters in any case", "ŽLUŤOUČKÝ kůň Žluťoučký", Replace("žluťoučký", "zlaty", false),
         "zlaty kůň zlaty"},
        {"Czech search in upper case", "příliš", Replace("PŘÍLIŠ", "moc", false), "moc"},
        {"characters the code page lacks stay exact", "日本 ÑANDÚ ñandú", Replace("ñandú", "x", false),
         "日本 ÑANDÚ x"},
        {"ß has no upper case of its own", "STRASSE straße", Replace("STRAßE", "x", false), "STRASSE x"},
        {"squeeze with a trailing blank", "Song  name ", Squeeze(), "Song name"},
        {"squeeze keeps a clean name", "Song name", Squeeze(), "Song name"},
        {"squeeze cuts tabs at the ends only", "\tA\t\tB ", Squeeze(), "A\t\tB"},
        {"squeeze after replace", "A__B", replaceAndSqueeze, "A B"},
        {"strip digits and the blank", "01 - Intro", Strip(), "- Intro"},
        {"strip digits glued to the text", "01Intro", Strip(), "Intro"},
        {"strip leaves trailing digits", "Intro 01", Strip(), "Intro 01"},
        {"digits only give the empty text", "0123", Strip(), ""},
        {"all three in order", "07 - Song  - Live ", all, "Song Live"},
    };
    // Each row passes an empty computed value, so the steps start from c.old, and the label names
    // the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(TransformValue(c.old, {}, c.steps, TextKind::FileName), c.expected) << c.what;
}

// The replace alone would give "", but the squeeze then starts again from "abc". The result is
// therefore "abc" and not the empty text.
TEST(TransformValue, AnEmptiedValueFallsBackToTheOldOneForLaterSteps)
{
    // The replace empties the value; the squeeze then takes the old value again.
    TransformSteps steps = Replace("abc", "");
    steps.squeeze = true;
    EXPECT_EQ(TransformValue("abc", {}, steps, TextKind::FileName), "abc");
    // A value computed earlier is what the later steps take.
    EXPECT_EQ(TransformValue("old", "12 new", Strip(), TextKind::FileName), "new");
}

TEST(TransformValue, NamesThatAreNotUtf8KeepTheirBytes)
{
    // The name holds bytes that do not form valid UTF-8. The expectations show the underscores
    // replaced and a case-insensitive 'A' removing the leading 'a', while those bytes pass through
    // unchanged.
    const std::string name = "a\xFF_b\xC3_\xE9t\xE9";
    EXPECT_EQ(TransformValue(name, {}, Replace("_", " "), TextKind::FileName), "a\xFF b\xC3 \xE9t\xE9");
    EXPECT_EQ(TransformValue(name, {}, Replace("A", "", false), TextKind::FileName), "\xFF_b\xC3_\xE9t\xE9");
    // A raw byte never matches a letter that happens to have that code in Windows-1250.
    EXPECT_EQ(TransformValue(name, {}, Replace("é", "e", false), TextKind::FileName), name);
}

TEST(TransformValue, TagTextsAreWindows1250)
{
    // The title is converted to Windows-1250 first because TagText values are compared as bytes of
    // that code page. The case-insensitive search then matches both "Kůň" and "KŮŇ".
    const std::string title = Utf8ToCp1250("Kůň a KŮŇ");
    EXPECT_EQ(TransformValue(title, {}, Replace("kůň", "Pes", false), TextKind::TagText), "Pes a Pes");
    // A replacement the code page lacks becomes "?"; the unassigned byte 0x81 stays.
    EXPECT_EQ(TransformValue("a\x81-b", {}, Replace("-", "→"), TextKind::TagText), "a\x81?b");
    // An upper-case search letter matches its lower-case Windows-1250 byte inside the text.
    EXPECT_EQ(TransformValue(Utf8ToCp1250("šátek"), {}, Replace("Á", "a", false), TextKind::TagText),
              Utf8ToCp1250("šatek"));
    // A search text longer than a tag field simply never matches.
    EXPECT_EQ(TransformValue("Short", {}, Replace(std::string(40, 'S'), "x"), TextKind::TagText), "Short");
}

// A name made only of an extension gives an empty stem, and a name without a dot gives an empty
// extension. A blank before the dot stays in the stem, for example "song .mp3" splits into "song "
// and ".mp3".
TEST(SplitExtension, CutsAtTheLastDot)
{
    const std::vector<std::pair<std::string, NameParts>> cases = {
        {"a.mp3", {"a", ".mp3"}},         {"X.MP3", {"X", ".MP3"}}, {"a.b.mp3", {"a.b", ".mp3"}},
        {".mp3", {"", ".mp3"}},           {"noext", {"noext", ""}}, {".hidden.mp3", {".hidden", ".mp3"}},
        {"song .mp3", {"song ", ".mp3"}},
    };
    for (const auto& [name, parts] : cases) {
        const NameParts got = SplitExtension(name);
        EXPECT_EQ(got.stem, parts.stem) << name;
        EXPECT_EQ(got.extension, parts.extension) << name;
    }
}

// The case step comes last and works on what the steps before it made, or on the old value alone.
TEST(TransformValue, CaseStep)
{
    // Title case runs after the underscore replace, so "žluťoučký_kůň" becomes "Žluťoučký Kůň".
    // The TagText check converts the input to Windows-1250 and back to show that the case step
    // also works on those bytes.
    TransformSteps title = Replace("_", " ");
    title.letterCase = LetterCase::Title;
    TransformSteps upper;
    upper.letterCase = LetterCase::Upper;
    EXPECT_EQ(TransformValue("žluťoučký_kůň", {}, title, TextKind::FileName), "Žluťoučký Kůň");
    EXPECT_EQ(TransformValue("žluťoučký kůň", {}, upper, TextKind::FileName), "ŽLUŤOUČKÝ KŮŇ");
    EXPECT_EQ(Cp1250ToUtf8(TransformValue(Utf8ToCp1250("píseň_o_lásce"), {}, title, TextKind::TagText)),
              "Píseň O Lásce");
}
