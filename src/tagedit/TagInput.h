#pragma once
// What a user types for the track, genre and year of a tag, read the same way by the pages and the
// command line.

#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// "-" or the empty text: 0, no track number; otherwise a decimal number 0..255 (at most three
// digits). Nothing for any other text.
std::optional<int> ParseTrackText(std::string_view text);

// The empty text: 255, no genre; a decimal number 0..255; a name of the genre list, exactly or in
// any letter case. Nothing for a name the list does not know: the command line refuses it, the
// batch page stores 255.
std::optional<int> ParseGenreText(std::string_view text);

// The digits of the text in their order: a year holds nothing else.
std::string YearDigits(std::string_view text);

} // namespace korvan
