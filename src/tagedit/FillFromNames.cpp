/*
 * Turns a file name into the values the fill writes. FillParseText strips the extension and
 * trailing blanks and converts the rest to Windows-1250. ParseFileName cuts that text at the
 * separator, one part per FieldOrder digit. ApplyOverwriteRule then decides whether the tag's own
 * values win over the parsed ones.
 */
#include "tagedit/FillFromNames.h"

#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/ReplaceText.h"

#include <algorithm>

namespace korvan {

namespace {

int TrackOfPart(std::string_view part)
{
    // For example, " 007 " trims to "007", drops its leading zeros to "7" and gives 7. "0" or
    // "000" has no nonzero digit and gives 0.
    const std::string digits = TrimBlanks(part);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigitChar))
        return 0;
    const size_t first = digits.find_first_not_of('0');
    // More than three significant digits gives 0 before std::stoi, so stoi cannot overflow, and
    // the 255 check rejects 256 to 999.
    if (first == std::string::npos || digits.size() - first > 3)
        return 0;
    const int value = std::stoi(digits.substr(first));
    return value <= 255 ? value : 0;
}

} // namespace

std::string FillParseText(std::string_view fileName)
{
    std::string stem = SplitExtension(fileName).stem;
    // Every byte up to 32 counts as a blank here, so trailing control bytes are stripped along
    // with spaces.
    while (!stem.empty() && static_cast<unsigned char>(stem.back()) <= 32)
        stem.pop_back();
    return Utf8ToCp1250(stem);
}

FillValues ParseFileName(std::string_view parseText, std::string_view fieldOrder, std::string_view separator)
{
    FillValues values;
    std::string_view rest = parseText;
    for (size_t j = 0; j < fieldOrder.size(); ++j) {
        // With an empty separator nothing is searched: the first part takes the whole text, rest
        // becomes empty, and later fields get empty parts.
        const size_t at = separator.empty() ? std::string_view::npos : rest.find(separator);
        const std::string_view part = rest.substr(0, at);
        rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + separator.size());
        const bool last = j + 1 == fieldOrder.size();
        std::string text(part);
        // For example, "01 - A - B" with order "12" and separator " - " gives track "01" → 1 and
        // title "A - B". The last field gets its part plus the separator and the rest.
        if (last && !rest.empty()) {
            text += separator;
            text += rest;
        }
        switch (fieldOrder[j]) {
        case kTrackDigit:
            values.track = TrackOfPart(part);
            break;
        case kTitleDigit:
            values.title = std::move(text);
            break;
        case kAlbumDigit:
            values.album = std::move(text);
            break;
        case kArtistDigit:
            values.artist = std::move(text);
            break;
        // A digit not among the four still consumes a part of the name.
        default:
            break;
        }
    }
    return values;
}

FillValues ApplyOverwriteRule(const FillValues& parsed, const FillValues& old, bool hasTag, bool overwrite)
{
    FillValues result = parsed;
    // Without a tag there are no old values to keep, and with overwrite set the parsed values win
    // even over non-empty ones.
    if (!hasTag || overwrite)
        return result;
    if (!old.title.empty())
        result.title = old.title;
    if (!old.artist.empty())
        result.artist = old.artist;
    if (!old.album.empty())
        result.album = old.album;
    if (old.track != 0)
        result.track = old.track;
    return result;
}

} // namespace korvan
