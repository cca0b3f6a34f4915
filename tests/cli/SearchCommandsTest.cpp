/*
 * Tests the list and search commands over one fixture tree built by Tree. The tree holds tagged
 * and untagged MP3 files, a file with no audio, a name that is not valid UTF-8, a FIFO, a text
 * file and a subfolder. Text output is tab-separated rows, one per file, while --json prints one
 * object per line, which JsonLines parses. The checks cover which files are reported and in what
 * order, how names that are not UTF-8 are shown and kept, which options are refused with code 2,
 * and how unreadable entries are named on stderr while the rest is still listed.
 */
#include "cli/CliRunner.h"

#include "shell/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

using namespace korvan::test;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const Bytes kHeader = FrameHeader(1, 9, 0, 0); // 128 kbit/s, 44100 Hz, stereo

// Builds audio-file bytes: frames from kHeader, then the tag bytes appended; the default empty tag
// yields a file without a tag.
Bytes Audio(const Bytes& tag = {})
{
    Bytes bytes = Frames(kHeader, 417, 3);
    Append(bytes, tag);
    return bytes;
}

// Splits output at newlines and parses each line as its own JSON value; a line that is not JSON
// makes parse throw, which fails the test.
std::vector<json> JsonLines(const std::string& out)
{
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// This quality text, trailing spaces included, is expected for every file with audio; x.mp3 shows
// unknown instead.
const char* const kQuality = "128 kbps, 44100 Hz, Stereo  ";
const std::string kBadName = "bad\xff.mp3";

// a.mp3 with a tag (Windows-1250 title), b.mp3 without, x.mp3 without audio, a non-UTF-8 name, a
// FIFO that must never be opened, notes.txt, and sub/c.mp3 with a tag.
class Tree {
public:
    Tree()
    {
        fs::create_directories(dir / "sub");
        // The title bytes are Windows-1250, and the listings expect them converted to UTF-8.
        WriteBytes(dir / "a.mp3", Audio(TagRecord("P\xEDse\xF2", "Artist", "", "2001", "", 4, 17)));
        WriteBytes(dir / "b.mp3", Audio());
        WriteBytes(dir / kBadName, Audio());
        WriteText(dir / "x.mp3", "no audio here");
        WriteText(dir / "notes.txt", "a.mp3");
        ::mkfifo((dir / "pipe.mp3").c_str(), 0600);
        // Genre 255 here lists as an empty genre column, while the 17 in a.mp3 lists as Rock.
        WriteBytes(dir / "sub" / "c.mp3", Audio(TagRecord("Deep", "", "", "", "", 0, 255)));
    }
    std::string Root() const { return dir.path().string(); }
    // Joins a name under the root, giving the full-path form that recursive output prints.
    std::string In(const std::string& name) const { return (dir / name).string(); }
    TempDir dir;
};

} // namespace

TEST(ListCommand, TextRowsInWalkOrder)
{
    Tree tree;
    // Without --recursive, rows carry bare names in byte order. The FIFO, notes.txt and sub do not
    // appear, and x.mp3 shows no tag and unknown quality.
    const CliResult top = RunCliInProcess({"list", tree.Root()});
    ASSERT_EQ(top.code, 0) << top.err;
    EXPECT_EQ(top.out, std::string("a.mp3\tyes\tP\xC3\xAD"
                                   "se\xC5\x88\tArtist\t\tRock\t2001\t4\t\t") +
                           kQuality + "\nb.mp3\tno\t\t\t\t\t\t\t\t" + kQuality +
                           "\nbad\xEF\xBF\xBD.mp3\tno\t\t\t\t\t\t\t\t" + kQuality +
                           "\nx.mp3\tno\t\t\t\t\t\t\t\tunknown\n");

    // With --recursive, rows carry full paths, and sub/c.mp3 is the last row, after every root
    // file.
    const CliResult deep = RunCliInProcess({"list", "--recursive", tree.Root()});
    ASSERT_EQ(deep.code, 0) << deep.err;
    EXPECT_NE(deep.out.find("\n" + tree.In("x.mp3") + "\tno\t"), std::string::npos) << deep.out;
    // Searching backwards from size()-2 skips the final newline, so the substring is exactly the
    // last row.
    EXPECT_EQ(deep.out.substr(deep.out.rfind('\n', deep.out.size() - 2) + 1),
              tree.In("sub/c.mp3") + "\tyes\tDeep\t\t\t\t\t\t\t" + kQuality + "\n");
}

TEST(ListCommand, JsonIsValidUtf8AndKeepsRawNameBytes)
{
    Tree tree;
    const CliResult r = RunCliInProcess({"list", "--recursive", "--json", tree.Root()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = JsonLines(r.out);
    // Five rows: the four root files in walk order, then sub/c.mp3.
    ASSERT_EQ(lines.size(), 5u);
    // With ordered_json, comparing dumps checks the key order as well as the values; id3v2 is null
    // and shadowed is an empty array for this file.
    EXPECT_EQ(lines[0].dump(), json({{"name", tree.In("a.mp3")},
                                     {"tag", true},
                                     {"title", "P\xC3\xAD"
                                               "se\xC5\x88"},
                                     {"artist", "Artist"},
                                     {"album", ""},
                                     {"genre", "Rock"},
                                     {"year", "2001"},
                                     {"track", "4"},
                                     {"comment", ""},
                                     {"quality", kQuality},
                                     {"id3v2", nullptr},
                                     {"shadowed", json::array()}})
                                   .dump());
    // The name carries the replacement character, while path_bytes holds the Base64 of the raw
    // path bytes; only names that are not UTF-8 get that key.
    EXPECT_EQ(lines[2]["name"], tree.In("bad\xEF\xBF\xBD.mp3"));
    EXPECT_EQ(lines[2]["path_bytes"], korvan::Base64(tree.In(kBadName)));
    EXPECT_FALSE(lines[1].contains("path_bytes"));
    EXPECT_EQ(lines[3]["quality"], "unknown");
    // c.mp3 was tagged with track 0, which appears as an empty track string.
    EXPECT_EQ(lines[4]["track"], "");
}

TEST(SearchCommand, OptionsSelectLikeTheWindow)
{
    Tree tree;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> names; // first column of each row
    };
    // With no options, search recurses and prints full paths, while --no-subdirs keeps the root
    // only, with bare names. x.mp3 never appears. --has alone keeps tagged files, and a field list
    // keeps files holding each field. --lacks keeps files missing them. --name A finds a.mp3, and
    // an empty --name matches all. --contains DEEP finds the title Deep, and only a.mp3 exceeds
    // 1252 bytes.
    const Case cases[] = {
        {{}, {tree.In("a.mp3"), tree.In("b.mp3"), tree.In("bad\xEF\xBF\xBD.mp3"), tree.In("sub/c.mp3")}},
        {{"--no-subdirs"}, {"a.mp3", "b.mp3", "bad\xEF\xBF\xBD.mp3"}},
        {{"--has", "--no-subdirs"}, {"a.mp3"}},
        {{"--has", "title"}, {tree.In("a.mp3"), tree.In("sub/c.mp3")}},
        {{"--has", "title,genre"}, {tree.In("a.mp3")}},
        {{"--lacks", "genre,track"},
         {tree.In("b.mp3"), tree.In("bad\xEF\xBF\xBD.mp3"), tree.In("sub/c.mp3")}},
        {{"--name", "A", "--no-subdirs"}, {"a.mp3"}},
        {{"--name", "", "--no-subdirs"}, {"a.mp3", "b.mp3", "bad\xEF\xBF\xBD.mp3"}},
        {{"--contains", "DEEP"}, {tree.In("sub/c.mp3")}},
        {{"--size", ">1252B", "--no-subdirs"}, {"a.mp3"}},
        {{"--size", "<1kB"}, {}},
        {{"--size", "<1KiB"}, {}},
        {{"--size", "<1gb", "--no-subdirs"}, {"a.mp3", "b.mp3", "bad\xEF\xBF\xBD.mp3"}},
        {{"--newer-than", "1d", "--no-subdirs"}, {"a.mp3", "b.mp3", "bad\xEF\xBF\xBD.mp3"}},
        {{"--between", "2000-01-01", "2000-12-31"}, {}},
    };
    // Each case is appended after the command and root, and the first column of every row is
    // compared in order.
    for (const Case& c : cases) {
        std::vector<std::string> args{"search", tree.Root()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 0) << c.args.size() << r.err;
        std::vector<std::string> names;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            names.push_back(line.substr(0, line.find('\t')));
        EXPECT_EQ(names, c.names) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(SearchCommand, BadInputIsRefused)
{
    Tree tree;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    };
    // Bad options exit with 2 and a message naming the option or the clash. --size needs a
    // comparison sign, a known unit and a value that does not overflow; 0d, an impossible date, a
    // reversed range, an unknown field, one field in both --has and --lacks, and --newer-than with
    // --between are refused. A path that is not a folder exits with 1, and stdout stays empty in
    // every case.
    const Case cases[] = {
        {{"search", tree.Root(), "--name", "sub/*.mp3"}, 2, "sub/*.mp3: Invalid filename specified"},
        {{"search", tree.Root(), "--size", "3MB"}, 2, "--size"},
        {{"search", tree.Root(), "--size", "=3XB"}, 2, "--size"},
        {{"search", tree.Root(), "--size", "=2000000000GB"}, 2, "--size"},
        {{"search", tree.Root(), "--newer-than", "0d"}, 2, "--newer-than"},
        {{"search", tree.Root(), "--between", "2024-02-30", "2024-03-01"}, 2, "--between"},
        {{"search", tree.Root(), "--between", "2024-03-02", "2024-03-01"}, 2, "first day"},
        {{"search", tree.Root(), "--has", "titel"}, 2, "--has"},
        {{"search", tree.Root(), "--has", "title", "--lacks", "title"}, 2, "both"},
        {{"search", tree.Root(), "--newer-than", "1d", "--between", "2024-03-01", "2024-03-02"},
         2,
         "exclude"},
        {{"search", tree.In("gone")}, 1, "not a folder"},
        {{"list", tree.In("a.mp3")}, 1, "not a folder"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCliInProcess(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[2];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Unreadable files and folders are named and skipped; the rest is listed and the run fails.
TEST(SearchCommand, UnreadableFilesAreSkippedNamedAndFailTheRun)
{
    Tree tree;
    // Removing all permissions makes sub, b.mp3 and the non-UTF-8 file unreadable for a user
    // without root powers.
    fs::permissions(tree.dir / "sub", fs::perms::none);
    fs::permissions(tree.dir / "b.mp3", fs::perms::none);
    fs::permissions(tree.dir / kBadName, fs::perms::none);

    // Root could read the files regardless, so the checks run without root powers; the lambda
    // returns true only when no expectation has failed so far.
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const CliResult list = RunCliInProcess({"list", "--recursive", tree.Root()});
        EXPECT_EQ(list.code, 1);
        // a.mp3 is still the first row and x.mp3 is still listed, so one unreadable entry does not
        // stop the walk.
        EXPECT_EQ(list.out.find(tree.In("a.mp3") + "\tyes"), 0u) << list.out;
        EXPECT_NE(list.out.find(tree.In("x.mp3") + "\tno"), std::string::npos) << list.out;
        for (const std::string& name : {tree.In("b.mp3"), tree.In(kBadName), tree.In("sub")})
            EXPECT_NE(list.err.find(name), std::string::npos) << list.err;
        // Files and folders in the words every command uses.
        EXPECT_NE(list.err.find("korvan2-cli: list: " + tree.In("b.mp3") + ": Permission denied\n"),
                  std::string::npos)
            << list.err;
        // A folder's message adds "cannot read the folder" before the system text, unlike a
        // file's.
        EXPECT_NE(list.err.find("korvan2-cli: list: " + tree.In("sub") +
                                ": cannot read the folder: Permission denied\n"),
                  std::string::npos)
            << list.err;

        // search reports the same way: a.mp3 matches Artist, b.mp3 is named on stderr, and the run
        // exits with 1.
        const CliResult search = RunCliInProcess({"search", tree.Root(), "--contains", "Artist"});
        EXPECT_EQ(search.code, 1);
        EXPECT_EQ(search.out.substr(0, search.out.find('\t')), tree.In("a.mp3"));
        EXPECT_NE(search.err.find(tree.In("b.mp3")), std::string::npos) << search.err;
        return !::testing::Test::HasFailure();
    }));
}

TEST(SearchCommand, BinaryListsAndSearches)
{
    Tree tree;
    // The built binary with --has title --json gives a.mp3 and then sub/c.mp3, whose genre 255
    // becomes an empty string.
    const CliResult r =
        RunCliBinary({"search", tree.Root(), "--has", "title", "--json"}, (tree.dir / "err").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["name"], tree.In("sub/c.mp3"));
    EXPECT_EQ(lines[1]["genre"], "");
}
