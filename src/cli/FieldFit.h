#pragma once
// A text given for a tag field on the command line is written only as the field can hold it: in
// Windows-1250 and no longer than the field. What that changes is said, never done silently.

#include <string>
#include <string_view>
#include <vector>

namespace korvan::cli {

struct FitNote {
    std::string field;  // "title", "comment", ...
    std::string kind;   // "cut" or "replaced"
    std::string stored; // what the field gets, in UTF-8
    std::string detail; // the letters replaced by "?", or the part cut off
};

// What writing utf8 into a field of width characters changes: letters Windows-1250 lacks (and
// malformed bytes) become "?", and a longer text is cut.
std::vector<FitNote> FitIntoField(std::string_view field, std::string_view utf8, std::size_t width);

// "title: cut to 30 characters, \"...\" left out" / "artist: no Windows-1250 letter for \"日\", written as
// \"?\"".
std::string FitNoteText(const FitNote& note);

} // namespace korvan::cli
