/*
 * Tests the dupes command, which reports files with equal contents as "file = partner" rows. The
 * DupesTree fixture builds a folder holding copies, a same-sized file with other bytes, empty
 * files, a FIFO, a link loop and a name that is not UTF-8, and the tests check the text, recursive
 * and JSON output against it. Separate tests cover no matches, bad arguments, escaped names and
 * audio-only comparison. A forked child without root's rights runs the command on locked files and
 * hands its output back through a file.
 */
#include "cli/CliRunner.h"

#include "shell/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;

namespace fs = std::filesystem;

namespace {

// getline drops each newline, and a final newline does not give an empty last element.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A tree with copies in the folder and below, an equal-sized stranger, two empty files, a FIFO
// named like an MP3, a link loop and a name that is not UTF-8.
class DupesTree : public ::testing::Test {
protected:
    // a, b and sub/c hold the same 2000 bytes, and other.mp3 has the same size with different
    // bytes. e1 and e2 are empty, and n2 copies the file whose name holds a lone 0xE9 byte. The
    // FIFO x.mp3 would block a reader with no writer, so the tests can finish only if dupes never
    // reads it. sub/loop points back at the root and must not make the recursive walk go on
    // forever.
    void SetUp() override
    {
        root = dir.path().string();
        fs::create_directory(dir / "sub");
        WriteBytes(dir / "a.mp3", Bytes(2000, 7));
        WriteBytes(dir / "b.mp3", Bytes(2000, 7));
        WriteBytes(dir / "other.mp3", Bytes(2000, 8));
        WriteBytes(dir / "sub" / "c.mp3", Bytes(2000, 7));
        WriteBytes(dir / "sub" / "e1.mp3", {});
        WriteBytes(dir / "sub" / "e2.mp3", {});
        WriteBytes(dir / "sub" / "n\xE9.mp3", Bytes(999, 1));
        WriteBytes(dir / "sub" / "n2.mp3", Bytes(999, 1));
        // ASSERT in SetUp stops the test before any dupes run if the FIFO cannot be made.
        ASSERT_EQ(::mkfifo((dir / "x.mp3").c_str(), 0644), 0);
        fs::create_directory_symlink("..", dir / "sub" / "loop");
    }
    TempDir dir;
    std::string root;
};

} // namespace

TEST_F(DupesTree, RowsInTheWindowsOrder)
{
    // Without recursion only the top folder counts. a and b pair in both directions, and neither
    // other.mp3 nor the FIFO shows up.
    const CliResult flat = RunCliInProcess({"dupes", root});
    EXPECT_EQ(flat.code, kExitOk);
    EXPECT_EQ(flat.out, root + "/a.mp3 = " + root + "/b.mp3\n" + root + "/b.mp3 = " + root + "/a.mp3\n");
    EXPECT_EQ(flat.err, "");

    // With three copies each file still gets a single row with one partner, so this is not every
    // pairing. Rows come in path order, and the name holding 0xE9 sorts after n2.
    const CliResult deep = RunCliInProcess({"dupes", "--recursive", root});
    EXPECT_EQ(deep.code, kExitOk) << deep.err;
    const std::string s = root + "/sub/";
    EXPECT_EQ(Lines(deep.out), (std::vector<std::string>{
                                   root + "/a.mp3 = " + s + "c.mp3",
                                   root + "/b.mp3 = " + s + "c.mp3",
                                   s + "c.mp3 = " + root + "/b.mp3",
                                   s + "e1.mp3 = " + s + "e2.mp3",
                                   s + "e2.mp3 = " + s + "e1.mp3",
                                   s + "n2.mp3 = " + s + "n\xE9.mp3",
                                   s + "n\xE9.mp3 = " + s + "n2.mp3",
                               }));
}

// The JSON output has the same seven rows. Empty files pair with a checksum of "00000000".
TEST_F(DupesTree, JsonIsValidUtf8WithRawBytes)
{
    const CliResult r = RunCliInProcess({"dupes", "-r", "--json", root});
    EXPECT_EQ(r.code, kExitOk);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u);
    const auto empty = nlohmann::json::parse(lines[3]);
    EXPECT_EQ(empty["file"], root + "/sub/e1.mp3");
    EXPECT_EQ(empty["partner"], root + "/sub/e2.mp3");
    EXPECT_EQ(empty["crc"], "00000000");
    // Row 5 is n2. Its partner's name is not UTF-8, so partner_bytes holds the Base64 of the raw
    // path and the line itself stays valid UTF-8. No file_bytes appears because n2's own name is
    // valid.
    const auto odd = nlohmann::json::parse(lines[5]);
    EXPECT_TRUE(korvan::IsValidUtf8(lines[5]));
    EXPECT_EQ(odd["partner_bytes"], korvan::Base64(root + "/sub/n\xE9.mp3"));
    EXPECT_FALSE(odd.contains("file_bytes"));
}

TEST(DupesCommand, NoDuplicatesAndBadArguments)
{
    TempDir dir;
    // a and b share a size but not their bytes, and c.MP3 is the only file of its size, so nothing
    // pairs. That is still kExitOk, with a note on stderr.
    WriteBytes(dir / "a.mp3", Bytes(10, 1));
    WriteBytes(dir / "b.mp3", Bytes(10, 2));
    WriteBytes(dir / "c.MP3", Bytes(11, 2));
    const CliResult none = RunCliInProcess({"dupes", dir.path().string()});
    EXPECT_EQ(none.code, kExitOk);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "korvan2-cli: dupes: no duplicate files found\n");

    // A missing folder is a failure (kExitFailed), while no folder at all is a usage error.
    EXPECT_EQ(RunCliInProcess({"dupes", (dir / "missing").string()}).code, kExitFailed);
    EXPECT_EQ(RunCliInProcess({"dupes"}).code, kExitUsage);
}

TEST(DupesCommand, ControlCharactersInNamesAreEscapedInTextRows)
{
    TempDir dir;
    WriteBytes(dir / "a\nb.mp3", Bytes(10, 1));
    WriteBytes(dir / "c.mp3", Bytes(10, 1));
    const std::string root = dir.path().string();
    const CliResult r = RunCliInProcess({"dupes", root});
    EXPECT_EQ(r.code, kExitOk);
    // The newline in the name is written as a backslash and n, so each row stays on one line.
    EXPECT_EQ(r.out, root + "/a\\nb.mp3 = " + root + "/c.mp3\n" + root + "/c.mp3 = " + root + "/a\\nb.mp3\n");
}

// one has an ID3v2 tag before the frames and two has a tag record after them. Their bytes differ,
// so plain dupes finds nothing, while --audio compares only the shared frames and pairs them.
TEST(DupesCommand, AudioPairsCopiesWithDifferentTags)
{
    TempDir dir;
    const Bytes audio = Frames(FrameHeader(1, 9, 0), 417, 5);
    Bytes one = Id3v2Tag(100);
    Append(one, audio);
    Bytes two = audio;
    Append(two, TagRecord("T", "A", "B", "2000", "", 1, 1));
    WriteBytes(dir / "one.mp3", one);
    WriteBytes(dir / "two.mp3", two);
    const std::string d = dir.path().string();
    EXPECT_EQ(RunCliInProcess({"dupes", d}).out, "");
    EXPECT_EQ(RunCliInProcess({"dupes", "--audio", d}).out,
              d + "/one.mp3 = " + d + "/two.mp3\n" + d + "/two.mp3 = " + d + "/one.mp3\n");
}

// Unreadable files, seen by a user who may not read them (a child without root's rights): a file
// alone in its size is never opened, so it costs nothing; an unreadable candidate is named and
// gives exit 1, and the readable copies still pair.
TEST(DupesCommand, UnreadableCandidatesAreNamedAndLoneFilesNeverOpened)
{
    const struct {
        bool candidateLocked;
        int code;
    } cases[] = {{false, kExitOk}, {true, kExitFailed}};
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path root = dir.path();
        WriteBytes(root / "a.mp3", Bytes(500, 1));
        WriteBytes(root / "b.mp3", Bytes(500, 1));
        WriteBytes(root / "lone.mp3", Bytes(321, 1));
        WriteBytes(root / "c.mp3", Bytes(500, 1));
        ::chmod(root.c_str(), 0755);
        ::chmod((root / "lone.mp3").c_str(), 0);
        if (c.candidateLocked)
            ::chmod((root / "c.mp3").c_str(), 0);
        // The result file lies beside the scanned folder, not inside it.
        const std::string outFile = (root.parent_path() / (root.filename().string() + ".out")).string();

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If dropping rights fails while still root, the child exits 99. Root could read the
            // locked files, so that run would prove nothing.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                if (::geteuid() == 0)
                    ::_exit(99);
            // The child's memory is not shared, so stdout and stderr go to outFile joined by a
            // "--" line. The exit code travels through _exit, which also skips the test
            // framework's teardown in the child.
            const CliResult r = RunCliInProcess({"dupes", root.string()});
            FILE* f = std::fopen(outFile.c_str(), "wb");
            if (f) {
                std::fputs((r.out + "--\n" + r.err).c_str(), f);
                std::fclose(f);
            }
            ::_exit(r.code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.candidateLocked;
        std::string text;
        if (FILE* f = std::fopen(outFile.c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        fs::remove(outFile);
        const std::string r = root.string();
        // The lone file is never opened, so no permission error ever names it.
        EXPECT_EQ(text.find("lone.mp3"), std::string::npos) << text;
        if (c.candidateLocked) {
            // The locked copy is reported on stderr with the system's reason, and a and b still
            // pair.
            EXPECT_EQ(text, r + "/a.mp3 = " + r + "/b.mp3\n" + r + "/b.mp3 = " + r +
                                "/a.mp3\n--\nkorvan2-cli: dupes: " + r + "/c.mp3: Permission denied\n");
        } else {
            // Only the part before the "--" marker is compared, since stderr is expected to be
            // empty here.
            EXPECT_EQ(text.substr(0, text.find("--")), r + "/a.mp3 = " + r + "/c.mp3\n" + r + "/b.mp3 = " +
                                                           r + "/c.mp3\n" + r + "/c.mp3 = " + r + "/b.mp3\n");
        }
    }
}
