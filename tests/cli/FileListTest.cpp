// How commands taking FILE... get their files: arguments, --files-from lists, folders with -r.
#include "cli/CliRunner.h"

#include "formats/ID3Tags.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;

namespace {

// All the tree's copies use this fixture, so every MP3 they hold has the same contents.
constexpr const char* kV11 = "tag-v11-id3tool.mp3";

// a lies at the top, b in sub and c in sub/deeper. notes.txt checks that folder walks take only
// MP3 files.
struct Tree {
    TempDir dir;
    fs::path a, b, deep;
    Tree()
    {
        a = CopyFixture(kV11, dir.path(), "a.mp3");
        fs::create_directories(dir / "sub" / "deeper");
        b = CopyFixture(kV11, dir / "sub", "b.mp3");
        deep = CopyFixture(kV11, dir / "sub" / "deeper", "c.mp3");
        WriteText(dir / "sub" / "notes.txt", "not music");
    }
};

// Each record is an 8-digit checksum, two spaces and a path, ended by `end`. For "XXXXXXXX
// /t/a.mp3\n", stop is 18, so substr(10, 8) gives "/t/a.mp3". Text after the last `end` is
// ignored, and sorting makes the comparison independent of walk order.
std::vector<std::string> PathsOf(const std::string& crcOutput, char end)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (std::size_t stop = crcOutput.find(end); stop != std::string::npos;
         stop = crcOutput.find(end, start)) {
        paths.push_back(crcOutput.substr(start + 10, stop - start - 10)); // after "XXXXXXXX  "
        start = stop + 1;
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST(FileList, ArgumentsListsAndFoldersGiveTheSameFiles)
{
    Tree t;
    const std::string a = t.a.string(), b = t.b.string(), c = t.deep.string();
    // The blank line at the end of the list must not become an empty path.
    WriteText(t.dir / "lines.txt", a + "\n" + b + "\n\n");
    WriteText(t.dir / "nul.txt", a + std::string(1, '\0') + b + std::string(1, '\0'));
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> paths;
    } cases[] = {
        {{a, b}, {a, b}},
        {{"--files-from", (t.dir / "lines.txt").string()}, {a, b}},
        {{"--files-from", (t.dir / "nul.txt").string()}, {a, b}},
        {{"--files-from", (t.dir / "lines.txt").string(), c}, {a, b, c}},
        {{"-r", (t.dir / "sub").string()}, {b, c}}, // *.mp3 of the tree; notes.txt is no MP3
        {{"--recursive", t.dir.path().string()}, {a, b, c}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args.back());
        std::vector<std::string> args{"crc"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CliResult lines = RunCliInProcess(args);
        EXPECT_EQ(lines.code, kExitOk) << lines.err;
        std::vector<std::string> expected = row.paths;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(PathsOf(lines.out, '\n'), expected);
        // -0 ends each record with NUL instead of a newline and must give the same set.
        args.push_back("-0");
        EXPECT_EQ(PathsOf(RunCliInProcess(args).out, '\0'), expected);
    }

    // Without -r a folder is refused as before; without any file, or with a list that cannot be
    // read, it is a usage error.
    const CliResult folder = RunCliInProcess({"crc", (t.dir / "sub").string()});
    // Without -r a folder reaches the command as a file and fails with the system's reason, so
    // this is kExitFailed, not a usage error.
    EXPECT_EQ(folder.code, kExitFailed);
    EXPECT_NE(folder.err.find("Is a directory"), std::string::npos);
    EXPECT_EQ(RunCliInProcess({"crc"}).code, kExitUsage);
    // A list that cannot be read is a usage error, and its message names the option and the list's
    // path.
    const CliResult noList = RunCliInProcess({"crc", "--files-from", (t.dir / "none.txt").string()});
    EXPECT_EQ(noList.code, kExitUsage);
    EXPECT_EQ(noList.err, "korvan2-cli: crc: --files-from: " + (t.dir / "none.txt").string() +
                              ": No such file or directory\n");
}

// The write commands take folders too: every MP3 file of the tree gets the tag, and a file named
// on standard input as well.
TEST(FileList, WriteCommandsWalkFoldersAndReadStandardInput)
{
    Tree t;
    // -r on sub writes only b and c. a, outside sub, keeps its old album.
    const CliResult r = RunCliInProcess({"tag", "set", "--album", "Tree", "-r", (t.dir / "sub").string()});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(ReadTag(t.b).Album, "Tree");
    EXPECT_EQ(ReadTag(t.deep).Album, "Tree");
    EXPECT_NE(ReadTag(t.a).Album, "Tree");

    const std::string errFile = (t.dir / "err.txt").string();
    // "-" reads the list from standard input. RunCliBinary writes input to a file beside errFile
    // and redirects it in, and rfind(..., 0) == 0 checks that the output starts with a's path
    // line.
    const CliResult piped = RunCliBinary({"info", "--files-from", "-"}, errFile, t.a.string() + "\n");
    EXPECT_EQ(piped.code, kExitOk) << piped.err;
    EXPECT_EQ(piped.out.rfind(t.a.string() + "\n", 0), 0u) << piped.out;
}

// -q leaves stderr to failures, -v names every file a tag command wrote; both go before or after
// the command's name.
TEST(Verbosity, QuietAndVerboseLines)
{
    Tree t;
    const std::string folder = (t.dir / "sub" / "deeper").string();
    // deeper holds a single file, so dupes only prints its note on stderr, which -q then silences
    // whether it comes before or after the command name.
    EXPECT_EQ(RunCliInProcess({"dupes", folder}).err, "korvan2-cli: dupes: no duplicate files found\n");
    for (const auto& args : {std::vector<std::string>{"-q", "dupes", folder},
                             std::vector<std::string>{"dupes", "--quiet", folder}}) {
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, kExitOk);
        EXPECT_EQ(r.err, "");
    }
    const std::string missing = (t.dir / "gone.mp3").string();
    const CliResult verbose = RunCliInProcess({"tag", "set", "-v", "--album", "V", t.a.string(), missing});
    EXPECT_EQ(verbose.code, kExitFailed);
    // The missing file's error comes before a's "written" line. One failed file makes the whole
    // run kExitFailed.
    EXPECT_EQ(verbose.err, "korvan2-cli: tag set: " + missing + ": No such file or directory\n" +
                               "korvan2-cli: tag set: " + t.a.string() + ": written\n");
    const CliResult quiet = RunCliInProcess({"-q", "tag", "set", "--album", "V", missing});
    EXPECT_EQ(quiet.err, "korvan2-cli: tag set: " + missing + ": No such file or directory\n");
    // -q and -v together are a usage error.
    EXPECT_EQ(RunCliInProcess({"-q", "-v", "info", t.a.string()}).code, kExitUsage);
}

namespace {

// Every part must end in a NUL, so the EXPECT sees start reach the text's end. An empty text gives
// no parts.
std::vector<std::string> SplitAtNul(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t stop = text.find('\0'); stop != std::string::npos; stop = text.find('\0', start)) {
        parts.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    EXPECT_EQ(start, text.size()) << "output not ended by a NUL";
    return parts;
}

} // namespace

// -0 gives every command that prints paths the raw names ended by NUL, a line feed in a name
// included; dupes ends each group with one more NUL.
TEST(FileList, NullEndsEveryPrintedPath)
{
    TempDir d;
    const fs::path m = d / "m";
    fs::create_directory(m);
    const std::string a = CopyFixture(kV11, m, "a.mp3").string();
    // This name holds a line feed, which -0 must print raw. It copies the same fixture as a.mp3,
    // so the two are duplicates, as are odd and odd2.
    const std::string split = CopyFixture(kV11, m, "x\ny.mp3").string();
    WriteBytes(m / "odd.mp3", Bytes(3000, 5));
    WriteBytes(m / "odd2.mp3", Bytes(3000, 5));
    const std::string odd = (m / "odd.mp3").string(), odd2 = (m / "odd2.mp3").string();

    std::vector<std::string> listed = SplitAtNul(RunCliInProcess({"list", "-0", m.string()}).out);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> all{a, split, odd, odd2};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(listed, all);

    // --null is the long form of -0. The glob "x*" matches only the name holding the line feed.
    const CliResult found = RunCliInProcess({"search", m.string(), "--name", "x*", "--null"});
    EXPECT_EQ(found.code, kExitOk) << found.err;
    EXPECT_EQ(found.out, split + std::string(1, '\0'));
    // -0 cannot be combined with --json.
    EXPECT_EQ(RunCliInProcess({"list", "-0", "--json", m.string()}).code, kExitUsage);

    // Groups: the paths, then an empty part for the extra NUL.
    const std::vector<std::string> parts = SplitAtNul(RunCliInProcess({"dupes", "-0", m.string()}).out);
    // Two groups of two paths, each followed by an empty part for its extra NUL, give 2+1+2+1 = 6
    // parts. Groups and their members are sorted because their order is not fixed.
    ASSERT_EQ(parts.size(), 6u) << ::testing::PrintToString(parts);
    std::vector<std::vector<std::string>> groups{{parts[0], parts[1]}, {parts[3], parts[4]}};
    EXPECT_EQ(parts[2], "");
    EXPECT_EQ(parts[5], "");
    for (auto& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end());
    std::vector<std::vector<std::string>> expected{{a, split}, {odd, odd2}};
    std::sort(expected.front().begin(), expected.front().end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(groups, expected);

    // playlist with -0 prints one NUL-ended path, and that path must name a regular file once the
    // command has run.
    const CliResult playlist = RunCliInProcess({"playlist", "-0", "mix", m.string()});
    EXPECT_EQ(playlist.code, kExitOk) << playlist.err;
    const std::vector<std::string> written = SplitAtNul(playlist.out);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(written[0])) << written[0];
}
