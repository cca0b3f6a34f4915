/*
 * Tests TID3v1Tag, the 128-byte ID3v1 record at the end of a file. Fields load as stored, in
 * either the plain layout with a 30-byte comment or the layout whose bytes 125 and 126 hold a zero
 * and a track number. Setters cut values to their field widths and set Modified only on a change,
 * and Save encodes the record. The tests also cover appending, rewriting and removing the record
 * in files and streams, checking the file state a write hands back against a fresh read. The genre
 * list and its lookups by name and number are checked too.
 */
#include "formats/ID3Tags.h"

#include "shell/Journal.h"
#include "shell/Stream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;

TEST(GenreList, HoldsTheNumberedNamesExactly)
{
    const auto& list = GenreList();
    // 148 genres numbered 0 to 147, each at the index equal to its number.
    ASSERT_EQ(list.size(), 148u);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].number, static_cast<int>(i));
    EXPECT_EQ(list[0].name, "Blues");
    EXPECT_EQ(list[136].name, "Christian Gangs");
    // Names are held exactly as listed, including a literal question mark.
    EXPECT_EQ(list[140].name, "Contemporary Ch?");
    EXPECT_EQ(list[147].name, "Synthpop");
    // Numbers outside the list, such as 255, give an empty name.
    EXPECT_EQ(GenreNameOf(255), "");
    EXPECT_EQ(GenreNumberOf("Rock"), 17);
    // Lookup by name is case-sensitive.
    EXPECT_EQ(GenreNumberOf("rock"), -1);
}

// Text fields end at the first zero byte and lose trailing spaces and control bytes, but keep
// leading spaces. A track is read only when byte 125 is zero and byte 126 is not.
TEST(ID3v1Tag, ReadsFieldsAsStored)
{
    struct Case {
        Bytes record;
        const char* title;
        const char* comment;
        bool noTrack;
        int track;
    };
    Bytes zeroThenLetters = TagRecord("abc", "", "", "", "", 0, 0);
    // The title starts at byte 3, so "abc" fills bytes 3 to 5, byte 6 stays zero, and the 'x' at
    // byte 7 is never read.
    zeroThenLetters[7] = 'x'; // "abc\0x": reading stops at the zero byte
    Bytes spacesAndControls = TagRecord("abc \t\x01", "", "", "", "", 0, 0);
    // Byte 126 of zero means no track, even though byte 125 is zero as the track layout requires.
    Bytes bothTrackBytesZero = TagRecord("t", "", "", "", "comment", 0, 0);
    Bytes trackByteOnly = TagRecord("t", "", "", "", "", 0, 0);
    // The comment field starts at byte 97 and is zero there, so it reads empty although byte 125
    // holds 'x'.
    trackByteOnly[125] = 'x';
    trackByteOnly[126] = 9; // byte 125 not zero: plain layout, the byte belongs to the comment
    const Case cases[] = {
        {TagRecord("abc", "", "", "", "", 0, 0), "abc", "", true, 0},
        {zeroThenLetters, "abc", "", true, 0},
        {spacesAndControls, "abc", "", true, 0},
        {TagRecord(" lead", "", "", "", "", 0, 0), " lead", "", true, 0},
        {TagRecord("t", "", "", "", "exactly thirty characters long", 0, 0), "t",
         "exactly thirty characters long", true, 0},
        {TagRecord("t", "", "", "", "twenty-eight characters long", 5, 0), "t",
         "twenty-eight characters long", false, 5},
        {bothTrackBytesZero, "t", "comment", true, 0},
        {trackByteOnly, "t", "", true, 0},
    };
    for (const Case& c : cases) {
        TID3v1Tag tag;
        tag.Load(c.record);
        EXPECT_TRUE(tag.HasTag);
        EXPECT_EQ(tag.Title, c.title);
        EXPECT_EQ(tag.NoTrack, c.noTrack);
        EXPECT_EQ(tag.Track, c.track);
        EXPECT_EQ(tag.Comment, c.comment);
    }
}

// Load changes nothing but HasTag when the record lacks the "TAG" marker or is shorter than 128
// bytes.
TEST(ID3v1Tag, NoMarkerOrShortBufferKeepsOldFields)
{
    TID3v1Tag tag;
    tag.Load(TagRecord("kept", "", "", "", "", 0, 0));
    Bytes noMarker = TagRecord("other", "", "", "", "", 0, 0);
    noMarker[0] = 'X';
    tag.Load(noMarker);
    EXPECT_FALSE(tag.HasTag);
    EXPECT_EQ(tag.Title, "kept");
    // 127 bytes, one short of a record.
    tag.Load(Bytes(127, 'T'));
    EXPECT_FALSE(tag.HasTag);
}

// Each setter compares with the stored value: a different value sets Modified, while an equal
// value or a field number SetText does not handle leaves it unset.
TEST(ID3v1Tag, SettersCutAndTrackModified)
{
    TID3v1Tag tag;
    tag.SetText(tfYear, "19999");
    // Year holds four characters, so "19999" keeps "1999".
    EXPECT_EQ(tag.Year, "1999");
    EXPECT_TRUE(tag.Modified);

    tag.Modified = false;
    tag.SetText(tfYear, "1999");
    EXPECT_FALSE(tag.Modified);
    tag.SetText(9, "ignored");
    EXPECT_FALSE(tag.Modified);

    tag.SetText(tfTitle, std::string(40, 'a'));
    EXPECT_EQ(tag.Title.size(), 30u);

    tag.NoTrack = false;
    tag.SetText(tfComment, std::string(30, 'c'));
    // With a track set, the comment gives its last two bytes to it, leaving 28 characters; without
    // a track it keeps 30.
    EXPECT_EQ(tag.Comment.size(), 28u);
    tag.NoTrack = true;
    tag.SetText(tfComment, std::string(30, 'c'));
    EXPECT_EQ(tag.Comment.size(), 30u);

    tag.SetTrack(5);
    EXPECT_FALSE(tag.NoTrack);
    // A track of 0 counts as no track.
    tag.SetTrack(0);
    EXPECT_TRUE(tag.NoTrack);

    tag.Modified = false;
    tag.Genre = 17;
    tag.GenreName = "Rock";
    tag.SetGenre(0);
    // SetGenre marks the tag modified but does not rename the genre.
    EXPECT_TRUE(tag.Modified);
    EXPECT_EQ(tag.GenreName, "Rock"); // only loading names the genre
}

// Save writes into a caller's buffer of at least 128 bytes and clears Modified.
TEST(ID3v1Tag, SaveEncodesBothLayouts)
{
    TID3v1Tag tag;
    tag.Title = "abc";
    tag.Year = "2001";
    tag.Comment = "short";
    tag.NoTrack = true;
    tag.Genre = 255;
    tag.Modified = true;
    // The 0xEE fill shows that every byte gets written over.
    Bytes record(128, 0xEE);
    ASSERT_TRUE(tag.Save(record));
    EXPECT_FALSE(tag.Modified);
    // Text fields are padded with spaces, so "abc" is followed by 27 spaces to fill 30 bytes.
    EXPECT_EQ(std::string(record.begin(), record.begin() + 33), "TAGabc" + std::string(27, ' '));
    // In the plain layout bytes 125 and 126 belong to the comment and are spaces like the rest of
    // its padding.
    EXPECT_EQ(record[125], ' ');
    EXPECT_EQ(record[126], ' ');
    EXPECT_EQ(record[127], 255);

    tag.NoTrack = false;
    tag.Track = 300; // the low 8 bits
    ASSERT_TRUE(tag.Save(record));
    EXPECT_EQ(record[125], 0);
    // 300 & 0xFF = 44 lands in byte 126, after the zero in byte 125 that marks the track layout.
    EXPECT_EQ(record[126], 300 & 0xFF);

    Bytes small(127, 0);
    EXPECT_FALSE(tag.Save(small));
    // A buffer one byte short is refused and left untouched.
    EXPECT_EQ(small, Bytes(127, 0));
}

// The file calls return an error value that is false on success.
TEST(ID3v1Tag, FileOperationsOnRealFiles)
{
    TempDir dir;
    // Appending grows the file by one record; saving again overwrites it in place.
    const auto plain = CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", dir.path());
    const Bytes original = ReadBytes(plain);
    TID3v1Tag tag;
    ASSERT_FALSE(tag.LoadFromFile(plain));
    EXPECT_FALSE(tag.HasTag);
    tag.SetText(tfTitle, "New");
    ASSERT_FALSE(tag.SaveToFile(plain));
    // Without a tag the record is appended, growing the file by 128 bytes; the second save finds
    // that record and overwrites it, keeping the size.
    EXPECT_EQ(ReadBytes(plain).size(), original.size() + 128);
    ASSERT_FALSE(tag.SaveToFile(plain));
    EXPECT_EQ(ReadBytes(plain).size(), original.size() + 128);
    TID3v1Tag back;
    ASSERT_FALSE(back.LoadFromFile(plain));
    EXPECT_TRUE(back.HasTag);
    EXPECT_EQ(back.Title, "New");
    ASSERT_FALSE(back.RemoveFromFile(plain));
    // Removing cuts the 128 bytes off, leaving the original audio byte for byte.
    EXPECT_EQ(ReadBytes(plain), original);
    // Removing from a file without a tag changes nothing.
    ASSERT_FALSE(back.RemoveFromFile(plain));
    EXPECT_EQ(ReadBytes(plain), original);

    // A 30-character comment keeps 28 once a track is set.
    const auto v10 = CopyFixture("tag-v10-comment30-id3tool.mp3", dir.path());
    ASSERT_FALSE(tag.LoadFromFile(v10));
    EXPECT_EQ(tag.Comment, "Comment of exactly 30 chars...");
    EXPECT_TRUE(tag.NoTrack);
    tag.SetTrack(5);
    ASSERT_FALSE(tag.SaveToFile(v10));
    const Bytes saved = ReadBytes(v10);
    const size_t t = saved.size() - 128;
    // The comment runs from byte 97 of the record; with the track set only 28 bytes remain, so its
    // last two characters are gone and bytes 125 and 126 hold 0 and 5.
    EXPECT_EQ(std::string(saved.begin() + t + 97, saved.begin() + t + 125), "Comment of exactly 30 chars.");
    EXPECT_EQ(saved[t + 125], 0);
    EXPECT_EQ(saved[t + 126], 5);

    // A tag-only file becomes empty.
    const auto only = CopyFixture("tag-only-128-bytes.mp3", dir.path());
    ASSERT_FALSE(tag.RemoveFromFile(only));
    // Removing the only record leaves an empty file.
    EXPECT_TRUE(ReadBytes(only).empty());
    // Saving to a file shorter than a tag appends one.
    const auto empty = CopyFixture("empty.mp3", dir.path());
    ASSERT_FALSE(tag.SaveToFile(empty));
    // A file shorter than a record cannot hold a tag, so a new one is appended.
    EXPECT_EQ(ReadBytes(empty).size(), 128u);
}

// The state a write hands the journal is the file as it stands, without the journal reading it:
// in place, appended, cut off, on files shorter than a tag and on one that becomes empty.
TEST(ID3v1Tag, TheStateHandedOverAfterAWriteIsTheFileAsItStands)
{
    // Each case runs on the fixture and on a 10-byte file. Folder and name are cleared from the
    // state read back, so only the remaining fields are compared.
    struct Case {
        const char* fixture;
        bool remove;
    };
    const Case cases[] = {
        {"l3-mpeg1-44k-128k-jstereo.mp3", false}, // appended
        {"tag-v10-comment30-id3tool.mp3", false}, // in place
        {"tag-v10-comment30-id3tool.mp3", true},  // cut off
        {"l3-mpeg1-44k-128k-jstereo.mp3", true},  // no tag: left as it was
        {"tag-only-128-bytes.mp3", true},         // becomes empty
        {"empty.mp3", false},                     // a tag is all the file holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.remove ? " remove" : " save"));
        TempDir dir;
        const auto path = CopyFixture(c.fixture, dir.path());
        // A short file without a tag: its tail is shorter than a record and must be read back.
        WriteBytes(dir / "short.mp3", Bytes(10, 'x'));
        TID3v1Tag tag;
        tag.SetText(tfTitle, "Handed over");
        for (const auto& file : {path, dir / "short.mp3"}) {
            std::optional<JournalFileState> after;
            // The optional receives the file state after the write; if it stayed unset, the next
            // assertion would fail.
            ASSERT_FALSE(c.remove ? tag.RemoveFromFile(file, &after) : tag.SaveToFile(file, &after));
            ASSERT_TRUE(after.has_value());
            JournalFileState read;
            // ReadJournalFileState reads the file afresh, giving the reference that the
            // handed-over state must equal.
            ASSERT_FALSE(ReadJournalFileState(file, std::nullopt, read));
            read.folder.clear();
            read.name.clear();
            EXPECT_EQ(*after, read);
        }
    }
}

// Fields are compared as stored bytes, so the Cp1250 title and artist are written as raw
// single-byte escapes rather than UTF-8.
TEST(ID3v1Tag, FixturesFromOtherTaggers)
{
    struct Case {
        const char* file;
        const char* title;
        const char* artist;
        const char* year;
        int track; // 0: plain layout
        int genre;
        const char* genreName;
    };
    const Case cases[] = {
        {"tag-v11-id3tool.mp3", "Title with exactly 30 chars...", "Artist of the fixture", "2001", 7, 17,
         "Rock"},
        {"tag-v10-comment30-id3tool.mp3", "Version 1.0 tag", "No track number", "1999", 0, 0, "Blues"},
        {"tag-genre147-id3v2.mp3", "Genre 147", "Written by id3v2", "2003", 12, 147, "Synthpop"},
        {"tag-leading-space-lame.mp3", " Leading space", "Space padded fields", "2002", 0, 255, ""},
        {"tag-cp1250-id3tool.mp3", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2",
         "Anton\xEDn Dvo\xF8\xE1k", "1893", 3, 32, "Classical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TID3v1Tag tag;
        ASSERT_FALSE(tag.LoadFromFile(DataDir() / c.file));
        EXPECT_TRUE(tag.HasTag);
        EXPECT_EQ(tag.Title, c.title);
        EXPECT_EQ(tag.Artist, c.artist);
        EXPECT_EQ(tag.Year, c.year);
        // A track of 0 in a case means the plain layout, where NoTrack is set and Track reads 0.
        EXPECT_EQ(tag.NoTrack, c.track == 0);
        EXPECT_EQ(tag.Track, c.track);
        EXPECT_EQ(tag.Genre, c.genre);
        // Loading takes GenreName from the genre list; 255 has no name there.
        EXPECT_EQ(tag.GenreName, c.genreName);
    }
}

// Each failure, whether a missing file or a folder given as the file, is reported as a non-empty
// error.
TEST(ID3v1Tag, ErrorsNameNoSuccess)
{
    TempDir dir;
    TID3v1Tag tag;
    EXPECT_TRUE(tag.LoadFromFile(dir / "missing.mp3"));
    EXPECT_TRUE(tag.SaveToFile(dir / "missing.mp3"));
    EXPECT_TRUE(tag.RemoveFromFile(dir / "missing.mp3"));
    EXPECT_TRUE(tag.SaveToFile(dir.path())); // a folder is no file
}

// ResetWorkingTag empties every text field, sets NoGenre and clears the track.
TEST(ID3Tags, ResetWorkingTagEmptiesEveryField)
{
    TID3v1Tag tag;
    tag.Title = "x", tag.Artist = "x", tag.Album = "x", tag.Year = "1", tag.Comment = "x";
    tag.Track = 9, tag.NoTrack = false, tag.Genre = 3;
    ResetWorkingTag(tag);
    EXPECT_EQ(tag.Title + tag.Artist + tag.Album + tag.Year + tag.Comment, "");
    EXPECT_EQ(tag.Genre, NoGenre);
    EXPECT_TRUE(tag.NoTrack);
    EXPECT_EQ(tag.Track, 0);
}

// StoreInStream either appends a record or rewrites the one already there, and reports a full
// device as no_space_on_device.
TEST(ID3Tags, AnAppendThatFailsAfterAnyByteLeavesTheFileAsItWas)
{
    const Bytes audio = Frames(FrameHeader(1, 9, 0), 417, 3);
    TID3v1Tag tag;
    tag.SetText(tfTitle, "Title");
    tag.SetTrack(5);
    // For each room of 0 to 127 bytes the append fails partway, and whatever was written must be
    // taken back so that the stream equals the audio again.
    for (int64_t room = 0; room < TID3v1Tag::RecordSize; ++room) {
        MemoryStream file(audio);
        file.FailWritesAfter(room);
        EXPECT_EQ(tag.StoreInStream(file), std::errc::no_space_on_device) << room;
        EXPECT_EQ(file.Data(), audio) << room;
    }
    MemoryStream file(audio);
    // Room for exactly 128 bytes lets the append succeed.
    file.FailWritesAfter(TID3v1Tag::RecordSize);
    ASSERT_FALSE(tag.StoreInStream(file));
    ASSERT_EQ(file.Data().size(), audio.size() + TID3v1Tag::RecordSize);

    // A tag already there is rewritten over its own bytes, which needs no new space.
    MemoryStream tagged(file.Data());
    // With no room at all the rewrite still succeeds, because the file does not grow.
    tagged.FailWritesAfter(0);
    tag.SetText(tfTitle, "Other");
    EXPECT_FALSE(tag.StoreInStream(tagged));
    TID3v1Tag back;
    // The last 128 bytes are the record, and the track 5 set earlier survives the title change.
    back.Load(std::span<const uint8_t>(tagged.Data()).last(TID3v1Tag::RecordSize));
    EXPECT_EQ(back.Title, "Other");
    EXPECT_EQ(back.Track, 5);
    EXPECT_EQ(tagged.Data().size(), audio.size() + TID3v1Tag::RecordSize);
}
