#pragma once
// Filling Title, Artist, Album and the track number of the ID3v1 tag from the file's name, cut into
// parts at a separator in the order the user ticked the fields (the right half of page 3).

#include <string>
#include <string_view>

namespace korvan {

// The four values the fill sets, Windows-1250 texts; track 0 stands for none.
struct FillValues {
    std::string title;
    std::string artist;
    std::string album;
    int track = 0;

    bool operator==(const FillValues&) const = default;
};

// The text a name is parsed from: the name without its extension and without the blanks before
// it, in Windows-1250 ("?" for characters the code page lacks and for bytes that are not UTF-8).
std::string FillParseText(std::string_view fileName);

// Cuts the parse text at the separator, one part per digit of the FieldOrder (kTrackDigit,
// kTitleDigit, kAlbumDigit, kArtistDigit). A text field in last place takes the rest of the name with its
// separators; a track in last place does not. An empty separator gives the whole text to the
// first field. A track part that is not a number 1..255 (blanks around it allowed) gives 0;
// fields not in the order stay empty.
FillValues ParseFileName(std::string_view parseText, std::string_view fieldOrder, std::string_view separator);

// The overwrite rule: unless overwrite is set, a file's own non-empty texts and its track number
// other than 0 win over the parsed ones. A file without a tag takes the parsed values as they are.
FillValues ApplyOverwriteRule(const FillValues& parsed, const FillValues& old, bool hasTag, bool overwrite);

} // namespace korvan
