/*
 * Parses typed track, genre and year texts. SmallNumber accepts one to three digits up to 255, and
 * both the track and the genre parser use it. The genre parser falls back to names when the text
 * is not a number.
 */
#include "tagedit/TagInput.h"

#include "formats/ID3Tags.h"
#include "shell/TextHelpers.h"

#include <algorithm>

namespace korvan {

namespace {

std::optional<int> SmallNumber(std::string_view text)
{
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), IsDigitChar))
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    // Three digits can reach 999, so "256" is refused while "007" gives 7.
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

} // namespace

std::optional<int> ParseTrackText(std::string_view text)
{
    // The empty text and "-" both mean no track and give 0, not nothing.
    if (text.empty() || text == "-")
        return 0;
    return SmallNumber(text);
}

std::optional<int> ParseGenreText(std::string_view text)
{
    if (text.empty())
        return NoGenre;
    if (const std::optional<int> number = SmallNumber(text))
        return number;
    // An exact name wins first; otherwise each list entry is compared through LowerAscii in list
    // order and the first match is taken.
    if (const int exact = GenreNumberOf(text); exact >= 0)
        return exact;
    for (const GenreEntry& entry : GenreList())
        if (SameLetters(entry.name, text))
            return entry.number;
    return std::nullopt;
}

std::string YearDigits(std::string_view text)
{
    std::string digits;
    // Every non-digit is dropped, so "'98" gives "98" and a text with no digits gives the empty
    // string.
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), IsDigitChar);
    return digits;
}

} // namespace korvan
