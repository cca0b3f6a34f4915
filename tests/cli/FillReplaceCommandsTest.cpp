/*
 * Runs the fill and replace subcommands on small MP3 files made by MakeMp3 in a TempDir, then
 * checks the exit code, the text or JSON lines on out and err, and the bytes, names and ID3v1
 * fields left on disk. Dry runs and refused runs are checked against bytes or names read before
 * the run, so any write shows up as a difference. JsonRows turns --json output into one value per
 * line. One test drives WriteRunEnd and PutSkipProblem directly to check what is said about each
 * kind of file that was not written.
 */
#include "cli/CliRunner.h"
#include "cli/FileArguments.h"

#include "formats/ID3Tags.h"
#include "support/FailingSystem.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace korvan::test;
using korvan::TID3v1Tag;

namespace {

// Writes a few frames and then an ID3v1 record with the given title, artist and track, with the
// other fields fixed, so each test sets only the fields it checks.
void MakeMp3(const fs::path& path, std::string_view title, std::string_view artist, int track)
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, artist, "Album", "2001", "Note", track, 17));
    WriteBytes(path, bytes);
}

// Parses each line of out as one JSON value; a line that is not JSON makes parse throw and the
// test fail, and empty output gives no rows.
std::vector<nlohmann::json> JsonRows(const std::string& out)
{
    std::vector<nlohmann::json> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(nlohmann::json::parse(line));
    return rows;
}

} // namespace

TEST(FillCommand, DryRunShowsTheRowsAndChangesNothing)
{
    TempDir dir;
    const fs::path file = dir / "Band - Song.mp3";
    MakeMp3(file, "Old", "", 4);
    const Bytes before = ReadBytes(file);
    const CliResult r = RunCliInProcess(
        {"fill", "--fields", "artist,title", "--separator", " - ", "--dry-run", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The name "Band - Song", split at " - " in the order artist,title, gives artist Band and
    // title Song; album and track are not in the order, so they are shown cleared, with album
    // empty and track 0.
    EXPECT_EQ(r.out, "Band - Song.mp3 => Band - Song.mp3\n"
                     "title: Old => title: Song\n"
                     "artist:  => artist: Band\n"
                     "album: Album => album: \n"
                     "track: 4 => track: 0\n"
                     "\n");
    EXPECT_EQ(ReadBytes(file), before);

    // With --keep-existing only the empty artist takes a value from the name; title Old, album and
    // track stay, and the action is keep because the name does not change.
    const CliResult json = RunCliInProcess({"fill", "--fields", "artist,title", "--separator", " - ",
                                            "--keep-existing", "--dry-run", "--json", file.string()});
    ASSERT_EQ(json.code, 0) << json.err;
    const std::vector<nlohmann::json> rows = JsonRows(json.out);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["file"], file.string());
    EXPECT_EQ(rows[0]["action"], "keep");
    EXPECT_TRUE(rows[0]["problem"].is_null());
    EXPECT_EQ(rows[0]["tag_before"],
              (nlohmann::json{{"title", "Old"}, {"artist", ""}, {"album", "Album"}, {"track", 4}}));
    EXPECT_EQ(rows[0]["tag_after"],
              (nlohmann::json{{"title", "Old"}, {"artist", "Band"}, {"album", "Album"}, {"track", 4}}));
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(FillCommand, WritesTheTagsOnDisk)
{
    TempDir dir;
    const fs::path tagged = dir / "07 Kůň.mp3";
    MakeMp3(tagged, "Old", "Artist", 0);
    const fs::path plain = CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", dir.path(), "08 Plain.mp3");
    // The third path does not exist, so the run exits 1 and names it on err, yet both existing
    // files are still written.
    const CliResult r = RunCliBinary(
        {"fill", "--fields", "track,title", tagged.string(), plain.string(), (dir / "missing.mp3").string()},
        (dir / "err.txt").string());
    EXPECT_EQ(r.code, 1); // the missing file
    EXPECT_NE(r.err.find("missing.mp3"), std::string::npos) << r.err;
    // From "07 Kůň" the order track,title gives track 7 and the title, which is spelt here as the
    // bytes the tag holds.
    const TID3v1Tag a = ReadTag(tagged);
    EXPECT_EQ(a.Title, "K\xF9\xF2");
    EXPECT_EQ(a.Track, 7);
    EXPECT_EQ(a.Artist, ""); // not in the order: overwritten with nothing
    const TID3v1Tag b = ReadTag(plain);
    EXPECT_EQ(b.Title, "Plain");
    EXPECT_EQ(b.Track, 8);
}

TEST(FillCommand, UsageErrors)
{
    // Each list must end in usage exit 2: title named twice, a field name fill refuses, an empty
    // list, and no --fields at all; args[1] in the message tells which case failed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"fill", "--fields", "title,title", "a.mp3"},
             {"fill", "--fields", "name", "a.mp3"},
             {"fill", "--fields", "", "a.mp3"},
             {"fill", "a.mp3"},
         })
        EXPECT_EQ(RunCliInProcess(args).code, 2) << args[1];
}

TEST(ReplaceCommand, NamesByDefaultAndTheDryRunChangesNothing)
{
    TempDir dir;
    MakeMp3(dir / "My_Song.MP3", "My_Song", "A_B", 1);
    MakeMp3(dir / "Other.mp3", "Other", "", 2);
    const std::vector<std::string> before = NamesIn(dir.path());
    const std::string a = (dir / "My_Song.MP3").string(), b = (dir / "Other.mp3").string();

    // Without --tags, replace changes only names; the extension keeps its case, and Other.mp3,
    // which holds no "_", is listed as unchanged.
    const CliResult dry = RunCliInProcess({"replace", "--find", "_", "--with", " ", "--dry-run", a, b});
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, "My_Song.MP3 => My Song.MP3\nOther.mp3 => Other.mp3\n");
    EXPECT_EQ(NamesIn(dir.path()), before);

    // The real run renames, and tag_before is null in each row since only names are changed.
    const CliResult run = RunCliInProcess({"replace", "--find", "_", "--with", " ", "--json", a, b});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<nlohmann::json> rows = JsonRows(run.out);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]["old_name"], "My_Song.MP3");
    EXPECT_EQ(rows[0]["new_name"], "My Song.MP3");
    EXPECT_EQ(rows[0]["action"], "rename");
    EXPECT_TRUE(rows[0]["tag_before"].is_null());
    EXPECT_EQ(rows[1]["action"], "keep");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"My Song.MP3", "Other.mp3"}));
    EXPECT_EQ(ReadTag(dir / "My Song.MP3").Title, "My_Song"); // names only: the tag stays
}

TEST(ReplaceCommand, TagsOnlyWithAFieldList)
{
    TempDir dir;
    const fs::path file = dir / "01_x.mp3";
    MakeMp3(file, "01 Title_x", "Artist_x", 1);
    // --ignore-case lets "_X" match "_x", and with no --with the match is removed; --tags=title
    // leaves the artist and the name as they were, and --strip-track drops the leading "01 ", so
    // "01 Title_x" becomes "Title".
    const CliResult r = RunCliInProcess({"replace", "--find", "_X", "--ignore-case", "--tags=title",
                                         "--strip-track", "--json", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<nlohmann::json> rows = JsonRows(r.out);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["action"], "keep");
    EXPECT_EQ(rows[0]["tag_before"]["title"], "01 Title_x");
    EXPECT_EQ(rows[0]["tag_after"]["title"], "Title");
    EXPECT_EQ(rows[0]["tag_after"]["artist"], "Artist_x");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"01_x.mp3"});
    const TID3v1Tag tag = ReadTag(file);
    EXPECT_EQ(tag.Title, "Title");
    EXPECT_EQ(tag.Artist, "Artist_x");
}

// --tags without "=" takes no list: the files after it are files, every one of them replaced in
// all four fields.
TEST(ReplaceCommand, TagsFollowedByFilesTakesNoFileAsTheList)
{
    TempDir dir;
    const fs::path a = dir / "a.mp3", b = dir / "b.mp3";
    MakeMp3(a, "Title_x", "Artist_x", 1);
    MakeMp3(b, "Other_x", "Someone", 2);
    const CliResult r =
        RunCliInProcess({"replace", "--find", "_x", "--with", "!", "--tags", a.string(), b.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Every field holding "_x" is changed in each file: the title and artist of a and the title of
    // b.
    EXPECT_EQ(ReadTag(a).Title, "Title!");
    EXPECT_EQ(ReadTag(a).Artist, "Artist!");
    EXPECT_EQ(ReadTag(b).Title, "Other!");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

// What the end of a write run says about a file it did not write: only a write-protected file is
// called so; a file another program renamed away meanwhile,
// or one that is no regular file, gets the system's own reason, in the text line and the JSON row.
TEST(WriteRunEnd, NamesTheRealReasonAndCountsTheFilesNotWritten)
{
    TempDir dir;
    const fs::path locked = dir / "locked.mp3";
    MakeMp3(locked, "T", "A", 1);
    // Mode 0444 leaves the file write-protected, which is the only case whose JSON problem is
    // write_protected.
    fs::permissions(locked, fs::perms(0444));
    const fs::path gone = dir / "gone.mp3";
    // Each case skips one file, so every case ends with this count line and Finish returns 1;
    // counted decides only the JSON problem and whether a reason is given.
    const std::string countLine = "korvan2-cli: fill: 1 file not written\n";
    const struct {
        fs::path path;
        std::string line;
        bool counted;
    } cases[] = {
        {gone, "korvan2-cli: fill: " + gone.string() + ": No such file or directory\n", false},
        {dir.path(), "korvan2-cli: fill: " + dir.path().string() + ": Is a directory\n", false},
        {locked, "korvan2-cli: fill: " + locked.string() + ": write-protected\n", true},
        {dir / "on-ro.mp3",
         "korvan2-cli: fill: " + (dir / "on-ro.mp3").string() + ": Read-only file system\n", false},
    };
    // on-ro.mp3 exists as an ordinary writable file; only the FailingSystem fault makes its check
    // answer read-only file system.
    MakeMp3(dir / "on-ro.mp3", "T", "A", 1);
    for (const auto& c : cases) {
        std::ostringstream out, err;
        korvan::cli::CliContext ctx{out, err};
        korvan::cli::WriteRunEnd end(ctx, "fill");
        {
            // A read-only mount answers every writability check so, root included.
            std::optional<FailingSystem> readOnlyMount;
            // The fault lives in the optional until the inner block closes, so it covers Skipped
            // and PutSkipProblem and is gone before Finish.
            if (c.path.filename() == "on-ro.mp3")
                readOnlyMount.emplace(FailingSystem::Faults{
                    korvan::FaultPoint::Check, std::make_error_code(std::errc::read_only_file_system)});
            end.Skipped(c.path);
            // The JSON row of the same file says the same.
            nlohmann::ordered_json row;
            korvan::cli::PutSkipProblem(row, c.path);
            EXPECT_EQ(row["problem"], c.counted ? "write_protected" : "not_written") << c.path;
            EXPECT_EQ(row.contains("reason"), !c.counted) << c.path;
        }
        EXPECT_EQ(end.Finish(), 1);
        // err must hold the file's reason line and then the count line, and nothing else.
        EXPECT_EQ(err.str(), c.line + countLine) << c.path;
    }
}

TEST(ReplaceCommand, ARefusedRenameFailsTheRunAndReplacesNothing)
{
    TempDir dir;
    MakeMp3(dir / "a_1.mp3", "one", "", 1);
    MakeMp3(dir / "a 1.mp3", "taken", "", 2);
    // The new name "a 1.mp3" is taken, so the run exits 1 with that reason for a_1.mp3, and both
    // names and the other file's tag are left as they were.
    const CliResult r =
        RunCliInProcess({"replace", "--find", "_", "--with", " ", (dir / "a_1.mp3").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("a_1.mp3: a file of the new name exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadTag(dir / "a 1.mp3").Title, "taken");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a 1.mp3", "a_1.mp3"}));
}

TEST(ReplaceCommand, UsageErrors)
{
    // Each list must exit 2; the third asks --tags for year, which is not among the fields it
    // takes.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"replace", "a.mp3"},                                    // nothing to do
             {"replace", "--with", "x", "--squeeze-spaces", "a.mp3"}, // --with without --find
             {"replace", "--find", "x", "--tags=title,year", "a.mp3"},
         })
        EXPECT_EQ(RunCliInProcess(args).code, 2) << args[1];
}

// fill and replace hold their tag texts to the rule tag set uses: what is cut or written as "?" is
// said per file, and --strict writes nothing.
TEST(FillReplaceCommands, TextsThatDoNotFitAreSaidAndStrictWritesNothing)
{
    // Replacing the "x" of "Title_x" with these 30 characters gives 36, so the cut leaves out the
    // last six, "567890"; the 34-character title in the first case loses its last four, "1234".
    const std::string thirty = "123456789012345678901234567890";
    const struct {
        std::string name; // the file, with title "Title_x"
        std::vector<std::string> args;
        std::string note;
    } cases[] = {
        {"Band - 1234567890123456789012345678901234.mp3",
         {"fill", "--fields", "artist,title", "--separator", " - "},
         "title: cut to 30 characters, \"1234\" left out"},
        {"Band - Ryū.mp3",
         {"fill", "--fields", "artist,title", "--separator", " - "},
         "title: no Windows-1250 letter for \"ū\", written as \"?\""},
        {"a.mp3",
         {"replace", "--tags=title", "--find", "x", "--with", "坂"},
         "title: no Windows-1250 letter for \"坂\", written as \"?\""},
        {"a.mp3",
         {"replace", "--tags=title", "--find", "x", "--with", thirty},
         "title: cut to 30 characters, \"567890\" left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.note);
        TempDir dir;
        const fs::path file = dir / c.name;
        MakeMp3(file, "Title_x", "Artist", 3);
        const Bytes before = ReadBytes(file);
        std::vector<std::string> args = c.args;
        args.push_back(file.string());
        const std::string line =
            "korvan2-cli: " + c.args.front() + ": " + file.string() + ": " + c.note + "\n";

        // --strict runs first: the note is still printed, followed by the strict line, with exit 1
        // and the file unchanged.
        args.push_back("--strict");
        const CliResult strict = RunCliInProcess(args);
        EXPECT_EQ(strict.code, 1);
        EXPECT_EQ(strict.err, line + "korvan2-cli: " + c.args.front() +
                                  ": --strict: a text does not fit; nothing was written\n");
        EXPECT_EQ(ReadBytes(file), before);

        // The same arguments with --json in place of --strict write the file, exit 0, print only
        // the note on err and name the field under cut or replaced.
        args.back() = "--json";
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, line);
        EXPECT_NE(ReadBytes(file), before);
        const std::vector<nlohmann::json> rows = JsonRows(r.out);
        ASSERT_EQ(rows.size(), 1U);
        // A note containing "cut to" means a cut title and any other note means a replaced letter,
        // so exactly one of the two lists holds title.
        const bool cut = c.note.find("cut to") != std::string::npos;
        EXPECT_EQ(rows[0]["cut"], cut ? nlohmann::json{"title"} : nlohmann::json::array());
        EXPECT_EQ(rows[0]["replaced"], cut ? nlohmann::json::array() : nlohmann::json{"title"});
    }
}

// -v names every file the writing commands changed, as it is named afterwards.
TEST(FillReplaceCommands, VerboseNamesEveryWrittenFile)
{
    const struct {
        std::vector<std::string> args;
        std::string after; // the file's name after the run
    } cases[] = {
        {{"fill", "--fields", "title"}, "Song_x.mp3"},
        {{"replace", "--find", "_x", "--with", "_y"}, "Song_y.mp3"},
        {{"rename", "--fields", "artist"}, "Artist.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        TempDir dir;
        const fs::path file = dir / "Song_x.mp3";
        MakeMp3(file, "Title", "Artist", 0);
        std::vector<std::string> args{"-v"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(file.string());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{c.after});
        // The path printed is the one after the run: fill keeps Song_x.mp3, replace makes it
        // Song_y.mp3, and rename with the artist field makes it Artist.mp3.
        EXPECT_EQ(r.err, "korvan2-cli: " + c.args.front() + ": " + (dir / c.after).string() + ": written\n");
    }
}
