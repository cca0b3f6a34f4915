#pragma once
// The ID3v2 tag in front of an MP3 file, as far as the ID3v1 fields reach: what players show
// first. Read through TagLib behind this interface only; nothing here ever writes a file.

#include "formats/ID3Tags.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

class Stream;

struct Id3v2Fields {
    std::string version = {}; // "2.2", "2.3" or "2.4"
    // The frames' texts in UTF-8, as the tag holds them (empty when the frame is missing): title
    // TIT2, artist TPE1, album TALB, year TDRC or TYER, track TRCK ("3" or "3/12"), genre TCON
    // ("Rock", "(17)", "17" or "(17)Rock"), comment the first COMM.
    std::string title = {};
    std::string artist = {};
    std::string album = {};
    std::string year = {};
    std::string track = {};
    std::string genre = {};
    std::string comment = {};
    // The bytes from the first tag's header to the end of its padding (and footer): where the
    // audio starts unless more tags follow.
    std::uint32_t tagBytes = 0;
};

// Whether the bytes start with an ID3v2 header ("ID3", a version 2..4, a size): the test that
// keeps files without ID3v2 from costing anything more. Needs the first 10 bytes.
bool StartsWithId3v2(std::span<const std::uint8_t> head);

// The first ID3v2 tag of the file; nullopt with no error when the file has none. A tag TagLib
// cannot make sense of (truncated, sizes past the end) reads as far as it can; only a file that
// cannot be read is an error. The file is opened for reading only.
std::optional<Id3v2Fields> ReadId3v2(const std::filesystem::path& path, std::error_code& error);
// The same from the start of a stream (its position is kept); errors are the stream's.
std::optional<Id3v2Fields> ReadId3v2(Stream& stream, std::error_code& error);
// The same where the caller holds the file's first bytes already (head): the stream is read only
// for what the head lacks. Only the frames the fields come from are read; other frames (pictures)
// are skipped by their sizes.
std::optional<Id3v2Fields> ReadId3v2(Stream& stream, std::span<const std::uint8_t> head,
                                     std::error_code& error);
// The same over bytes in memory (the start of a file).
std::optional<Id3v2Fields> ReadId3v2(std::span<const std::uint8_t> bytes);

// The field numbers of the shadowed rule: the TagField numbers, then track and genre.
inline constexpr int kShadowTrack = 6;
inline constexpr int kShadowGenre = 7;

// The fields a player shows from ID3v2 instead of what the ID3v1 tag holds, in the order title,
// artist, album, year, comment, track, genre. A field is shadowed when "tag from-v2" would write
// a value for it (a non-empty text; a year that starts with four digits; a track with a number;
// any non-empty genre, 255 when unknown) and that value, converted as from-v2 converts it
// (Windows-1250, "?" for letters it lacks, cut at the field width), differs from what the ID3v1
// field holds, trailing spaces not counted. So after from-v2 of all fields nothing is shadowed.
// A file without an ID3v1 tag has every such field shadowed.
std::vector<int> ShadowedFields(const TID3v1Tag& tag, const Id3v2Fields& v2);
// "title", "artist", "album", "year", "comment", "track", "genre": the names in JSON and in
// --fields; empty for other numbers.
std::string_view Id3v2FieldName(int field);
// The text of a field of v2 by its number (tfTitle ... kShadowGenre), UTF-8 as read; empty for
// other numbers.
std::string Id3v2FieldValue(const Id3v2Fields& v2, int field);
// The number for a name of Id3v2FieldName; 0 when unknown.
int Id3v2FieldNumber(std::string_view name);

// Every field number, in the order SetFieldsFromId3v2 sets them: title, artist, album, year,
// track, comment, genre (the comment after the track, so its width follows the track).
inline constexpr int kId3v2FieldOrder[] = {tfTitle,      tfArtist,  tfAlbum,     tfYear,
                                           kShadowTrack, tfComment, kShadowGenre};

// The from-v2 conversion, one rule for "tag from-v2", the shadowed marks and the fallback: sets
// the chosen fields (numbers as above, any order) of tag from v2. A text goes in as Windows-1250
// ("?" for letters it lacks) cut at the field width; the year as its first four digits; the track
// as the number before "/"; the genre by number or name, 255 when unknown. A field whose ID3v2
// value is empty (or gives no year, no track number) keeps what the tag holds: the conversion
// fills, it does not wipe. A track number set on a tag that had none cuts the comment to 28.
void SetFieldsFromId3v2(TID3v1Tag& tag, const Id3v2Fields& v2, std::span<const int> fields);

// The fallback read where a file has no ID3v1 tag: when tag has none (HasTag false) and the file
// at path has an ID3v2 tag, tag is emptied (ResetWorkingTag), gets every field by
// SetFieldsFromId3v2 and counts as present; returns whether it did. A tag the file has is left as
// it is. Rename, list, search and catalog add read files this way with their ID3v2 fallback on.
bool FillTagFromId3v2(const std::filesystem::path& path, TID3v1Tag& tag);
bool FillTagFromId3v2(Stream& stream, TID3v1Tag& tag);

// The ID3v2 value of a field in the form the ID3v1 tag takes it. Texts: Windows-1250 bytes,
// not yet cut. Track: the number before "/", 0 when there is none or it is past 255. Genre: the
// list number by "(17)", "17" or the name (letter case ignored), 255 when unknown or empty.
// Year: the first four digits, empty when the value does not start with them.
std::string Id3v2TextAsCp1250(std::string_view utf8);
int Id3v2TrackNumber(std::string_view track);
int Id3v2GenreNumber(std::string_view genre);
std::string Id3v2Year(std::string_view year);

} // namespace korvan
