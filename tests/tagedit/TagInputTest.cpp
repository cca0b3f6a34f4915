/*
 * Checks how typed tag input is parsed: ParseTrackText yields a track from 0 to 255 or nullopt,
 * ParseGenreText accepts a genre name in any case or a number, and YearDigits keeps only ASCII
 * digits.
 */
#include "tagedit/TagInput.h"

#include "formats/ID3Tags.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvan;

TEST(TagInput, TrackText)
{
    struct Case {
        std::string text;
        std::optional<int> track;
    };
    // Empty text and a single "-" mean track 0, and leading zeros are accepted. Blanks, signs,
    // letters and values from 256 up give nullopt.
    const Case cases[] = {
        {"", 0},
        {"-", 0},
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"255", 255},
        {"256", std::nullopt},
        {"1000", std::nullopt},
        {"--", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTrackText(c.text), c.track) << '"' << c.text << '"';
}

TEST(TagInput, GenreText)
{
    struct Case {
        std::string text;
        std::optional<int> genre;
    };
    // Empty text gives NoGenre. A number up to 255 is accepted even when no name is listed for it,
    // as with 200. Names must match exactly apart from letter case, so "Rock " with a trailing
    // blank fails.
    const Case cases[] = {
        {"", NoGenre},
        {"Blues", 0},
        {"blues", 0},
        {"ROCK", 17},
        {"17", 17},
        {"0", 0},
        {"255", 255},
        {"200", 200},
        {"256", std::nullopt},
        {"No such genre", std::nullopt},
        {"Rock ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGenreText(c.text), c.genre) << '"' << c.text << '"';
}

TEST(TagInput, YearKeepsOnlyDigits)
{
    EXPECT_EQ(YearDigits("1999"), "1999");
    EXPECT_EQ(YearDigits("19a9x"), "199");
    EXPECT_EQ(YearDigits("\xE9 2001 "), "2001"); // Windows-1250 or UTF-8 letters are not digits
    EXPECT_EQ(YearDigits("rok"), "");
}
