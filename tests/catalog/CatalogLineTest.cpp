/*
 * Tests how a found file becomes one catalog record and how that record reaches the catalog file.
 * Covered are BuildCatalogLine with a shared TAudioInfo, the helpers for length, path and checksum
 * text, IsDuplicateCrc, AppendCatalogLine with PlaceCatalogText, CheckCatalogAppendable, and
 * CatalogAdder, which builds, skips duplicates and appends in one call. Fixture audio files are
 * copied into a TempDir and described as a FoundFile with a fixed modification time, so the packed
 * file-date field is known in advance. The append tests compare whole files, so header creation,
 * line ends inserted before new records, a kept 0x1A tail, and the restoring of old bytes after a
 * failed write are all visible.
 */
#include "catalog/CatalogLine.h"
#include "catalog/CatalogAppend.h"
#include "catalog/CatalogLoader.h"

#include "shell/RegularFile.h"
#include "shell/Stream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

using namespace korvan;
using korvan::test::CopyFixture;
using korvan::test::TempDir;
namespace fs = std::filesystem;

namespace {

// 2004-05-06 07:08:10 local time, packed: date (24 << 9 | 5 << 5 | 6), time (7 << 11 | 8 << 5 | 5).
constexpr int32_t kPackedFixtureTime = (12454 << 16) | 14597;

// tm_year counts from 1900 and tm_mon from 0. tm_isdst = -1 lets mktime decide daylight saving, so
// the local fields match kPackedFixtureTime.
std::time_t FixtureTime()
{
    std::tm t{};
    t.tm_year = 104;
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 10;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Folder and name come from the real path, the size from the copied file, and the time from
// FixtureTime.
FoundFile Found(const fs::path& path)
{
    return FoundFile{path.parent_path().string(), path.filename().string(),
                     static_cast<int64_t>(fs::file_size(path)), FixtureTime()};
}

// Also fails the test when the built line is not a valid catalog line.
CatalogFields Fields(const std::string& line)
{
    EXPECT_TRUE(IsCatalogLine(line)) << line;
    return SplitCatalogLine(line);
}

std::string F(const CatalogFields& f, CatalogField which)
{
    return std::string(f[static_cast<size_t>(which)]);
}

std::string ReadAll(const fs::path& path)
{
    const auto bytes = korvan::test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Appends write CR LF line ends, so a created catalog starts with this exact line.
const std::string kHeaderLine = std::string(kCatalogHeader) + "\r\n";

} // namespace

TEST(BuildCatalogLine, FieldsOfRealFiles)
{
    struct Case {
        const char* fixture;
        const char* quality; // prefix; "" = must be empty
        const char* length;
        const char* crc;
        std::array<const char*, 7> tag; // title, album, artist, genre, track, year, comment
    };
    const Case cases[] = {
        {"l3-mpeg1-44k-128k-jstereo.mp3", "128 kbps, 44100 Hz Joint Stereo ", "0:00:02", "-985814423", {}},
        {"l3-mpeg1-32k-64k-mono.mp3", "64 kbps, 32000 Hz Mono ", "0:00:02", "25470630", {}},
        {"vbr-xing-mpeg1-44k.mp3", " VBR, 44100 Hz ", "0:00:02", "-92931255", {}},
        {"not-audio-text.mp3", "", "", "-411230398", {}},
        {"empty.mp3", "", "", "0", {}},
        {"tag-cp1250-id3tool.mp3",
         "32 kbps, 44100 Hz Mono ",
         "0:00:01",
         "2033512708",
         {"P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2",
          "\xDAp\xECl \xEF\xE1"
          "belsk\xE9 \xF3"
          "dy",
          "Anton\xEDn Dvo\xF8\xE1k", "Classical", "3", "1893",
          "\x8A\x9D"
          "astn\xE1 \xE8"
          "e\x9Atina"}},
        {"tag-v10-comment30-id3tool.mp3",
         "32 kbps",
         "0:00:01",
         "-266871925",
         {"Version 1.0 tag", "Album", "No track number", "Blues", "", "1999",
          "Comment of exactly 30 chars..."}},
    };
    TempDir dir;
    TAudioInfo info; // one object for all files, as the window keeps it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const fs::path path = CopyFixture(c.fixture, dir.path());
        CatalogLine line;
        ASSERT_FALSE(BuildCatalogLine(Found(path), "CD 7", true, info, line));
        const CatalogFields f = Fields(line.text);
        EXPECT_EQ(F(f, CatalogField::Path), path.string());
        EXPECT_EQ(F(f, CatalogField::DiskLabel), "CD 7");
        EXPECT_EQ(F(f, CatalogField::SizeBytes), std::to_string(fs::file_size(path)));
        const std::string quality = F(f, CatalogField::Quality);
        // A quality beginning with a space may appear anywhere in the field. Any other non-empty
        // quality must be a prefix: rfind at position 0 returns 0 only for a prefix.
        if (*c.quality == '\0') {
            EXPECT_EQ(quality, "");
        } else if (c.quality[0] == ' ') {
            EXPECT_NE(quality.find(c.quality), std::string::npos) << quality;
        } else {
            EXPECT_EQ(quality.rfind(c.quality, 0), 0u) << quality;
        }
        EXPECT_EQ(F(f, CatalogField::Length), c.length);
        EXPECT_EQ(F(f, CatalogField::Crc), c.crc);
        // The Crc field is line.crc written as a signed 32-bit decimal.
        EXPECT_EQ(static_cast<int32_t>(line.crc), std::stoi(c.crc));
        EXPECT_EQ(F(f, CatalogField::FileDate), std::to_string(kPackedFixtureTime));
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(F(f, static_cast<CatalogField>(7 + i)), c.tag[i] ? c.tag[i] : "") << "tag field " << i;
        // Without a tag, the line ends with the file date and seven empty tag fields.
        if (c.tag[0] == nullptr) {
            EXPECT_TRUE(line.text.ends_with(std::to_string(kPackedFixtureTime) + ";;;;;;;"));
        }
    }
}

TEST(BuildCatalogLine, NoChecksumAndUnreadableFile)
{
    TempDir dir;
    TAudioInfo info;
    CatalogLine line;
    const fs::path path = CopyFixture("tag-v11-id3tool.mp3", dir.path());
    // Without checksums the Crc field is empty, hasCrc is false and crc is 0. A file that cannot
    // be opened makes BuildCatalogLine return an error.
    ASSERT_FALSE(BuildCatalogLine(Found(path), "x", false, info, line));
    EXPECT_EQ(F(Fields(line.text), CatalogField::Crc), "");
    EXPECT_FALSE(line.hasCrc);
    EXPECT_EQ(line.crc, 0u);

    FoundFile gone = Found(path);
    gone.name = "gone.mp3";
    EXPECT_TRUE(BuildCatalogLine(gone, "x", true, info, line));
}

// Whatever a label or tag holds, the line keeps its 14 fields.
TEST(BuildCatalogLine, SeparatorsAndLineBreaksInTextsCannotBreakTheLine)
{
    TempDir dir;
    const fs::path path = CopyFixture("tag-v11-id3tool.mp3", dir.path(), "a;b.mp3");
    auto bytes = korvan::test::ReadBytes(path);
    // The last 128 bytes are replaced by a tag record holding separators, CR, LF and 0x1A in its
    // texts.
    bytes.resize(bytes.size() - 128);
    korvan::test::Append(bytes, korvan::test::TagRecord("t;1\r2", "a\n3", "a\x1Al", "1;99", "c;c", 5, 0));
    korvan::test::WriteBytes(path, bytes);

    TAudioInfo info;
    CatalogLine line;
    // In labels, paths and tag texts, semicolons become commas and CR, LF and 0x1A become spaces,
    // so "Disk;1\r\n" becomes "Disk,1" with two trailing spaces.
    ASSERT_FALSE(BuildCatalogLine(Found(path), "Disk;1\r\n", true, info, line));
    const CatalogFields f = Fields(line.text);
    EXPECT_EQ(F(f, CatalogField::Path), (dir.path() / "a,b.mp3").string());
    EXPECT_EQ(F(f, CatalogField::DiskLabel), "Disk,1  ");
    EXPECT_EQ(F(f, CatalogField::Title), "t,1 2");
    EXPECT_EQ(F(f, CatalogField::Artist), "a 3");
    EXPECT_EQ(F(f, CatalogField::Album), "a l");
    EXPECT_EQ(F(f, CatalogField::Year), "1,99");
    EXPECT_EQ(F(f, CatalogField::Comment), "c,c");
    EXPECT_EQ(F(f, CatalogField::Track), "5");
}

TEST(CatalogTexts, LengthPathAndChecksum)
{
    // Lengths become h:mm:ss with milliseconds dropped (59999 gives 0:00:59), and hours wrap at
    // 24, so 25 hours gives 1:00:00.
    const std::pair<int64_t, const char*> lengths[] = {
        {0, "0:00:00"}, {59999, "0:00:59"}, {3723000, "1:02:03"}, {25 * 3600000LL, "1:00:00"}};
    for (const auto& [ms, text] : lengths)
        EXPECT_EQ(CatalogLengthText(ms), text) << ms;

    EXPECT_EQ(CatalogPathText({"/", "x.mp3"}), "/x.mp3");
    // UTF-8 folder and file names are converted to single-byte text. The two-byte character
    // becomes one byte, and the three-byte one, which has no single-byte form, becomes '?'.
    EXPECT_EQ(CatalogPathText({"/hudba/\xc5\x98"
                               "ada",
                               "\xe6\x97\xa5.mp3"}),
              "/hudba/\xD8"
              "ada/?.mp3");

    // The unsigned checksum is written as a signed 32-bit decimal, so the top bit gives a negative
    // number.
    EXPECT_EQ(CatalogCrcText(0xFFFFFFFFu), "-1");
    EXPECT_EQ(CatalogCrcText(0x80000000u), "-2147483648");
    EXPECT_EQ(CatalogCrcText(0x7FFFFFFFu), "2147483647");
}

TEST(IsDuplicateCrc, ComparesSignedDecimalFieldsAndIgnoresTheRest)
{
    CatalogTable table;
    for (const char* crc : {"", "abc", "-1", "0", "4294967295"})
        ASSERT_TRUE(table.AddLine(std::string("p;d;1;;") + crc + ";;0;;;;;;;"));
    EXPECT_TRUE(IsDuplicateCrc(table, 0xFFFFFFFFu));
    EXPECT_TRUE(IsDuplicateCrc(table, 0u));
    EXPECT_FALSE(IsDuplicateCrc(table, 5u));

    CatalogTable withoutZero;
    ASSERT_TRUE(withoutZero.AddLine("p;d;1;;;;0;;;;;;;"));
    // An empty Crc field is not read as zero, so it never matches a zero checksum.
    EXPECT_FALSE(IsDuplicateCrc(withoutZero, 0u)); // an empty field is no checksum
}

TEST(AppendCatalogLine, CreatesWithHeaderThenAppends)
{
    TempDir dir;
    const fs::path catalog = dir / "new.kvk";
    // A missing catalog is created with the header line before its first record; success is an
    // empty error code.
    ASSERT_FALSE(AppendCatalogLine(catalog, "one"));
    ASSERT_FALSE(AppendCatalogLine(catalog, "two"));
    EXPECT_EQ(ReadAll(catalog), kHeaderLine + "one\r\ntwo\r\n");

    // An existing empty file is no catalog yet; without the header its first record would pass for one.
    korvan::test::WriteText(dir / "empty.kvk", "");
    ASSERT_FALSE(AppendCatalogLine(dir / "empty.kvk", "one"));
    EXPECT_EQ(ReadAll(dir / "empty.kvk"), kHeaderLine + "one\r\n");

    // A missing folder is an error, and the folder is not created.
    EXPECT_TRUE(AppendCatalogLine(dir / "no-such-folder" / "x.kvk", "one"));
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST(AppendCatalogLine, NewRecordsAreReadBackWhateverTheCatalogEndsWith)
{
    // The reading rules let the last line go without its line end, and 0x1A ends the data wherever
    // it stands: a record glued onto an unterminated line, or written after 0x1A, was lost (and the
    // first spoiled the whole catalog). The records go in after a line end and before the 0x1A.
    const std::string rec = "E:\\a.mp3;CD;1;;;;0;;;;;;;";
    const struct {
        const char* what;
        std::string before, after; // after appending "n1" and "n2"
    } cases[] = {
        {"nothing", "", kHeaderLine + "n1\r\nn2\r\n"},
        {"CR LF at the end", kHeaderLine + rec + "\r\n", kHeaderLine + rec + "\r\nn1\r\nn2\r\n"},
        {"no line end", kHeaderLine + rec, kHeaderLine + rec + "\r\nn1\r\nn2\r\n"},
        {"a lone CR ends the line", kHeaderLine + rec + "\r", kHeaderLine + rec + "\rn1\r\nn2\r\n"},
        {"a lone LF is part of it", kHeaderLine + rec + "\n", kHeaderLine + rec + "\n\r\nn1\r\nn2\r\n"},
        {"0x1A at the end", kHeaderLine + rec + "\r\n\x1A", kHeaderLine + rec + "\r\nn1\r\nn2\r\n\x1A"},
        {"0x1A cuts a line, junk after it", kHeaderLine + rec + "\x1Ajunk;\r\n",
         kHeaderLine + rec + "\r\nn1\r\nn2\r\n\x1Ajunk;\r\n"},
        {"0x1A first", "\x1A" + kHeaderLine, kHeaderLine + "n1\r\nn2\r\n\x1A" + kHeaderLine},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path catalog = dir / "c.kvk";
        korvan::test::WriteText(catalog, c.before);
        ASSERT_FALSE(AppendCatalogLine(catalog, "n1"));
        ASSERT_FALSE(AppendCatalogLine(catalog, "n2"));
        EXPECT_EQ(ReadAll(catalog), c.after);
        // One record more: the same rule once the file holds the new records.
        ASSERT_FALSE(AppendCatalogLine(catalog, "n3"));
        std::string lines;
        const std::string bytes = ReadAll(catalog); // the reader keeps views into it
        CatalogLineReader reader(bytes);
        for (std::string_view line; reader.Next(line);)
            lines += std::string(line) + "|";
        EXPECT_TRUE(lines.ends_with("n1|n2|n3|")) << lines;
    }
}

TEST(AppendCatalogLine, AFailedWriteGivesTheFileBackItsBytes)
{
    TempDir dir;
    const std::string rec = "E:\\a.mp3;CD;1;;;;0;;;;;;;";
    // Covers a catalog ending without a line end, which needs a CR LF inserted, and one whose data
    // is followed by 0x1A and trailing bytes.
    for (const std::string& before : {kHeaderLine + rec, kHeaderLine + rec + "\r\n\x1Atail after the end"}) {
        const fs::path catalog = dir / "c.kvk";
        korvan::test::WriteText(catalog, before);
        std::error_code ec;
        {
            // A few bytes get through, then the disk is "full".
            const korvan::test::FileSizeLimit limit(before.size() + 3);
            ec = AppendCatalogLine(catalog, "E:\\new.mp3;CD;1;;;;0;;;;;;;");
        }
        EXPECT_EQ(ec, std::errc::file_too_large);
        // The failed append must truncate and restore the file, including any tail after 0x1A.
        EXPECT_EQ(ReadAll(catalog), before);
    }
}

TEST(PlaceCatalogText, AWriteThatFailsAfterAnyByteLeavesTheCatalogsBytes)
{
    const std::string record = "E:\\a.mp3;CD;1;;;;0;;;;;;;\r\n";
    const std::string line = "E:\\new.mp3;CD;1;;;;0;;;;;;;\r\n";
    const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    const auto text = [](const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); };
    struct Case {
        const char* name;
        std::string data; // the catalog's bytes up to its end of data
        std::string tail; // the end-of-file mark and what follows it, written back after the record
    };
    const Case cases[] = {
        {"plain end", kHeaderLine + record, ""},
        {"end-of-file mark", kHeaderLine + record, "\x1A"},
        {"bytes after the mark", kHeaderLine + record,
         "\x1A"
         "old tail bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.data + c.tail;
        const auto dataEnd = static_cast<int64_t>(c.data.size());
        // Only the record needs new space: the tail goes over its own old bytes.
        for (int64_t room = 0; room < static_cast<int64_t>(line.size()); ++room) {
            MemoryStream file(bytes(before));
            file.FailWritesAfter(room);
            EXPECT_EQ(PlaceCatalogText(file, dataEnd, line + c.tail, c.tail.size()),
                      std::errc::no_space_on_device)
                << room;
            EXPECT_EQ(text(file.Data()), before) << room;
        }
        MemoryStream file(bytes(before));
        // With exactly line.size() bytes of room the write succeeds: the data is kept, then the
        // new line, then the tail.
        file.FailWritesAfter(static_cast<int64_t>(line.size()));
        EXPECT_FALSE(PlaceCatalogText(file, dataEnd, line + c.tail, c.tail.size()));
        EXPECT_EQ(text(file.Data()), c.data + line + c.tail);
    }
}

TEST(CheckCatalogAppendable, NewEmptyAndRealCatalogsPassTheRestIsRefusedWithItsReason)
{
    TempDir dir;
    const std::string rec = "E:\\a.mp3;CD;1;;;;0;;;;;;;";
    // An existing empty file counts as appendable and gets the header on its first append.
    korvan::test::WriteText(dir / "empty.kvk", ""); // left by a run that failed before its first record
    korvan::test::WriteText(dir / "good.kvk", kHeaderLine + rec);
    // The header line is not the first line, so the file is not a catalog.
    korvan::test::WriteText(dir / "notes.kvk", "notes\r\n" + kHeaderLine);
    korvan::test::WriteText(dir / "protected.kvk", kHeaderLine);
    fs::permissions(dir / "protected.kvk", fs::perms(0444));
    fs::create_directory(dir / "folder.kvk");
    using S = CatalogAppendStatus;
    const struct {
        fs::path path;
        CatalogAppendStatus status;
        std::error_code error;
    } cases[] = {
        {dir / "new.kvk", S::Appendable, {}},
        {dir / "empty.kvk", S::Appendable, {}},
        {dir / "good.kvk", S::Appendable, {}},
        {dir / "notes.kvk", S::NotCatalog, {}},
        {dir / "protected.kvk", S::NotWritable, std::make_error_code(std::errc::permission_denied)},
        {dir / "folder.kvk", S::Unreadable, std::make_error_code(std::errc::is_a_directory)},
        {"/dev/null", S::Unreadable, FileError::NotRegularFile},
        {dir / "no-folder" / "new.kvk", S::NotWritable,
         std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const auto& c : cases) {
        const CatalogAppendCheck check = CheckCatalogAppendable(c.path);
        EXPECT_EQ(check.status, c.status) << c.path;
        EXPECT_EQ(check.error, c.error) << c.path;
    }
    // The empty file becomes a catalog with its header.
    ASSERT_FALSE(AppendCatalogLine(dir / "empty.kvk", rec));
    EXPECT_EQ(ReadAll(dir / "empty.kvk"), kHeaderLine + rec + "\r\n");
}

TEST(CatalogAdder, SkipsFilesOfTheLoadedCatalogButNotRepeatsWithinTheRun)
{
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directory(music);
    const fs::path known = CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music, "a-known.mp3");
    const fs::path first = CopyFixture("tag-v11-id3tool.mp3", music, "b-first.mp3");
    const fs::path again = CopyFixture("tag-v11-id3tool-copy.mp3", music, "c-again.mp3");
    const fs::path empty = CopyFixture("empty.mp3", music, "d-empty.mp3");

    CatalogTable loaded;
    // The first record's checksum equals that of the known fixture. The second has an empty Crc
    // field, which matches nothing, not even the empty file's checksum of 0.
    ASSERT_TRUE(loaded.AddLine("E:\\old.mp3;CD 1;32600;;-985814423;;0;;;;;;;"));
    ASSERT_TRUE(loaded.AddLine("E:\\nocrc.mp3;CD 1;0;;;;0;;;;;;;"));

    struct Case {
        const char* what;
        bool withCrc, skipDuplicates;
        std::vector<CatalogAddOutcome> outcomes;
        std::vector<std::string> crcs; // of the written lines
    };
    using O = CatalogAddOutcome;
    // first and again have the same checksum, and both are written, because only checksums already
    // in the loaded table cause a skip.
    const Case cases[] = {
        {"defaults",
         true,
         true,
         {O::SkippedDuplicate, O::Written, O::Written, O::Written},
         {"763205557", "763205557", "0"}},
        {"keep duplicates",
         true,
         false,
         {O::Written, O::Written, O::Written, O::Written},
         {"-985814423", "763205557", "763205557", "0"}},
        {"no checksums", false, true, {O::Written, O::Written, O::Written, O::Written}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes to its own catalog, so the record checks see only that case's lines.
        const fs::path catalog = dir / (std::string(c.what) + ".kvk");
        CatalogAdder adder(loaded, catalog, {"CD 2", c.withCrc, c.skipDuplicates});
        std::vector<CatalogAddOutcome> outcomes;
        for (const fs::path& p : {known, first, again, empty}) {
            std::error_code ec;
            outcomes.push_back(adder.Add(Found(p), ec));
        }
        EXPECT_EQ(outcomes, c.outcomes);

        CatalogTable written;
        ASSERT_EQ(LoadCatalog(catalog, written).status, CatalogLoadStatus::Loaded);
        ASSERT_EQ(written.Count(), c.crcs.size());
        EXPECT_EQ(adder.Written(), c.crcs.size());
        // Every file that was not written was skipped as a duplicate, so Duplicates() is four
        // minus the number written.
        EXPECT_EQ(adder.Duplicates(), 4 - c.crcs.size());
        for (size_t i = 0; i < c.crcs.size(); ++i) {
            EXPECT_EQ(written.Field(i + 1, CatalogField::Crc), c.crcs[i]);
            EXPECT_EQ(written.Field(i + 1, CatalogField::DiskLabel), "CD 2");
        }
    }

    CatalogAdder adder(loaded, dir / "unreadable.kvk", {"CD 3", true, true});
    FoundFile gone = Found(first);
    gone.name = "gone.mp3";
    std::error_code ec;
    // An unreadable source is reported in ec, and no catalog file is created for it.
    EXPECT_EQ(adder.Add(gone, ec), CatalogAddOutcome::Unreadable);
    EXPECT_TRUE(ec);
    EXPECT_FALSE(fs::exists(dir / "unreadable.kvk"));

    CatalogAdder blocked(loaded, dir / "no-such-folder" / "x.kvk", {"CD 3", true, true});
    // A catalog in a missing folder gives WriteFailed with the error in ec.
    EXPECT_EQ(blocked.Add(Found(first), ec), CatalogAddOutcome::WriteFailed);
    EXPECT_TRUE(ec);
}

TEST(CatalogAddProgress, RoundsHalvesToEvenAndHasNoPercentageOfNothing)
{
    // handled × 100 ÷ total, rounding halves to even: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and
    // gives 38. A total of 0 gives -1.
    const std::tuple<size_t, size_t, int> cases[] = {{1, 8, 12},  {3, 8, 38}, {1, 3, 33}, {2, 3, 67},
                                                     {8, 8, 100}, {0, 5, 0},  {1, 0, -1}};
    for (const auto& [handled, total, position] : cases)
        EXPECT_EQ(CatalogAddProgress(handled, total), position) << handled << "/" << total;
}
