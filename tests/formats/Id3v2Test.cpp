// The ID3v2 reader on tags real taggers wrote and on broken ones, the conversion into ID3v1 form
// and the shadowed rule.
#include "formats/Id3v2.h"

#include "formats/AudioInfo.h"
#include "shell/Stream.h"

#include "shell/Cp1250.h"
#include "shell/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace korvan;
using namespace korvan::test;

namespace {

// An ID3v2.3 frame: id, 4-byte plain size, no flags, body.
Bytes Frame23(std::string_view id, const Bytes& body)
{
    // The frame size is a plain big-endian 32-bit number, as ID3v2.3 frames store it; a 6-byte
    // body gives 00 00 00 06.
    Bytes frame(id.begin(), id.end());
    const auto size = static_cast<uint32_t>(body.size());
    for (int shift : {24, 16, 8, 0})
        frame.push_back(static_cast<uint8_t>(size >> shift));
    frame.push_back(0);
    frame.push_back(0);
    Append(frame, body);
    return frame;
}

// A text frame body: byte 0 is the encoding, 0 for ISO-8859-1, followed by the text with no
// terminator.
Bytes Latin1Body(std::string_view text)
{
    Bytes body(text.size() + 1, 0);
    std::copy(text.begin(), text.end(), body.begin() + 1);
    return body;
}

// A whole tag: header (version, flags, syncsafe size of what follows) and body.
Bytes Tag(uint8_t version, uint8_t flags, const Bytes& body)
{
    // The size counts the body only, not the 10 header bytes.
    const auto size = static_cast<uint32_t>(body.size());
    // Byte 4 is the revision, 0 in every tag built here.
    Bytes tag{'I', 'D', '3', version, 0, flags};
    // Syncsafe means seven bits per byte with the top bit clear, so a 300-byte body gives 00 00 02
    // 2C.
    for (int shift : {21, 14, 7, 0})
        tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    Append(tag, body);
    return tag;
}

// Each call overwrites the same case.mp3 in dir before reading it.
std::optional<Id3v2Fields> ReadBytesAsFile(const TempDir& dir, const Bytes& bytes, std::error_code& error)
{
    const auto path = dir / "case.mp3";
    WriteBytes(path, bytes);
    return ReadId3v2(path, error);
}

} // namespace

// Fields come back as UTF-8 text as the frames hold it, so track and genre keep forms such as
// "5/9", "03/12" or "Rock" rather than numbers, in every version and encoding.
TEST(Id3v2Read, TagsOfRealTaggersInEveryVersionAndEncoding)
{
    struct Case {
        const char* file;
        const char* version;
        const char* title;
        const char* artist;
        const char* album;
        const char* year;
        const char* track;
        const char* genre;
        const char* comment;
    } const cases[] = {
        {"v22-handmade.mp3", "2.2", "Šťastná cesta", "Jiri Suchý", "Staré desky", "1987", "5/9", "17",
         "stará"},
        {"v23-latin1-id3v2.mp3", "2.3", "Stará verze", "Karel Kryl", "Bratricku", "1969", "3/12", "17",
         "poznámka"},
        {"v23-utf16-eyed3.mp3", "2.3", "Čtyřlístek", "Žluťoučký kůň", "Úpěl ďábelské ódy", "1999", "03/12",
         "Rock", "komentář"},
        {"v24-utf8-eyed3.mp3", "2.4", "Píseň o dlouhém názvu, který se do pole nevejde", "Hudba 日本",
         "Ålborg", "2003", "07", "Jazz", "ok"},
        // The comment without a description wins over iTunes' "iTunNORM" ahead of it.
        {"v24-mutagen.mp3", "2.4", "Večerníček", "Ladislav Čapek", "Pohádky", "1965-01-02", "11/20", "12",
         "dobrou noc"},
        {"v23-mutagen.mp3", "2.3", "Večerníček", "Ladislav Čapek", "Pohádky", "1965", "11/20", "12",
         "dobrou noc"},
        {"v24-tag-only.mp3", "2.4", "Jen tag", "Nikdo", "", "", "", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = CopyFixture(std::string("id3v2/") + c.file, dir.path(), c.file);
        const Bytes before = ReadBytes(path);
        std::error_code error;
        const std::optional<Id3v2Fields> v2 = ReadId3v2(path, error);
        ASSERT_FALSE(error);
        ASSERT_TRUE(v2);
        EXPECT_EQ(v2->version, c.version);
        EXPECT_EQ(v2->title, c.title);
        EXPECT_EQ(v2->artist, c.artist);
        EXPECT_EQ(v2->album, c.album);
        // Only the expected length is compared, so "1965" matches a stored year that continues
        // with month and day.
        EXPECT_EQ(v2->year.substr(0, std::string_view(c.year).size()), c.year);
        EXPECT_EQ(v2->track, c.track);
        EXPECT_EQ(v2->genre, c.genre);
        EXPECT_EQ(v2->comment, c.comment);
        // The audio starts where the tag ends.
        ASSERT_LE(v2->tagBytes, before.size());
        // tagBytes counts header and body, so the byte right after the tag is the first audio
        // byte, 0xFF; in a tag-only file tagBytes equals the file size.
        if (std::string_view(c.file) != "v24-tag-only.mp3")
            EXPECT_EQ(before[v2->tagBytes], 0xFF);
        else
            EXPECT_EQ(v2->tagBytes, before.size());
        // Reading must leave the file unchanged byte for byte.
        EXPECT_EQ(ReadBytes(path), before) << "a read changed the file";
    }
}

// A file without a tag gives no fields and no error; only an unreadable path sets the error.
TEST(Id3v2Read, FilesWithoutATagAndFilesThatCannotBeRead)
{
    TempDir dir;
    std::error_code error;
    for (const char* file : {"tag-v11-id3tool.mp3", "empty.mp3", "not-audio-text.mp3"}) {
        EXPECT_FALSE(ReadId3v2(CopyFixture(file, dir.path()), error)) << file;
        EXPECT_FALSE(error) << file;
    }
    EXPECT_FALSE(ReadId3v2(dir / "missing.mp3", error));
    // A missing file sets the standard no_such_file_or_directory condition.
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(ReadId3v2(dir.path(), error)) << "a folder is no file";
    EXPECT_TRUE(error);
}

// Each broken tag must read without an error, yielding the frames that are whole, or nothing when
// the header itself is unusable.
TEST(Id3v2Read, BrokenTagsReadAsFarAsTheyGoAndNeverCrash)
{
    const Bytes title = Frame23("TIT2", Latin1Body("Titul"));
    const Bytes artist = Frame23("TPE1", Latin1Body("Autor"));
    Bytes frames = title;
    Append(frames, artist);
    const Bytes good = Tag(3, 0, frames);

    // Unsynchronisation: "ÿÿÿ" (FF FF FF) is stored with a zero after each FF that precedes a byte
    // of E0 or more.
    Bytes unsyncBody = Frame23("TIT2", Latin1Body("\xFF\xFF\xFF"));
    // The body 00 FF FF FF is stored as 00 FF 00 FF 00 FF: each of the first two FF bytes is
    // followed by another FF, and the last by nothing.
    Bytes stored;
    for (std::size_t i = 0; i < unsyncBody.size(); ++i) {
        stored.push_back(unsyncBody[i]);
        if (unsyncBody[i] == 0xFF && i + 1 < unsyncBody.size() && unsyncBody[i + 1] >= 0xE0)
            stored.push_back(0);
    }
    // Header flag 0x80 marks the tag as unsynchronised, so the reader must remove the inserted
    // zeros to get "ÿÿÿ" back.
    const Bytes unsync = Tag(3, 0x80, stored);

    // UTF-16 with a lone high surrogate.
    const Bytes badUtf16 = Tag(3, 0, Frame23("TIT2", {1, 0xFF, 0xFE, 0x00, 0xD8, 'A', 0}));

    // Two tags back to back: the first one counts.
    Bytes chained = good;
    Append(chained, Tag(3, 0, Frame23("TIT2", Latin1Body("Druhy"))));

    // The 25 bytes are the 10-byte tag header, the 10-byte frame header, the encoding byte and
    // "Titu", so the title is cut there.
    Bytes truncated(good.begin(), good.begin() + 25);
    Bytes pastTheEnd = good;
    // Byte 6 is the most significant syncsafe size byte; 0x7F there adds 127 × 2^21 bytes.
    pastTheEnd[6] = 0x7F; // 256 MB claimed, a few bytes there
    Bytes frameTooLong = Tag(3, 0, Frame23("TIT2", Latin1Body("Titul")));
    // Byte 17 is the frame's lowest size byte. At 127 it exceeds both the 6-byte body and the tag,
    // so the frame is dropped and the title stays empty.
    frameTooLong[17] = 0x7F; // the frame claims more than the tag holds

    struct Case {
        const char* name;
        Bytes bytes;
        bool found;
        const char* title;
    } const cases[] = {
        {"intact", good, true, "Titul"},
        {"unsynchronised", unsync, true, "ÿÿÿ"},
        {"chained", chained, true, "Titul"},
        {"truncated in a frame", truncated, true, "Titu"},
        {"size past the end", pastTheEnd, true, "Titul"},
        {"frame past the tag", frameTooLong, true, ""},
        {"header only", Tag(4, 0, {}), true, ""},
        {"version 5", Tag(5, 0, frames), false, ""},
        {"size byte with the top bit",
         [&] {
             Bytes b = good;
             // Byte 9 is the lowest tag size byte; with its top bit set the size is not syncsafe
             // and the header is rejected.
             b[9] = 0x80;
             return b;
         }(),
         false, ""},
        {"nine bytes", Bytes(good.begin(), good.begin() + 9), false, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        const std::optional<Id3v2Fields> v2 = ReadBytesAsFile(dir, c.bytes, error);
        EXPECT_FALSE(error);
        ASSERT_EQ(v2.has_value(), c.found);
        if (v2) {
            EXPECT_EQ(v2->title, c.title);
            // tagBytes never exceeds the bytes present, even when the header claims more.
            EXPECT_LE(v2->tagBytes, c.bytes.size());
        }
        // The same bytes in memory read the same.
        const std::optional<Id3v2Fields> inMemory = ReadId3v2(std::span<const uint8_t>(c.bytes));
        EXPECT_EQ(inMemory.has_value(), c.found);
    }
    std::error_code error;
    const auto chainedRead = ReadBytesAsFile(dir, chained, error);
    ASSERT_TRUE(chainedRead);
    // Only the first of two chained tags is read, and tagBytes ends at its last byte.
    EXPECT_EQ(chainedRead->tagBytes, good.size());

    const auto utf16 = ReadBytesAsFile(dir, badUtf16, error);
    ASSERT_TRUE(utf16);
    // Whatever the lone surrogate turns into, the title must be valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(utf16->title)) << utf16->title;
}

// An 8 MiB picture frame stands before the title and must be stepped over by its size.
TEST(Id3v2Read, AHugePictureAheadOfTheTextsCostsOneRead)
{
    // The picture body holds encoding 0, the MIME type "image/jpeg" with its terminator, picture
    // type 3 and an empty description, then filler.
    Bytes picture{0, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0};
    picture.resize(8u << 20, 0xAB);
    Bytes frames = Frame23("APIC", picture);
    Append(frames, Frame23("TIT2", Latin1Body("Za obrazem")));
    Bytes file = Tag(3, 0, frames);
    // Real audio follows the tag, so the file is a tag plus frames.
    Append(file, ReadBytes(DataDir() / "l3-mpeg25-8k-16k-mono.mp3"));
    TempDir dir;
    const auto started = std::chrono::steady_clock::now();
    std::error_code error;
    const auto v2 = ReadBytesAsFile(dir, file, error);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->title, "Za obrazem");
    // Not a speed test: a loop over the picture byte by byte would take minutes, not seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// A track counts only the digits before a '/', with spaces allowed around them, and must lie from
// 0 to 255; "256", "x3", "/5" and an overflowing number all give 0.
TEST(Id3v2Convert, TrackGenreYearAndText)
{
    struct Track {
        const char* text;
        int number;
    } const tracks[] = {{"3/12", 3}, {"03", 3}, {" 7 ", 7}, {"255", 255}, {"256", 0},
                        {"0", 0},    {"", 0},   {"/5", 0},  {"x3", 0},    {"99999999999", 0}};
    for (const Track& t : tracks)
        EXPECT_EQ(Id3v2TrackNumber(t.text), t.number) << t.text;

    struct Genre {
        const char* text;
        int number;
    } const genres[] = {{"Rock", 17},     {"rock", 17},          {"(17)", 17},    {"17", 17},
                        {"(17)Rock", 17}, {"(12)", 12},          {"Jazz", 8},     {"Polka", 75},
                        {"", 255},        {"Hudba z Brna", 255}, {"(999)", 255},  {"300", 255},
                        {"(", 255},       {"()", 255},           {"((Rock", 255}, {"Rock & Roll", 78}};
    // Genres match by name in any letter case, or by number with or without brackets, a bracketed
    // number winning over a name after it. An unknown name, an out-of-range number or broken
    // brackets give 255.
    for (const Genre& g : genres)
        EXPECT_EQ(Id3v2GenreNumber(g.text), g.number) << g.text;

    // The year is the first four characters when they are digits; "03" and "circa 1990" give
    // nothing.
    EXPECT_EQ(Id3v2Year("1965-01-02"), "1965");
    EXPECT_EQ(Id3v2Year("2003"), "2003");
    EXPECT_EQ(Id3v2Year("03"), "");
    EXPECT_EQ(Id3v2Year("circa 1990"), "");
    // Characters that Cp1250 has are converted, and the rest become '?'.
    EXPECT_EQ(Cp1250ToUtf8(Id3v2TextAsCp1250("Čtyřlístek 日")), "Čtyřlístek ?");
}

// ShadowedFields lists the fields whose ID3v2 value differs from what the ID3v1 tag shows. Each is
// compared as ID3v1 stores it: trailing spaces dropped, the year by its four digits, track and
// genre by number.
TEST(Id3v2Shadowed, TheFieldsAPlayerShowsOtherwise)
{
    TID3v1Tag v1;
    v1.HasTag = true;
    // ID3v1 fields hold Cp1250 bytes, so the UTF-8 text is converted first.
    v1.Title = Utf8ToCp1250("Nová verze");
    v1.Artist = "Kapela";
    v1.Album = "Album  "; // trailing spaces do not count
    v1.Year = "2001";
    v1.Comment = "";
    v1.NoTrack = false;
    v1.Track = 4;
    v1.Genre = 17;

    Id3v2Fields same;
    same.title = "Nová verze";
    same.artist = "Kapela";
    same.album = "Album";
    // Only the first four characters count, so a full date equals "2001".
    same.year = "2001-05-06";
    same.track = "4/10";
    same.genre = "(17)";

    struct Case {
        const char* name;
        std::function<void(Id3v2Fields&)> change;
        std::vector<int> shadowed;
    } const cases[] = {
        {"all the same", [](Id3v2Fields&) {}, {}},
        {"title differs", [](Id3v2Fields& v) { v.title = "Stará verze"; }, {tfTitle}},
        {"empty frames shadow nothing", [](Id3v2Fields& v) { v = {}; }, {}},
        {"more letters than the ID3v1 title holds",
         [](Id3v2Fields& v) { v.title = "Nová verze" + std::string(40, 'x'); },
         {tfTitle}},
        {"letters Windows-1250 lacks", [](Id3v2Fields& v) { v.artist = "Kapela 日"; }, {tfArtist}},
        {"track number differs", [](Id3v2Fields& v) { v.track = "5/10"; }, {kShadowTrack}},
        {"track without a number", [](Id3v2Fields& v) { v.track = "A1"; }, {}},
        {"genre by name", [](Id3v2Fields& v) { v.genre = "Rock"; }, {}},
        {"other genre", [](Id3v2Fields& v) { v.genre = "Jazz"; }, {kShadowGenre}},
        {"unknown genre", [](Id3v2Fields& v) { v.genre = "Hudba z Brna"; }, {kShadowGenre}},
        {"year", [](Id3v2Fields& v) { v.year = "1999"; }, {tfYear}},
        {"comment", [](Id3v2Fields& v) { v.comment = "poznámka"; }, {tfComment}},
    };
    // An empty ID3v2 field never shadows, and neither does a track text without a number or a
    // genre name matching the ID3v1 number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Id3v2Fields v2 = same;
        c.change(v2);
        // The result lists field constants in field order, with kShadowTrack and kShadowGenre
        // standing for the two numeric fields.
        EXPECT_EQ(ShadowedFields(v1, v2), c.shadowed);
    }

    // A title cut at 30 letters as the ID3v1 field holds it is no difference.
    TID3v1Tag cut = v1;
    cut.Title = std::string(30, 'x');
    Id3v2Fields longTitle = same;
    longTitle.title = std::string(45, 'x');
    // The ID3v2 title is cut to the 30 characters the ID3v1 field holds before comparing, so 45
    // x's match 30 x's.
    EXPECT_EQ(ShadowedFields(cut, longTitle), std::vector<int>());

    // Without an ID3v1 tag every field the ID3v2 tag fills is shadowed; an unknown genre is not,
    // as the ID3v1 value would be 255 as well.
    TID3v1Tag none;
    Id3v2Fields unknownGenre = same;
    unknownGenre.genre = "Hudba z Brna";
    EXPECT_EQ(ShadowedFields(none, unknownGenre),
              (std::vector<int>{tfTitle, tfArtist, tfAlbum, tfYear, kShadowTrack}));
}

// SetFieldsFromId3v2 copies the listed fields from ID3v2 into the ID3v1 tag. Empty fields are
// skipped, text is converted to Cp1250, and numbers follow the conversion rules checked above.
TEST(Id3v2Convert, FillingAnIdv1TagFillsAndDoesNotWipe)
{
    TID3v1Tag tag;
    ResetWorkingTag(tag);
    tag.HasTag = true;
    tag.SetText(tfTitle, "Stary");
    // With no track set, the 30 characters are kept; taking the track from ID3v2 later cuts them
    // to 28.
    tag.SetText(tfComment, std::string(30, 'c'));
    Id3v2Fields v2;
    v2.artist = "Žluťoučký kůň";
    v2.track = "3/12";
    v2.genre = "Hudba z Brna";
    SetFieldsFromId3v2(tag, v2, kId3v2FieldOrder);
    EXPECT_EQ(tag.Title, "Stary") << "an empty ID3v2 title keeps the ID3v1 one";
    EXPECT_EQ(Cp1250ToUtf8(tag.Artist), "Žluťoučký kůň");
    EXPECT_EQ(tag.Track, 3);
    EXPECT_FALSE(tag.NoTrack);
    EXPECT_EQ(tag.Comment, std::string(28, 'c')) << "the track number takes the comment's last two bytes";
    // The unknown genre name becomes 255.
    EXPECT_EQ(tag.Genre, 255);

    // Only the chosen fields.
    TID3v1Tag other;
    ResetWorkingTag(other);
    const int onlyArtist[] = {tfArtist};
    v2.title = "Novy";
    // Only the artist is taken; the title and track that v2 also holds are left out.
    SetFieldsFromId3v2(other, v2, onlyArtist);
    EXPECT_EQ(other.Title, "");
    EXPECT_TRUE(other.NoTrack);
    EXPECT_EQ(Cp1250ToUtf8(other.Artist), "Žluťoučký kůň");
}

// FillTagFromId3v2 fills the tag from a file's ID3v2 tag only when the tag passed in holds no
// ID3v1 tag, and returns true when it filled anything.
TEST(Id3v2Fallback, AFileWithoutAnId3v1TagReadsThroughItsId3v2Values)
{
    TempDir dir;
    TID3v1Tag tag;
    ResetWorkingTag(tag);
    ASSERT_TRUE(
        FillTagFromId3v2(CopyFixture("id3v2/v23-utf16-eyed3.mp3", dir.path(), "v23-utf16-eyed3.mp3"), tag));
    // Filling marks the tag as present.
    EXPECT_TRUE(tag.HasTag);
    EXPECT_EQ(Cp1250ToUtf8(tag.Title), "Čtyřlístek");
    EXPECT_EQ(tag.Track, 3);
    // "Rock" becomes genre 17, and "03/12" becomes track 3.
    EXPECT_EQ(tag.Genre, 17);
    EXPECT_EQ(tag.Year, "1999");

    // A file's own ID3v1 tag stays what it is.
    TID3v1Tag own;
    ASSERT_FALSE(own.LoadFromFile(CopyFixture("id3v2/both-tags.mp3", dir.path(), "both-tags.mp3")));
    ASSERT_TRUE(own.HasTag);
    // With an ID3v1 tag already loaded, nothing is filled and false is returned.
    EXPECT_FALSE(FillTagFromId3v2(dir / "both-tags.mp3", own));
    EXPECT_EQ(Cp1250ToUtf8(own.Title), "Nová verze");

    // Neither tag: nothing.
    TID3v1Tag nothing;
    EXPECT_FALSE(FillTagFromId3v2(CopyFixture("l3-mpeg25-8k-16k-mono.mp3", dir.path()), nothing));
    EXPECT_FALSE(nothing.HasTag);
}

namespace {

// A stream over bytes in memory that counts what is read from it.
class CountingStream final : public Stream {
public:
    // Counts the bytes that Read delivers; writes and resizes are refused, so any attempt to
    // change the stream fails.
    explicit CountingStream(Bytes bytes) : inner_(std::move(bytes)) {}
    int64_t Position() const override { return inner_.Position(); }
    int64_t Size() const override { return inner_.Size(); }
    bool Seek(int64_t position) override { return inner_.Seek(position); }
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t read = inner_.Read(buffer, count);
        // A negative result from Read adds nothing.
        bytesRead += std::max<int64_t>(read, 0);
        return read;
    }
    bool Write(const void*, int64_t) override { return false; }
    bool SetSize(int64_t) override { return false; }
    int64_t bytesRead = 0;

private:
    MemoryStream inner_;
};

// An ID3v2.4 frame: id, syncsafe size, flags, body.
Bytes Frame24(std::string_view id, const Bytes& body, uint8_t formatFlags = 0)
{
    // ID3v2.4 stores frame sizes syncsafe, so 200 is written as 00 00 01 48, that is 1 × 128 + 72.
    Bytes frame(id.begin(), id.end());
    const auto size = static_cast<uint32_t>(body.size());
    for (int shift : {21, 14, 7, 0})
        frame.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    // The status flag byte stays 0, and formatFlags goes into the second flag byte.
    frame.push_back(0);
    frame.push_back(formatFlags);
    Append(frame, body);
    return frame;
}

Bytes Frame22(std::string_view id, const Bytes& body)
{
    // An ID3v2.2 frame has a 3-character id, a 3-byte big-endian size and no flags.
    Bytes frame(id.begin(), id.end());
    const auto size = static_cast<uint32_t>(body.size());
    for (int shift : {16, 8, 0})
        frame.push_back(static_cast<uint8_t>(size >> shift));
    Append(frame, body);
    return frame;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        Append(all, part);
    return all;
}

// Compares every field including tagBytes; the early return ends only this helper, not the test.
void ExpectSameFields(const std::optional<Id3v2Fields>& a, const std::optional<Id3v2Fields>& b)
{
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a)
        return;
    EXPECT_EQ(a->version, b->version);
    EXPECT_EQ(a->title, b->title);
    EXPECT_EQ(a->artist, b->artist);
    EXPECT_EQ(a->album, b->album);
    EXPECT_EQ(a->year, b->year);
    EXPECT_EQ(a->track, b->track);
    EXPECT_EQ(a->genre, b->genre);
    EXPECT_EQ(a->comment, b->comment);
    EXPECT_EQ(a->tagBytes, b->tagBytes);
}

} // namespace

// Reading a file skips the frames no field comes from by their sizes; whatever the tag, it must
// read what handing TagLib the whole tag reads, from the stream, from a head the caller holds and
// through the audio information's single pass.
TEST(Id3v2Read, SkippingOtherFramesReadsWhatTheWholeTagReads)
{
    // Picture body: encoding 0, the MIME type "image/png" with its terminator, picture type 3 and
    // an empty description, then filler up to 40000 bytes.
    const Bytes picture = [] {
        Bytes b{0, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0, 3, 0};
        b.resize(40000, 0xFF); // FF bytes: an unsynchronised copy would differ
        return b;
    }();
    // The COMM body is encoding 0, the language "ces", an empty description ended by 0, and the
    // text "pozn".
    const Bytes texts23 = Joined({Frame23("TIT2", Latin1Body("Titul")), Frame23("TPE1", Latin1Body("Autor")),
                                  Frame23("TALB", Latin1Body("Album")), Frame23("TRCK", Latin1Body("4/9")),
                                  Frame23("TCON", Latin1Body("(17)Rock")),
                                  Frame23("COMM", {0, 'c', 'e', 's', 0, 'p', 'o', 'z', 'n'})});
    const Bytes texts24 = Joined({Frame24("TIT2", Latin1Body("Titul")), Frame24("TPE1", Latin1Body("Autor")),
                                  Frame24("TDRC", Latin1Body("2001-02-03"))});
    const Bytes audio = ReadBytes(DataDir() / "l3-mpeg25-8k-16k-mono.mp3");
    // 300 zero bytes after the frames act as padding, which ends the frame list.
    auto withPadding = [](Bytes frames) {
        frames.resize(frames.size() + 300, 0);
        return frames;
    };
    // A 2.4 frame whose size bytes TagLib reads as a plain number: a frame id follows that size.
    Bytes plainSize24 = Frame24("PRIV", Bytes(200, 'x'));
    // The size bytes become 00 00 00 C8. 200 has its top bit set and so is no syncsafe byte; read
    // as a plain number, it spans exactly the body, after which "TIT2" follows.
    plainSize24[4] = 0;
    plainSize24[5] = 0;
    plainSize24[6] = 0;
    plainSize24[7] = 200;

    struct Case {
        const char* name;
        Bytes tag;
    } const cases[] = {
        {"2.3, picture first", Tag(3, 0, withPadding(Joined({Frame23("APIC", picture), texts23})))},
        {"2.3, picture between texts, year and date",
         Tag(3, 0,
             withPadding(Joined({Frame23("TYER", Latin1Body("1999")), Frame23("APIC", picture), texts23,
                                 Frame23("TDAT", Latin1Body("0302"))})))},
        {"2.4, picture first", Tag(4, 0, withPadding(Joined({Frame24("APIC", picture), texts24})))},
        {"2.4, no padding", Tag(4, 0, Joined({texts24, Frame24("APIC", picture)}))},
        {"2.4, plain frame size", Tag(4, 0, withPadding(Joined({plainSize24, texts24})))},
        {"2.4, compressed title", Tag(4, 0, Joined({Frame24("TIT2", Latin1Body("x"), 0x08), texts24}))},
        {"2.4, footer", Tag(4, 0x10, Joined({texts24, Bytes{'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 0}}))},
        {"2.3, unsynchronised",
         Tag(3, 0x80, Joined({Frame23("TIT2", Latin1Body("Titul")), Frame23("TPE1", Latin1Body("Autor"))}))},
        {"2.3, extended header",
         Tag(3, 0x40, Joined({Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, texts23}))},
        {"2.2, picture first",
         Tag(2, 0,
             withPadding(Joined({Frame22("PIC", picture), Frame22("TT2", Latin1Body("Dva dva")),
                                 Frame22("TP1", Latin1Body("Autor")), Frame22("TYE", Latin1Body("1987"))})))},
        {"a frame with a bad id", Tag(3, 0, Joined({texts23, Frame23("ti t", Latin1Body("x")), texts23}))},
        {"a frame cut by the tag's end", [&] {
             // 3 bytes are dropped from the end and 3 subtracted from the lowest tag size byte, so
             // the tag size matches its bytes while the last frame's own size runs past them.
             Bytes t = Tag(3, 0, Joined({texts23, Frame23("TALB", Latin1Body("Konec"))}));
             t.resize(t.size() - 3);
             t[9] = static_cast<uint8_t>(t[9] - 3);
             return t;
         }()},
        {"a picture running into the audio", [&] {
             Bytes t = Tag(3, 0, Joined({texts23, Frame23("APIC", picture)}));
             // 1000 bytes are cut from the picture but the tag size still counts them, so the tag
             // claims the first 1000 bytes of the audio.
             t.resize(t.size() - 1000);
             return t;
         }()},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The span holding only the tag is read first and must find the tag in every case.
        const std::optional<Id3v2Fields> whole = ReadId3v2(std::span<const uint8_t>(c.tag));
        ASSERT_TRUE(whole);
        const Bytes file = Joined({c.tag, audio});

        CountingStream stream(file);
        std::error_code error;
        // The stream read, which skips frames by their sizes, must equal the span read of tag and
        // audio together.
        ExpectSameFields(ReadId3v2(stream, error), ReadId3v2(std::span<const uint8_t>(file)));
        EXPECT_FALSE(error);
        // The first 4096 bytes serve as a head the caller has already read.
        const std::span<const uint8_t> head(file.data(), 4096);
        ExpectSameFields(ReadId3v2(stream, head, error), ReadId3v2(std::span<const uint8_t>(file)));

        const auto path = dir / "case.mp3";
        WriteBytes(path, file);
        TAudioInfo info;
        // With WithId3v2 set, LoadFromFile reads the ID3v2 fields into info.Id3v2 in the same
        // pass.
        info.WithId3v2 = true;
        ASSERT_FALSE(info.LoadFromFile(path));
        ExpectSameFields(info.Id3v2, ReadId3v2(std::span<const uint8_t>(file)));
    }

    // The fixtures of real taggers, too.
    for (const char* name :
         {"v22-handmade.mp3", "v23-latin1-id3v2.mp3", "v23-utf16-eyed3.mp3", "v24-utf8-eyed3.mp3",
          "v24-mutagen.mp3", "v23-mutagen.mp3", "v24-tag-only.mp3", "both-tags.mp3"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadBytes(DataDir() / "id3v2" / name);
        // Each real fixture must read the same through a stream as through a span.
        CountingStream stream(file);
        std::error_code error;
        ExpectSameFields(ReadId3v2(stream, error), ReadId3v2(std::span<const uint8_t>(file)));
    }
}

// A 2 MiB picture between the texts is passed over without being read.
TEST(Id3v2Read, APictureFrameIsSkippedWithoutReadingIt)
{
    Bytes picture{0, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0};
    picture.resize(2u << 20, 0xAB);
    const Bytes tag =
        Tag(3, 0,
            Joined({Frame23("TIT2", Latin1Body("Pred")), Frame23("APIC", picture),
                    Frame23("TPE1", Latin1Body("Za obrazem")), Frame23("TRCK", Latin1Body("2"))}));
    CountingStream stream(Joined({tag, ReadBytes(DataDir() / "l3-mpeg25-8k-16k-mono.mp3")}));
    // The stream stands at 77 before the call, yet the tag is still read from the start and the
    // position is restored.
    ASSERT_TRUE(stream.Seek(77));
    std::error_code error;
    const std::optional<Id3v2Fields> v2 = ReadId3v2(stream, error);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->title, "Pred");
    EXPECT_EQ(v2->artist, "Za obrazem");
    EXPECT_EQ(v2->track, "2");
    EXPECT_EQ(v2->tagBytes, tag.size());
    // Reading under 100 KiB proves that the 2 MiB picture body was skipped.
    EXPECT_LT(stream.bytesRead, 100 * 1024);
    EXPECT_EQ(stream.Position(), 77);

    // With the texts in a head the caller holds, the stream is not read at all.
    const Bytes small = Tag(3, 0, Joined({Frame23("TIT2", Latin1Body("Jen")), Frame23("APIC", picture)}));
    CountingStream smallStream(small);
    // 64 bytes cover the tag header, the title frame of 10 + 4 bytes and the start of the picture
    // frame, so the title needs no read from the stream.
    const std::span<const uint8_t> head(small.data(), 64);
    const std::optional<Id3v2Fields> fromHead = ReadId3v2(smallStream, head, error);
    ASSERT_TRUE(fromHead);
    EXPECT_EQ(fromHead->title, "Jen");
    // Zero bytes come from the stream: the head suffices and the picture body is skipped.
    EXPECT_EQ(smallStream.bytesRead, 0);
}
