/*
 * Exercises the rename command end to end. Each test builds small MP3 files with tag records in a
 * temporary folder and runs the CLI, either in process or as the built binary. It then checks the
 * printed plan, the exit code, the error lines and the folder listing afterwards. A dry run must
 * leave every name untouched, and a real run renames each file inside its own folder. Refused
 * files are reported one by one, and no existing file is ever replaced.
 */
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace fs = std::filesystem;
using namespace korvan::test;

namespace {

// Writes an MP3 made of frames from one header, followed by a tag record with the given title,
// artist and track number; the remaining tag fields are the same for every file.
void MakeMp3(const fs::path& path, std::string_view title, std::string_view artist, int track)
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, artist, "Album", "2001", "", track, 17));
    WriteBytes(path, bytes);
}

} // namespace

TEST(RenameCommand, DryRunShowsThePlanAndChangesNothing)
{
    TempDir dir;
    MakeMp3(dir / "b.mp3", "Beta", "Band", 2);
    MakeMp3(dir / "a.mp3", "AC/DC", "Band", 1);
    MakeMp3(dir / "c.mp3", "Beta", "Band", 3);
    const std::vector<std::string> before = NamesIn(dir.path());

    // Arguments come as c, b, a, yet the plan prints a, b, c, so rows follow name order rather
    // than argument order, and numbers are padded to two digits.
    const CliResult text =
        RunCliInProcess({"rename", "--fields", "track,title", "--separator", " - ", "--dry-run",
                         (dir / "c.mp3").string(), (dir / "b.mp3").string(), (dir / "a.mp3").string()});
    // The exit code is 1 because the planned name for a.mp3 is refused as not valid, since its
    // title holds a slash; the dry run still prints every row.
    EXPECT_EQ(text.code, 1);
    EXPECT_EQ(text.out, "a.mp3 => 01 - AC/DC.mp3\nb.mp3 => 02 - Beta.mp3\nc.mp3 => 03 - Beta.mp3\n");
    EXPECT_NE(text.err.find("a.mp3: the new name is not valid"), std::string::npos) << text.err;
    EXPECT_EQ(NamesIn(dir.path()), before);

    // With --track tag and the fields artist,title, both b.mp3 and c.mp3 plan the name Band
    // Beta.mp3 (default separator a space), so the second row reports duplicate_target and the run
    // exits with 1.
    const CliResult json =
        RunCliInProcess({"rename", "--fields", "artist,title", "--track", "tag", "--dry-run", "--json",
                         (dir / "b.mp3").string(), (dir / "c.mp3").string()});
    EXPECT_EQ(json.code, 1);
    // JSON output is one object per line, so each line is parsed on its own.
    std::vector<nlohmann::json> rows;
    std::istringstream lines(json.out);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]["file"], (dir / "b.mp3").string());
    EXPECT_EQ(rows[0]["old_name"], "b.mp3");
    EXPECT_EQ(rows[0]["new_name"], "Band Beta.mp3");
    EXPECT_EQ(rows[0]["action"], "rename");
    EXPECT_TRUE(rows[0]["problem"].is_null());
    EXPECT_EQ(rows[1]["problem"], "duplicate_target");
    EXPECT_EQ(NamesIn(dir.path()), before);
}

TEST(RenameCommand, RealRunOnCopiesRenamesInsideEachFolder)
{
    TempDir dir;
    fs::create_directory(dir / "one");
    fs::create_directory(dir / "two");
    // Every tag has track 0, yet the new names are numbered 01 to 03, so the numbers come from
    // counting the given files.
    MakeMp3(dir / "one" / "x.MP3", "Xenon", "", 0);
    MakeMp3(dir / "two" / "a.mp3", "Argon", "", 0);
    MakeMp3(dir / "two" / "\xff.mp3", "Neon", "", 0); // not UTF-8 on disk
    // A bystander already holds 02 Neon.mp3 in folder two; the 0xFF file is planned as 03, so
    // there is no clash and the bystander's content must survive.
    WriteText(dir / "two" / "02 Neon.mp3", "bystander");

    const CliResult r = RunCliBinary({"rename", "--fields", "track,title", (dir / "one" / "x.MP3").string(),
                                      (dir / "two" / "a.mp3").string(), (dir / "two" / "\xff.mp3").string()},
                                     (dir / "err").string());
    // Byte order of the names: a.mp3, x.MP3, then the 0xFF name; numbered over all folders.
    EXPECT_EQ(r.out, "a.mp3 => 01 Argon.mp3\nx.MP3 => 02 Xenon.MP3\n\xEF\xBF\xBD.mp3 => 03 Neon.mp3\n");
    // The printed old name shows the replacement character for the 0xFF byte, while the rename on
    // disk still works from the raw name.
    EXPECT_EQ(r.code, 0) << r.err;
    // x.MP3 keeps its upper-case extension and gets 02 even though it is alone in its folder.
    EXPECT_EQ(NamesIn(dir / "one"), (std::vector<std::string>{"02 Xenon.MP3"}));
    EXPECT_EQ(NamesIn(dir / "two"), (std::vector<std::string>{"01 Argon.mp3", "02 Neon.mp3", "03 Neon.mp3"}));
    // The bystander still holds its original bytes, so no rename wrote over it.
    EXPECT_EQ(ReadBytes(dir / "two" / "02 Neon.mp3"), (Bytes{'b', 'y', 's', 't', 'a', 'n', 'd', 'e', 'r'}));
}

TEST(RenameCommand, RefusedRenamesAreCountedAndNothingIsReplaced)
{
    TempDir dir;
    // Taken.mp3 already exists, so renaming a.mp3 by its title must be refused; b.mp3 has a free
    // target, and missing.mp3 does not exist at all.
    MakeMp3(dir / "a.mp3", "Taken", "", 0);
    MakeMp3(dir / "b.mp3", "Free", "", 0);
    WriteText(dir / "Taken.mp3", "keep");
    const CliResult r = RunCliInProcess({"rename", "--fields", "title", "--json", (dir / "a.mp3").string(),
                                         (dir / "b.mp3").string(), (dir / "missing.mp3").string()});
    // One success does not hide the refusals: any refused file makes the exit code 1.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\"problem\":\"exists\""), std::string::npos) << r.out;
    // Each refusal with its own reason; neither is a write-protected file.
    EXPECT_NE(r.err.find("korvan2-cli: rename: " + (dir / "missing.mp3").string() +
                         ": No such file or directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find("korvan2-cli: rename: " + (dir / "a.mp3").string() + ": a file of the new name exists\n"),
        std::string::npos)
        << r.err;
    // The error output must not contain this word anywhere.
    EXPECT_EQ(r.err.find("chráněn"), std::string::npos) << r.err;
    // Only b.mp3 was renamed; a.mp3 kept its name and Taken.mp3 its text.
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"Free.mp3", "Taken.mp3", "a.mp3"}));
    EXPECT_EQ(ReadBytes(dir / "Taken.mp3"), (Bytes{'k', 'e', 'e', 'p'}));

    // An unknown field name, or a --track value other than the accepted ones, is a usage error
    // with exit code 2.
    EXPECT_EQ(RunCliInProcess({"rename", "--fields", "title,bogus", (dir / "a.mp3").string()}).code, 2);
    EXPECT_EQ(RunCliInProcess({"rename", "--fields", "title", "--track", "x", (dir / "a.mp3").string()}).code,
              2);
}
