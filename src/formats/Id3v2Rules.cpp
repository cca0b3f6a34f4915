// The rules on ID3v2 values that need no TagLib: the header test, the conversion into ID3v1 form
// and the shadowed rule.
#include "formats/Id3v2.h"

#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"

#include <algorithm>
#include <array>

namespace korvan {

namespace {

// Indexed by field number, so 3 is year and 4 is album as in TagField; index 0 stays empty so that
// it names no field.
constexpr std::array<std::string_view, 8> kFieldNames = {"",      "title",   "artist", "year",
                                                         "album", "comment", "track",  "genre"};

// Trailing NUL bytes are dropped too, since ID3v1 text fields are padded with zeros as well as
// spaces.
std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

// Only spaces are taken off the front; NULs only come off the end.
std::string_view TrimBoth(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return TrimSpaces(text);
}

// The digits at the start of text as a number, or -1 without any (capped, so no overflow).
int LeadingNumber(std::string_view text, std::size_t& length)
{
    length = 0;
    int value = 0;
    while (length < text.size() && IsDigitChar(text[length])) {
        // The cap keeps long digit runs from overflowing; "99999999" gives 100000, which every
        // caller's range check rejects.
        value = std::min(value * 10 + (text[length] - '0'), 100000);
        ++length;
    }
    return length == 0 ? -1 : value;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

int GenreByNumberText(std::string_view text)
{
    std::size_t length = 0;
    const int number = LeadingNumber(text, length);
    // The whole text must be digits: "17" gives 17, while "17a", "" and "300" give -1. Numbers
    // 148..255 pass, though they have no name in GenreList.
    return length == text.size() && number >= 0 && number <= 255 ? number : -1;
}

} // namespace

bool StartsWithId3v2(std::span<const std::uint8_t> head)
{
    // Ten bytes are the whole header, so a shorter head is never taken for one.
    if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return false;
    if (head[3] < 2 || head[3] > 4 || head[4] == 0xFF)
        return false;
    // The size is four 7-bit bytes.
    return std::all_of(head.begin() + 6, head.begin() + 10, [](std::uint8_t b) { return b < 0x80; });
}

std::string_view Id3v2FieldName(int field)
{
    return field >= 1 && field < static_cast<int>(kFieldNames.size())
               ? kFieldNames[static_cast<std::size_t>(field)]
               : std::string_view();
}

int Id3v2FieldNumber(std::string_view name)
{
    for (std::size_t i = 1; i < kFieldNames.size(); ++i)
        if (kFieldNames[i] == name)
            return static_cast<int>(i);
    return 0;
}

std::string Id3v2TextAsCp1250(std::string_view utf8)
{
    return Utf8ToCp1250(utf8);
}

int Id3v2TrackNumber(std::string_view track)
{
    std::size_t length = 0;
    // Leading and trailing spaces are ignored and only the number before "/" counts: " 3/12 "
    // gives 3. A track of 0 or past 255, such as "300", gives 0.
    const int number = LeadingNumber(TrimBoth(track), length);
    return number >= 1 && number <= 255 ? number : 0;
}

int Id3v2GenreNumber(std::string_view genre)
{
    genre = TrimBoth(genre);
    if (genre.empty())
        return NoGenre;
    // "(17)" and "(17)Rock" name the number first; "((" escapes a text that starts with "(".
    if (genre.size() > 2 && genre.front() == '(' && genre[1] != '(') {
        // "(17)Rock" finds ")" at 3 and reads "17"; "(Rock)" fails the number test and falls
        // through to the name lookup below.
        const std::size_t close = genre.find(')');
        if (close != std::string_view::npos) {
            const int number = GenreByNumberText(genre.substr(1, close - 1));
            if (number >= 0)
                return number;
        }
    }
    if (const int number = GenreByNumberText(genre); number >= 0)
        return number;
    // "((Foo" becomes "(Foo" for the name search.
    if (genre.starts_with("(("))
        genre.remove_prefix(1);
    for (const GenreEntry& entry : GenreList())
        if (SameNameIgnoringCase(entry.name, genre))
            return entry.number;
    return NoGenre;
}

std::string Id3v2Year(std::string_view year)
{
    year = TrimBoth(year);
    // "2003-05-01" gives "2003"; "03" or " 20x3" give an empty string.
    if (year.size() < 4 || !std::all_of(year.begin(), year.begin() + 4, IsDigitChar))
        return {};
    return std::string(year.substr(0, 4));
}

void SetFieldsFromId3v2(TID3v1Tag& tag, const Id3v2Fields& v2, std::span<const int> fields)
{
    // The order of the chosen list is irrelevant; the fixed order of steps below decides the
    // result.
    const auto chosen = [&fields](int field) {
        return std::find(fields.begin(), fields.end(), field) != fields.end();
    };
    const auto text = [&](int field, const std::string& value) {
        if (chosen(field) && !TrimBoth(value).empty())
            tag.SetText(field, Id3v2TextAsCp1250(value));
    };
    text(tfTitle, v2.title);
    text(tfArtist, v2.artist);
    text(tfAlbum, v2.album);
    if (const std::string year = Id3v2Year(v2.year); chosen(tfYear) && !year.empty())
        tag.SetText(tfYear, year);
    // The comment is set again with its own text so that it is cut to the 28 bytes a track number
    // leaves it. This happens before the ID3v2 comment is written, so that text is cut at the same
    // width.
    if (const int track = Id3v2TrackNumber(v2.track); chosen(kShadowTrack) && track != 0) {
        tag.SetTrack(track);
        // The track number takes the comment's last two bytes.
        tag.SetText(tfComment, std::string(tag.Comment));
    }
    text(tfComment, v2.comment);
    if (chosen(kShadowGenre) && !TrimBoth(v2.genre).empty()) {
        tag.SetGenre(Id3v2GenreNumber(v2.genre));
        // Numbers 148..255 leave GenreName empty.
        tag.GenreName = std::string(GenreNameOf(tag.Genre));
    }
}

std::vector<int> ShadowedFields(const TID3v1Tag& tag, const Id3v2Fields& v2)
{
    // A tag absent from the file is compared as an empty one: no track, genre 255 and empty texts.
    // So every field with a usable ID3v2 value counts as shadowed.
    TID3v1Tag shown = tag;
    if (!shown.HasTag)
        ResetWorkingTag(shown);
    std::vector<int> shadowed;
    for (const int field : std::initializer_list<int>{tfTitle, tfArtist, tfAlbum, tfYear, tfComment,
                                                      kShadowTrack, kShadowGenre}) {
        // Only one field is converted per copy, so each field is compared on its own. A track set
        // this way still counts only as the track field's difference.
        TID3v1Tag converted = shown;
        const int one[] = {field};
        SetFieldsFromId3v2(converted, v2, one);
        bool differs = false;
        // Gaining a track number is a difference even when the number matches the old one, because
        // NoTrack changes.
        if (field == kShadowTrack)
            differs =
                converted.NoTrack != shown.NoTrack || (!shown.NoTrack && converted.Track != shown.Track);
        else if (field == kShadowGenre)
            differs = converted.Genre != shown.Genre;
        else
            differs = TrimSpaces(*converted.TextOf(field)) != TrimSpaces(*shown.TextOf(field));
        if (differs)
            shadowed.push_back(field);
    }
    return shadowed;
}

} // namespace korvan
