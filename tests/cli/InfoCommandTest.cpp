/*
 * Runs the info command over fixture files, in-process and as the built binary, and checks its
 * output. The checks cover the JSON-lines form (one object per file, in argument order, keys in a
 * fixed order), the English text panel, the exit codes for missing, empty or non-file input, and
 * the keeping of names that are not UTF-8. JsonLines and Data are the only helpers: one splits
 * stdout into parsed objects, the other names a fixture in the test data folder.
 */
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace korvan::test;
using json = nlohmann::ordered_json;

namespace {

// Parses each stdout line as one JSON value; a line that is not JSON throws and fails the test.
// The json alias is ordered_json, which keeps keys in the order the output wrote them.
std::vector<json> JsonLines(const std::string& out)
{
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

std::string Data(const char* name)
{
    return (DataDir() / name).string();
}

} // namespace

TEST(InfoCommand, JsonLinesCarryEveryKey)
{
    // The third file is text, not audio, and the run still exits 0: a file that is not MP3 still
    // gets a row and is not an error.
    const CliResult r = RunCliInProcess({"info", "--json", Data("vbr-xing-mpeg2-16k-mono.mp3"),
                                         Data("tag-cp1250-id3tool.mp3"), Data("not-audio-text.mp3")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u);

    const json& vbr = lines[0];
    // Keys are collected in output order, so the comparison below checks their order as well as
    // their set.
    std::vector<std::string> keys;
    for (const auto& [key, value] : vbr.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "path",         "size",         "header_valid",   "first_frame_offset",
                        "version",      "layer",        "bitrate",        "sample_rate",
                        "frame_length", "channel_mode", "mode_extension", "has_crc",
                        "copyright",    "original",     "emphasis",       "xing",
                        "duration_ms",  "quality",      "panel",          "tag",
                        "id3v2",        "shadowed"}));
    EXPECT_EQ(vbr["size"], 7632);
    EXPECT_EQ(vbr["version"], 2);
    EXPECT_EQ(vbr["layer"], 3);
    EXPECT_EQ(vbr["sample_rate"], 16000);
    EXPECT_EQ(vbr["channel_mode"], 3);
    EXPECT_EQ(vbr["xing"], true);
    EXPECT_EQ(vbr["duration_ms"], 3000);
    // There are two trailing spaces after "Mono", the same as the panel's channel entry.
    EXPECT_EQ(vbr["quality"], "64 kbps, 16000 Hz, Mono  ");
    EXPECT_EQ(vbr["panel"], json({"MPEG 2.0 layer III", "0:00:03 (3 sekund)", "64 kbps,16000 Hz",
                                  "(Sync, No CRC, No Copyright, Original)", "Mono  ",
                                  "Frame length=288, 26 frames", "7632 bytes (0.0 MB)", true}));
    // This fixture has no ID3v1 tag, so tag is null rather than an empty object.
    EXPECT_TRUE(vbr["tag"].is_null());

    // The second fixture's tag is given as UTF-8 text, with its genre both as a number and as a
    // name.
    const json& tag = lines[1]["tag"];
    EXPECT_EQ(tag["title"], "Příliš žluťoučký kůň");
    EXPECT_EQ(tag["artist"], "Antonín Dvořák");
    EXPECT_EQ(tag["track"], 3);
    EXPECT_EQ(tag["genre"], 32);
    EXPECT_EQ(tag["genre_name"], "Classical");

    // The non-audio file gives header_valid false and quality "unknown".
    EXPECT_EQ(lines[2]["header_valid"], false);
    EXPECT_EQ(lines[2]["quality"], "unknown");
}

TEST(InfoCommand, PlainLayoutHasNoTrack)
{
    // In an ID3v1.0 layout the comment takes all 30 bytes, so there is no track byte and track is
    // null.
    const CliResult r = RunCliInProcess({"info", "--json", Data("tag-v10-comment30-id3tool.mp3")});
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0]["tag"]["track"].is_null());
    EXPECT_EQ(lines[0]["tag"]["comment"], "Comment of exactly 30 chars...");
}

TEST(InfoCommand, UnreadableFilesAreListedAndFailTheRun)
{
    TempDir dir;
    const std::string missing = (dir / "gone.mp3").string();
    // A path that does not exist and an empty file: the run exits 1. The missing path still gets a
    // row with an error key, and the empty file gets a normal row with size 0.
    const CliResult asJson = RunCliInProcess({"info", "--json", missing, Data("empty.mp3")});
    EXPECT_EQ(asJson.code, 1);
    const auto lines = JsonLines(asJson.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["path"], missing);
    EXPECT_TRUE(lines[0].contains("error"));
    EXPECT_EQ(lines[1]["size"], 0);

    // In text mode, failures go to stderr, each naming its path.
    const CliResult text = RunCliInProcess({"info", missing, dir.path().string()});
    EXPECT_EQ(text.code, 1);
    EXPECT_NE(text.err.find(missing), std::string::npos);
    EXPECT_NE(text.err.find(dir.path().string()), std::string::npos); // a folder is no MP3 file

    // With no files at all, the exit code is 2, unlike the 1 of a failed file.
    EXPECT_EQ(RunCliInProcess({"info"}).code, 2);
}

TEST(InfoCommand, BinaryPrintsThePanelAndTag)
{
    TempDir dir;
    // The built binary is run with stderr sent to the given file; the panel must appear in
    // English.
    const CliResult r = RunCliBinary({"info", Data("tag-v11-id3tool.mp3"), Data("vbr-xing-mpeg1-44k.mp3")},
                                     (dir / "err").string());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("  MPEG 1.0 layer III\n  Length: 0:00:01 (1 seconds)\n  32 kbps, 44100 Hz\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Title with exactly 30 chars..."), std::string::npos);
    EXPECT_NE(r.out.find("Track:   7"), std::string::npos);
    EXPECT_NE(r.out.find("  Xing VBR\n"), std::string::npos);
    // The second file has no ID3v1 tag and says so in its own line.
    EXPECT_NE(r.out.find("  No ID3v1 tag\n"), std::string::npos);
    // The command line speaks one language: none of the window's Czech texts.
    for (const char* czech : {"sekund", "formát", "nemá"})
        EXPECT_EQ(r.out.find(czech), std::string::npos) << czech;
}

// A name that is not UTF-8 must neither abort the run nor lose its bytes, found or not.
TEST(InfoCommand, JsonKeepsNonUtf8NamesAsBytes)
{
    TempDir dir;
    // The name holds a byte that is not valid UTF-8.
    const auto present = CopyFixture("tag-v11-id3tool.mp3", dir.path(), "ok\xff.mp3");
    const std::string missing = (dir / "missing\xff.mp3").string();
    // The readable file comes before and after the missing one, so three rows are expected, and
    // the run exits 1 because of the missing file.
    const CliResult r = RunCliInProcess({"info", "--json", present.string(), missing, present.string()});
    EXPECT_EQ(r.code, 1);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    // For every row, found or not, the path field must contain the three-byte sequence checked
    // below and a path_bytes key must be present.
    for (const json& line : lines) {
        const std::string path = line["path"];
        EXPECT_NE(path.find("\xef\xbf\xbd"), std::string::npos);
        EXPECT_TRUE(line.contains("path_bytes"));
    }
    EXPECT_TRUE(lines[1].contains("error"));
    // The row after the failure matches the first, so the missing file in between did not disturb
    // the rows that follow.
    EXPECT_EQ(lines[2]["header_valid"], lines[0]["header_valid"]);
}
