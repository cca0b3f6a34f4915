/*
 * Tests the tag set and tag remove commands on copies of two fixtures: one with an ID3v1.1 tag
 * that keeps a track number, and one with no tag. Each test copies the fixtures into a temporary
 * folder and runs the CLI in process or as the binary. It then reads the files back with ReadTag
 * or as raw bytes. The checks cover which fields are written or kept, the accepted genre and track
 * forms, usage errors that write nothing, how write-protected and missing files are counted, and
 * how texts that do not fit a field are reported, cut or refused under --strict.
 */
#include "cli/CliRunner.h"

#include "formats/ID3Tags.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvan::test;
using korvan::TID3v1Tag;

namespace {

constexpr const char* kV11 = "tag-v11-id3tool.mp3"; // track 7, genre Rock (17)
constexpr const char* kNoTag = "l3-mpeg1-44k-128k-jstereo.mp3";

// Returns the permission bits (st_mode masked with 07777) so a test can see that write protection
// was restored; a failed stat is an expectation failure and yields the bits of a zeroed struct.
uint32_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Appends b to a copy of a, building argument lists from pieces.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(TagSetCommand, WritesTheGivenFieldsAndKeepsTheOthers)
{
    TempDir dir;
    const fs::path tagged = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path untagged = CopyFixture(kNoTag, dir.path(), "b.mp3");
    const auto untaggedSize = fs::file_size(untagged);
    // --track - clears the track number, as NoTrack shows below, and the title is stored as
    // Windows-1250 bytes.
    const CliResult r =
        RunCliInProcess({"tag", "set", "--title", "Příliš žluťoučký kůň", "--year", "1893", "--genre",
                         "classical", "--track", "-", tagged.string(), untagged.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const TID3v1Tag a = ReadTag(tagged);
    EXPECT_EQ(a.Title, "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"); // Windows-1250 bytes
    EXPECT_EQ(a.Year, "1893");
    // The genre name classical resolves to number 32.
    EXPECT_EQ(a.Genre, 32);
    EXPECT_TRUE(a.NoTrack);
    // Fields not named on the command line keep the fixture's values.
    EXPECT_EQ(a.Artist, "Artist of the fixture");
    EXPECT_EQ(a.Comment, "ID3v1.1 written by id3tool");

    // The untagged file gets a new 128-byte tag appended, holding only the given fields, so
    // artist, album and comment stay empty.
    const TID3v1Tag b = ReadTag(untagged);
    EXPECT_TRUE(b.HasTag);
    EXPECT_EQ(b.Title, a.Title);
    EXPECT_EQ(b.Artist + b.Album + b.Comment, "");
    EXPECT_EQ(fs::file_size(untagged), untaggedSize + 128);
}

TEST(TagSetCommand, GenreAndTrackForms)
{
    struct Case {
        std::vector<std::string> args;
        int genre, track; // track 0: no track number
    };
    // Genre takes a number, a name, the form Contemporary Ch? (giving 140), or an empty text
    // meaning 255. Track takes up to 255, and an empty text or 0 both mean no track number. A
    // field that is not given keeps the fixture's genre 17 and track 7.
    const std::vector<Case> cases = {
        {{"--genre", "147"}, 147, 7},
        {{"--genre", "Synthpop"}, 147, 7},
        {{"--genre", "Contemporary Ch?"}, 140, 7},
        {{"--genre", ""}, 255, 7},
        {{"--genre", "255", "--track", "12"}, 255, 12},
        {{"--track", "255"}, 17, 255},
        {{"--track", ""}, 17, 0},
        {{"--track", "0"}, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        TempDir dir;
        const fs::path file = CopyFixture(kV11, dir.path());
        const CliResult r = RunCliInProcess(Concat(Concat({"tag", "set"}, c.args), {file.string()}));
        ASSERT_EQ(r.code, 0) << r.err;
        const TID3v1Tag tag = ReadTag(file);
        EXPECT_EQ(tag.Genre, c.genre);
        // NoTrack maps to 0 so that it compares with the cases' 0.
        EXPECT_EQ(tag.NoTrack ? 0 : tag.Track, c.track);
    }
}

TEST(TagSetCommand, UsageErrorsWriteNothing)
{
    // Refused: an unknown genre name, genre 256, a year with a letter or a leading space, a track
    // that is not a number, 256 or -1, and no field at all.
    const std::vector<std::vector<std::string>> cases = {
        {"--genre", "Nonsense"}, {"--genre", "256"}, {"--year", "20a1"}, {"--year", " 2001"},
        {"--track", "x"},        {"--track", "256"}, {"--track", "-1"},  {},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no field" : args[0] + " " + args[1]);
        TempDir dir;
        const fs::path file = CopyFixture(kNoTag, dir.path());
        const Bytes before = ReadBytes(file);
        // A bad option beside a good one still writes nothing; no field at all is an error too.
        const std::vector<std::string> fields = args.empty() ? args : Concat({"--title", "T"}, args);
        const CliResult r = RunCliInProcess(Concat(Concat({"tag", "set"}, fields), {file.string()}));
        // Each case exits with 2 and a message, and the file bytes equal those read before the
        // run.
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_EQ(ReadBytes(file), before);
    }
    // A field with no file, and remove with no file, are usage errors too.
    EXPECT_EQ(RunCliInProcess({"tag", "set", "--title", "T"}).code, 2);
    EXPECT_EQ(RunCliInProcess({"tag", "remove"}).code, 2);
}

TEST(TagSetCommand, WriteProtectedFilesAreCountedAndLeftProtected)
{
    TempDir dir;
    std::vector<fs::path> files;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
        files.push_back(CopyFixture(kV11, dir.path(), name));
        // Mode 0444 makes each copy read-only for everyone.
        fs::permissions(files.back(), fs::perms(0444));
    }
    const Bytes before = ReadBytes(files[0]);
    const std::vector<std::string> args{
        "tag", "set", "--album", "Nové album", files[0].string(), files[1].string(), files[2].string()};

    // Without --make-writable, each file is named as write-protected, the summary counts all
    // three, the run exits with 1 and the first file is unchanged.
    CliResult r = RunCliInProcess(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(files[1].string() + ": "), std::string::npos);
    EXPECT_NE(r.err.find("korvan2-cli: tag set: " + files[1].string() + ": write-protected\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("korvan2-cli: tag set: 3 files not written\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(files[0]), before);

    // With --make-writable the album is written, and each file is back at mode 0444 afterwards.
    r = RunCliInProcess(Concat(args, {"--make-writable"}));
    ASSERT_EQ(r.code, 0) << r.err;
    for (const fs::path& file : files) {
        EXPECT_EQ(ReadTag(file).Album, "Nov\xE9 album");
        EXPECT_EQ(ModeOf(file), 0444u);
    }
}

TEST(TagRemoveCommand, BinaryRemovesTagsAndCountsWhatItCannotWrite)
{
    TempDir dir;
    const fs::path tagged = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path untagged = CopyFixture(kNoTag, dir.path(), "b.mp3");
    const Bytes taggedBytes = ReadBytes(tagged), untaggedBytes = ReadBytes(untagged);
    const fs::path missing = dir / "gone.mp3";

    // Removal cuts the 128-byte tag off the end of a.mp3, leaves b.mp3 alone since it has no tag,
    // and fails on the missing file, so the run exits with 1.
    const CliResult r = RunCliBinary({"tag", "remove", tagged.string(), untagged.string(), missing.string()},
                                     (dir / "stderr.txt").string());
    EXPECT_EQ(r.code, 1);
    // A missing file is named as missing, not counted as a write-protected one.
    EXPECT_NE(r.err.find("korvan2-cli: tag remove: " + missing.string() + ": No such file or directory\n"),
              std::string::npos)
        << r.err;
    // The error output must not contain this word anywhere.
    EXPECT_EQ(r.err.find("chráněn"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(tagged), Bytes(taggedBytes.begin(), taggedBytes.end() - 128));
    EXPECT_EQ(ReadBytes(untagged), untaggedBytes);
    // The run does not create the missing file.
    EXPECT_FALSE(fs::exists(missing));

    // A second removal on the stripped file still succeeds and cuts nothing more.
    EXPECT_EQ(RunCliInProcess({"tag", "remove", tagged.string()}).code, 0);
    EXPECT_EQ(fs::file_size(tagged), taggedBytes.size() - 128);
}

// A text the field cannot hold is written as it fits and said per file; --strict writes nothing.
// The comment is 28 wide only in a file that keeps a track number, so one run may cut it in one
// file and not in the other.
TEST(TagSetCommand, TextsThatDoNotFitAreSaidAndStrictWritesNothing)
{
    // Thirty characters: two more than the 28 a comment gets beside a track number.
    const std::string thirty = "123456789012345678901234567890";
    // For each option there are two expected stderr lines, one per file. A five-digit year is cut
    // in both files. Thirty comment characters are cut only in a.mp3, which keeps track 7, while
    // b.mp3 gets a new tag without a track, unless --track - removes it from both. Letters outside
    // Windows-1250 become ? and are listed, and the last title converts fully.
    const struct {
        std::vector<std::string> options;
        std::string trackedLine; // stderr for the file with a track number ("" for none)
        std::string plainLine;   // stderr for the file without a tag
    } cases[] = {
        {{"--year", "19945"},
         "year: cut to 4 characters, \"5\" left out",
         "year: cut to 4 characters, \"5\" left out"},
        {{"--comment", thirty}, "comment: cut to 28 characters, \"90\" left out", ""},
        {{"--comment", thirty, "--track", "-"}, "", ""},
        {{"--artist", "Ryūōchi 坂本"},
         "artist: no Windows-1250 letter for \"ūō坂本\", written as \"?\"",
         "artist: no Windows-1250 letter for \"ūō坂本\", written as \"?\""},
        {{"--title", "Příliš žluťoučký kůň"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        TempDir dir;
        const fs::path tracked = CopyFixture(kV11, dir.path(), "a.mp3");
        const fs::path plain = CopyFixture(kNoTag, dir.path(), "b.mp3");
        const Bytes trackedBytes = ReadBytes(tracked), plainBytes = ReadBytes(plain);
        const std::vector<std::string> args =
            Concat(Concat({"tag", "set"}, c.options), {tracked.string(), plain.string()});
        // Lines are collected in file order; an empty result means the text fits in both files.
        std::string expected;
        if (!c.trackedLine.empty())
            expected += "korvan2-cli: tag set: " + tracked.string() + ": " + c.trackedLine + "\n";
        if (!c.plainLine.empty())
            expected += "korvan2-cli: tag set: " + plain.string() + ": " + c.plainLine + "\n";

        // Under --strict any such line makes the run write nothing, print the lines plus a closing
        // line, and exit with 1; with none it writes normally and exits with 0.
        const CliResult strict = RunCliInProcess(Concat(args, {"--strict"}));
        EXPECT_EQ(strict.code, expected.empty() ? 0 : 1);
        if (!expected.empty()) {
            EXPECT_EQ(strict.err,
                      expected +
                          "korvan2-cli: tag set: --strict: a text does not fit; nothing was written\n");
            EXPECT_EQ(ReadBytes(tracked), trackedBytes);
            EXPECT_EQ(ReadBytes(plain), plainBytes);
        }
        // Without --strict the same lines are printed, the texts are written as cut or replaced,
        // and the run exits with 0.
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, expected);
    }
    TempDir dir;
    const fs::path file = CopyFixture(kV11, dir.path(), "a.mp3");
    // Two problems in one run: the year keeps its first four characters and the one unconvertible
    // letter becomes a single ?.
    ASSERT_EQ(RunCliInProcess({"tag", "set", "--year", "19945", "--artist", "X 坂", file.string()}).code, 0);
    EXPECT_EQ(ReadTag(file).Year, "1994");
    EXPECT_EQ(ReadTag(file).Artist, "X ?");
}

// --json gives every file a row: whether it was written, and which fields lost text (cut) or
// letters (replaced); a name that is not UTF-8 keeps its bytes, and --strict writes none.
TEST(TagSetCommand, JsonRowsNameTheFieldsThatDoNotFit)
{
    TempDir dir;
    const fs::path tracked = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path odd = CopyFixture(kNoTag, dir.path(), "b\xE9.mp3");
    const fs::path locked = CopyFixture(kV11, dir.path(), "c.mp3");
    fs::permissions(locked, fs::perms(0444));
    // c.mp3 is read-only, so the plain run exits with 1 although two files are written; the
    // 29-character comment fits in b.mp3 but is cut in a.mp3, which has a track number.
    const std::vector<std::string> args{"tag",
                                        "set",
                                        "--json",
                                        "--artist",
                                        "X 坂",
                                        "--comment",
                                        std::string(29, 'c'),
                                        tracked.string(),
                                        odd.string(),
                                        locked.string()};
    const auto rows = [](const std::string& out) {
        std::vector<nlohmann::json> parsed;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    };
    // Expected cut and replaced lists: one field name in an array, or an empty array.
    const nlohmann::json artist = {"artist"}, none = nlohmann::json::array(), comment = {"comment"};

    const Bytes before = ReadBytes(tracked);
    // Under --strict a.mp3 is unchanged and every row, the locked file included, says not_written.
    const CliResult strict = RunCliInProcess(Concat(args, {"--strict"}));
    EXPECT_EQ(strict.code, 1);
    EXPECT_EQ(ReadBytes(tracked), before);
    for (const nlohmann::json& row : rows(strict.out))
        EXPECT_EQ(row["result"], "not_written");

    const CliResult r = RunCliInProcess(args);
    EXPECT_EQ(r.code, 1) << r.err; // the locked file
    const std::vector<nlohmann::json> written = rows(r.out);
    ASSERT_EQ(written.size(), 3u) << r.out;
    EXPECT_EQ(written[0]["path"], tracked.string());
    EXPECT_EQ(written[0]["result"], "written");
    EXPECT_EQ(written[0]["cut"], comment); // 28 wide beside a track number
    EXPECT_EQ(written[0]["replaced"], artist);
    // The file whose name is not UTF-8 gets a path_bytes key and nothing cut, as its new tag has
    // no track number.
    EXPECT_TRUE(written[1].contains("path_bytes"));
    EXPECT_EQ(written[1]["result"], "written");
    EXPECT_EQ(written[1]["cut"], none);
    // The locked file still gets a row, naming write_protected as its problem.
    EXPECT_EQ(written[2]["result"], "not_written");
    EXPECT_EQ(written[2]["problem"], "write_protected");
    EXPECT_EQ(ReadTag(tracked).Artist, "X ?");
}
