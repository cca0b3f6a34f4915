#include "shell/Cp1250.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvan;

// Case conversion of tag texts (Windows-1250) and names (UTF-8) reads the one case table: every
// Czech and Slovak pair, the neighbours' letters of the code page, and nothing outside it.
TEST(ChangeCase, UpperLowerTitleOnTagsAndNames)
{
    struct Case {
        const char* what;
        std::string text; // UTF-8; the tag form is its Windows-1250
        LetterCase letterCase;
        std::string expected;
    } const cases[] = {
        {"Czech and Slovak pairs up", "čřůďťňľĺŕőű žluťoučký", LetterCase::Upper, "ČŘŮĎŤŇĽĹŔŐŰ ŽLUŤOUČKÝ"},
        {"and down", "ČŘŮĎŤŇĽĹŔŐŰ ŽLUŤOUČKÝ", LetterCase::Lower, "čřůďťňľĺŕőű žluťoučký"},
        {"ß has no capital in the code page", "straße", LetterCase::Upper, "STRAßE"},
        {"title: each word", "PRVNÍ VELKÁ píseň", LetterCase::Title, "První Velká Píseň"},
        {"title: words after signs and digits", "rock-n-roll (živě)/ďas_2x", LetterCase::Title,
         "Rock-N-Roll (Živě)/Ďas_2x"},
        {"title: an apostrophe stays inside the word", "DON'T STOP", LetterCase::Title, "Don't Stop"},
        {"nothing to change", "123 - ?", LetterCase::Upper, "123 - ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeCaseUtf8(c.text, c.letterCase), c.expected) << c.what;
        EXPECT_EQ(Cp1250ToUtf8(ChangeCaseCp1250(Utf8ToCp1250(c.text), c.letterCase)), c.expected) << c.what;
    }
    // Letters Windows-1250 lacks keep their case, in names as in tags; bytes that are not text stay.
    EXPECT_EQ(ChangeCaseUtf8("åsa ñandú \xFF", LetterCase::Upper), "åSA ñANDÚ \xFF");
    EXPECT_EQ(ChangeCaseCp1250("a\x81z", LetterCase::Title), "A\x81Z");
}
