/*
 * Tests the crc and compare commands, mostly in process through RunCliInProcess and once as the
 * built binary through RunCliBinary, checking the exit code, stdout and stderr of each run. Every
 * test copies its fixtures into a fresh TempDir, and a path in that folder that is never created
 * serves as the missing file. crc is checked for its text rows, its JSON lines and going on past a
 * failure. compare is checked for its two methods, the tag option, the exit code that separates
 * unreadable files from differing ones, and usage errors.
 */
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUnreadable;
using korvan::cli::kExitUsage;

// crc writes one row per file in argument order: eight uppercase hex digits, two spaces, then the
// path as given.
TEST(CrcCommand, OneLinePerFileAndFailuresAtTheEnd)
{
    TempDir dir;
    const std::string empty = CopyFixture("empty.mp3", dir.path()).string();
    const std::string tagOnly = CopyFixture("tag-only-128-bytes.mp3", dir.path()).string();
    const std::string missing = (dir / "missing.mp3").string();

    const CliResult ok = RunCliInProcess({"crc", tagOnly, empty});
    EXPECT_EQ(ok.code, kExitOk);
    EXPECT_EQ(ok.out, "6DECFF3A  " + tagOnly + "\n00000000  " + empty + "\n");
    EXPECT_EQ(ok.err, "");

    // The files after a failure are still checked.
    const CliResult failed = RunCliInProcess({"crc", missing, tagOnly});
    // A missing file leaves no row on stdout and makes the run kExitFailed, but the readable file
    // after it is still printed. Its error on stderr names the path.
    EXPECT_EQ(failed.code, kExitFailed);
    EXPECT_EQ(failed.out, "6DECFF3A  " + tagOnly + "\n");
    EXPECT_NE(failed.err.find(missing), std::string::npos);

    // With --json each file gives one JSON object per line, in argument order. A failed file gets
    // an "error" key in place of "crc32", so the lines can be split at the first newline and
    // parsed one by one.
    const CliResult json = RunCliInProcess({"crc", "--json", tagOnly, missing});
    EXPECT_EQ(json.code, kExitFailed);
    const auto newline = json.out.find('\n');
    const auto first = nlohmann::json::parse(json.out.substr(0, newline));
    const auto second = nlohmann::json::parse(json.out.substr(newline + 1));
    EXPECT_EQ(first["path"], tagOnly);
    EXPECT_EQ(first["crc32"], "6DECFF3A");
    EXPECT_EQ(second["path"], missing);
    EXPECT_TRUE(second.contains("error"));

    // Giving no file at all is a usage error, not a failure.
    EXPECT_EQ(RunCliInProcess({"crc"}).code, kExitUsage);
}

TEST(CompareCommand, MessagesAndExitCodes)
{
    TempDir dir;
    const std::string a = CopyFixture("tag-v11-id3tool.mp3", dir.path()).string();
    const std::string copy = CopyFixture("tag-v11-id3tool-copy.mp3", dir.path()).string();
    const std::string otherTag = CopyFixture("tag-genre147-id3v2.mp3", dir.path()).string();
    const std::string missing = (dir / "missing.mp3").string();

    // A file that cannot be read is named with the system's reason; the outcome line does not
    // blame the other file's checksum.
    const std::string unreadable = "korvan2-cli: compare: " + missing + ": No such file or directory\n";
    const std::string notCompared = "The files were not compared: a file could not be read.\n";
    // Each row holds the arguments after "compare", then the expected exit code, stdout and
    // stderr. Unreadable input gives kExitUnreadable, which is kept apart from kExitFailed for
    // files that differ.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {{a, copy}, kExitOk, "The files have the same CRC-32.\n", ""},
        {{a, otherTag}, kExitFailed, "The files have different CRC-32s.\n", ""},
        {{a, missing}, kExitUnreadable, notCompared, unreadable},
        {{"--content", a, copy}, kExitOk, "The files are identical.\n", ""},
        {{"--content", a, otherTag}, kExitFailed, "The files differ.\n", ""},
        {{"--content", "--skip-tag", a, otherTag}, kExitOk, "The files are identical.\n", ""},
        {{"--content", missing, a}, kExitUnreadable, notCompared, unreadable},
    };
    // Streaming c.out with a failed code check names the row that went wrong.
    for (const auto& c : cases) {
        std::vector<std::string> args{"compare"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, c.code) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }

    // In JSON mode compare writes one object holding the outcome key, the skip_tag flag and the
    // same message as text mode without its newline. These two files differ by bytes, yet with
    // --skip-tag the outcome is identical.
    const CliResult json = RunCliInProcess({"compare", "--json", "--content", "--skip-tag", a, otherTag});
    EXPECT_EQ(json.code, kExitOk);
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["outcome"], "contents_identical");
    EXPECT_EQ(j["skip_tag"], true);
    EXPECT_EQ(j["message"], "The files are identical.");

    // The tag option means nothing without the content method; one file or three are no pair.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compare", "--skip-tag", a, copy}, std::vector<std::string>{"compare", a},
          std::vector<std::string>{"compare", a, copy, otherTag}})
        EXPECT_EQ(RunCliInProcess(args).code, kExitUsage) << args.size();
}

// Runs the real binary through the shell, so the non-ASCII file name travels through argv and back
// through stdout as raw UTF-8 bytes. stderr is written to errFile and read back from it.
TEST(ChecksumCommands, BuiltBinaryPrintsUtf8AndExitCodes)
{
    TempDir dir;
    const std::string a = CopyFixture("tag-v11-id3tool.mp3", dir.path(), "píseň.mp3").string();
    const std::string b = CopyFixture("tag-genre147-id3v2.mp3", dir.path()).string();
    const std::string errFile = (dir / "stderr.txt").string();

    const CliResult crc = RunCliBinary({"crc", a}, errFile);
    EXPECT_EQ(crc.code, kExitOk);
    EXPECT_EQ(crc.out, "2D7D97B5  " + a + "\n");

    const CliResult compare = RunCliBinary({"compare", "--content", a, b}, errFile);
    EXPECT_EQ(compare.code, kExitFailed);
    EXPECT_EQ(compare.out, "The files differ.\n");
    EXPECT_EQ(compare.err, "");
}
