// What a careless or hostile user gives the commands: devices, FIFOs, names with line feeds and
// bytes that are not UTF-8, catalogs cut short or ending in 0x1A, folders that cannot be read.

#include "cli/CliRunner.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "formats/ID3Tags.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUnreadable;
using json = nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Splits out at each line feed and parses every piece; any text after the last line feed is
// dropped, and a parse failure throws, which ASSERT_NO_THROW below turns into a failed test.
std::vector<json> JsonLines(const std::string& out)
{
    std::vector<json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(json::parse(out.substr(start, end - start))); // throws on invalid UTF-8
    return lines;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Gives the file's raw bytes as a string, so a trailing 0x1A or a cut CR LF stays visible.
std::string ReadText(const std::string& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Loads the catalog into a new table and returns its record count; a load whose status is not
// Loaded is recorded as a test failure, but the count is still returned.
size_t Records(const fs::path& catalog)
{
    korvan::CatalogTable table;
    EXPECT_EQ(korvan::LoadCatalog(catalog, table).status, korvan::CatalogLoadStatus::Loaded);
    return table.Count();
}

} // namespace

TEST(HostileInput, DevicesFifosAndFoldersAreRefusedByEveryCommandInOneWording)
{
    TempDir dir;
    const std::string song = CopyFixture("tag-v11-id3tool.mp3", dir.path(), "song.mp3").string();
    const std::string fifo = (dir / "fifo.mp3").string();
    // Opening a FIFO waits for the other end, so the runs below are bounded by FinishesWithin with
    // 20 seconds instead of being left to hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (dir / "device.mp3").string(); // as a loop device behind a link
    // The link points at /dev/null, a character device, so a command that follows the link still
    // meets a device.
    fs::create_symlink("/dev/null", device);
    const std::string folder = (dir / "folder.mp3").string();
    fs::create_directory(folder);
    const std::string empty = (dir / "empty").string(); // walked by catalog add and compare
    fs::create_directory(empty);
    struct Kind {
        std::string path;
        std::string reason;
    };
    // Each kind pairs a path with the reason every command must give for it.
    const Kind kinds[] = {
        {fifo, "Not a regular file"}, {device, "Not a regular file"}, {folder, "Is a directory"}};

    // BAD stands for the refused file; the command name is the one the message starts with.
    struct Case {
        std::string command;
        std::vector<std::string> args;
        int code;
    };
    // Each BAD in a case's arguments is replaced by one kind's path, so all 18 cases run against
    // each of the 3 kinds.
    const std::string bad = "BAD";
    // compare exits kExitUnreadable when a side cannot be read, and every other command exits
    // kExitFailed; tag set also lists song, so the regular file is written in the same run as a
    // refused one, and it passes --make-writable, whose effect on the FIFO is checked below.
    const Case cases[] = {
        {"info", {"info", bad}, kExitFailed},
        {"crc", {"crc", bad}, kExitFailed},
        {"compare", {"compare", bad, song}, kExitUnreadable},
        {"compare", {"compare", song, bad}, kExitUnreadable},
        {"compare", {"compare", "--content", song, bad}, kExitUnreadable},
        {"tag set", {"tag", "set", "--title", "OOPS", "--make-writable", bad, song}, kExitFailed},
        {"tag remove", {"tag", "remove", bad}, kExitFailed},
        {"fill", {"fill", "--fields", "title", bad}, kExitFailed},
        {"replace", {"replace", "--find", "x", "--tags", bad}, kExitFailed},
        {"rename", {"rename", "--fields", "title", bad}, kExitFailed},
        {"catalog show", {"catalog", "show", bad}, kExitFailed},
        {"catalog add", {"catalog", "add", bad, empty, "--label", "L"}, kExitFailed},
        {"catalog find", {"catalog", "find", bad, "x"}, kExitFailed},
        {"catalog stats", {"catalog", "stats", bad}, kExitFailed},
        {"catalog export",
         {"catalog", "export", bad, "--csv", "--output", (dir / "out.csv").string()},
         kExitFailed},
        {"catalog delete", {"catalog", "delete", bad, "--records", "1"}, kExitFailed},
        {"catalog compare", {"catalog", "compare", bad, empty}, kExitFailed},
        {"catalog dupes", {"catalog", "dupes", bad}, kExitFailed},
    };
    ASSERT_TRUE(FinishesWithin(20s, {fifo}, [&] {
        for (const Kind& kind : kinds) {
            for (const Case& c : cases) {
                std::vector<std::string> args = c.args;
                // std::replace swaps only whole arguments equal to BAD, not parts of them.
                std::replace(args.begin(), args.end(), bad, kind.path);
                const CliResult r = RunCliInProcess(args);
                SCOPED_TRACE(c.command + " " + kind.path);
                EXPECT_EQ(r.code, c.code);
                // The message names the command by the words it was called with, such as "catalog
                // add", followed by the path and the reason.
                const std::string line =
                    "korvan2-cli: " + c.command + ": " + kind.path + ": " + kind.reason + "\n";
                EXPECT_TRUE(Has(r.err, line)) << r.err;
            }
        }
    }));
    // The regular file among them was written; the FIFO is still one and got no mode change; the
    // JSON form of info says the same in its row.
    korvan::TID3v1Tag tag;
    // A false result from LoadFromFile is taken as a load without error.
    ASSERT_FALSE(tag.LoadFromFile(song));
    EXPECT_EQ(tag.Title, "OOPS");
    // The FIFO is still a FIFO with mode 0600 and the folder is still a folder, so neither tag set
    // nor its --make-writable changed them.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::status(fifo).permissions(), fs::perms(0600));
    EXPECT_TRUE(fs::is_directory(folder));
    // The device, seen through its link, gives one JSON row whose error field holds the same
    // reason text.
    const std::vector<json> rows = JsonLines(RunCliInProcess({"info", "--json", device}).out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["error"], "Not a regular file");
}

TEST(HostileInput, NamesWithLineFeedsOrBadBytesKeepTheirLinesAndJsonStaysUtf8)
{
    TempDir dir;
    // All four copies come from one tag-only fixture and so share a checksum; only the names
    // differ, holding a line feed, a backslash, nothing odd, and a 0xFF byte that is not UTF-8.
    const std::string lf = CopyFixture("tag-only-128-bytes.mp3", dir.path(), "two\nlines.mp3").string();
    const std::string backslash =
        CopyFixture("tag-only-128-bytes.mp3", dir.path(), "back\\slash.mp3").string();
    const std::string plain = CopyFixture("tag-only-128-bytes.mp3", dir.path(), "plain.mp3").string();
    const std::string bad = CopyFixture("tag-only-128-bytes.mp3", dir.path(), "bad\xff.mp3").string();
    // This file is never created, so the JSON runs below meet a failure on a name that is not
    // UTF-8.
    const std::string missingBad = (dir / "missing\xff.mp3").string();
    // Builds the expected printed path: each backslash doubled, each line feed written as \n, and
    // every other byte kept.
    const auto escaped = [&](const std::string& name) {
        std::string out;
        for (char c : dir.path().string() + "/" + name)
            out += c == '\\' ? std::string("\\\\") : c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    };

    // crc: the checksum tools' convention, so that their readers take the listing back.
    const CliResult crc = RunCliInProcess({"crc", lf, backslash, plain});
    EXPECT_EQ(crc.code, kExitOk) << crc.err;
    // The two escaped names mark their lines with a leading backslash; the plain name is printed
    // as is, with no mark.
    EXPECT_EQ(crc.out, "\\6DECFF3A  " + escaped("two\nlines.mp3") + "\n\\6DECFF3A  " +
                           escaped("back\\slash.mp3") + "\n6DECFF3A  " + plain + "\n");

    // info: the name's line feed is shown as an escape; the listing keeps one line per name.
    const CliResult info = RunCliInProcess({"info", lf});
    // Only the first line is checked: the path with its line feed shown as \n.
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), dir.path().string() + "/two\\nlines.mp3");

    // Every JSON output is valid UTF-8 and keeps the raw name, also on the failure paths.
    const std::vector<std::vector<std::string>> runs = {
        {"info", "--json", plain, plain, missingBad, plain},
        {"crc", "--json", bad, missingBad},
        {"compare", "--json", bad, missingBad},
    };
    for (const auto& args : runs) {
        const CliResult r = RunCliInProcess(args);
        EXPECT_NE(r.code, kExitOk) << args[0];
        std::vector<json> lines;
        ASSERT_NO_THROW(lines = JsonLines(r.out)) << args[0];
        ASSERT_FALSE(lines.empty());
        bool keptBytes = false;
        for (const json& line : lines)
            keptBytes = keptBytes || line.contains("path_bytes") || line.contains("file2_bytes");
        EXPECT_TRUE(keptBytes) << r.out;
    }
}

TEST(HostileInput, CompareNamesTheFileThatCouldNotBeReadAndWhy)
{
    TempDir dir;
    const std::string song = CopyFixture("tag-v11-id3tool.mp3", dir.path(), "song.mp3").string();
    const std::string missing = (dir / "missing.mp3").string();
    // The three forms are plain compare, --content, and --content with --skip-tag; each must exit
    // kExitUnreadable with one line naming the missing second file and the system's reason.
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{}, {"--content"}, {"--content", "--skip-tag"}}) {
        std::vector<std::string> args{"compare"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(song);
        args.push_back(missing);
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, kExitUnreadable);
        EXPECT_EQ(r.err, "korvan2-cli: compare: " + missing + ": No such file or directory\n");
        // --json goes right after compare; the one row gives failed_file 2, the position of the
        // missing file, and the same reason text.
        args.insert(args.begin() + 1, "--json");
        const std::vector<json> lines = JsonLines(RunCliInProcess(args).out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["failed_file"], 2);
        EXPECT_EQ(lines[0]["error"], "No such file or directory");
    }
}

TEST(HostileInput, InfoJsonHasNoValuesForAFileWithoutAValidHeader)
{
    TempDir dir;
    // Random bytes that hold no valid frame header pair gave a duration of 13 s.
    Bytes noise(4000);
    // A fixed seed makes the 4000 bytes the same on every run.
    uint32_t seed = 11;
    for (uint8_t& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        // Each byte takes the top 8 bits of the 32-bit state.
        b = static_cast<uint8_t>(seed >> 24);
    }
    WriteBytes(dir / "noise.mp3", noise);
    const std::vector<json> lines =
        JsonLines(RunCliInProcess({"info", "--json", (dir / "noise.mp3").string()}).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["header_valid"], false);
    // Without a valid header, each value taken from the header, duration included, must be null
    // rather than a number; size still reports the 4000 bytes.
    for (const char* key :
         {"first_frame_offset", "version", "layer", "bitrate", "sample_rate", "frame_length", "channel_mode",
          "mode_extension", "has_crc", "copyright", "original", "emphasis", "duration_ms"})
        EXPECT_TRUE(lines[0][key].is_null()) << key << " " << lines[0][key];
    EXPECT_EQ(lines[0]["size"], 4000);
}

TEST(HostileInput, CatalogAddKeepsEveryRecordReadable)
{
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music);
    CopyFixture("tag-v11-id3tool.mp3", music, "a.mp3");
    CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music, "b.mp3");
    const std::string catalog = (dir / "c.kvk").string();
    // --keep-duplicates lets every call add the same two files again, so each add grows the
    // catalog by 2 records.
    auto add = [&](const std::string& label) {
        return RunCliInProcess(
            {"catalog", "add", catalog, music.string(), "--label", label, "--keep-duplicates"});
    };

    // A 0-byte file (a run that failed before its first record) is a new catalog.
    WriteText(catalog, "");
    ASSERT_EQ(add("A").code, kExitOk);
    EXPECT_EQ(Records(catalog), 2u);

    // The last line without its CR LF: the next record must not join it.
    fs::resize_file(catalog, fs::file_size(catalog) - 2);
    const CliResult afterCut = add("B");
    EXPECT_EQ(afterCut.code, kExitOk) << afterCut.err;
    EXPECT_EQ(Records(catalog), 4u);
    EXPECT_EQ(RunCliInProcess({"catalog", "show", catalog}).code, kExitOk);

    // 0x1A ends the data for every reader: the new records go in before it.
    std::string text = ReadText(catalog) + "\x1A";
    WriteText(catalog, text);
    ASSERT_EQ(add("C").code, kExitOk);
    EXPECT_EQ(Records(catalog), 6u);
    EXPECT_EQ(ReadText(catalog).back(), '\x1A');
}

TEST(HostileInput, CatalogAddNamesAFolderItCannotReadAndFails)
{
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music / "locked");
    CopyFixture("tag-v11-id3tool.mp3", music, "a.mp3");
    CopyFixture("tag-v11-id3tool.mp3", music / "locked", "b.mp3");
    // With no permissions, locked/ cannot be read without root powers, hence RunWithoutRootPowers.
    fs::permissions(music / "locked", fs::perms::none);
    const std::string catalog = (dir / "c.kvk").string();
    // The lambda returns true only while no failure has been recorded in the test, and EXPECT_TRUE
    // checks that result.
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const CliResult r = RunCliInProcess({"catalog", "add", catalog, music.string(), "--label", "L"});
        EXPECT_EQ(r.code, kExitFailed);
        EXPECT_TRUE(Has(r.err, (music / "locked").string() + ": cannot read the folder: Permission denied"))
            << r.err;
        EXPECT_TRUE(Has(r.err, "1 folder could not be read")) << r.err;
        // The record for a.mp3 from the readable part is kept although the run failed.
        EXPECT_EQ(Records(catalog), 1u); // the lines written stay
        return !::testing::Test::HasFailure();
    }));
}

TEST(HostileInput, CatalogShowKeepsOneLinePerRecord)
{
    TempDir dir;
    const std::string catalog = (dir / "c.kvk").string();
    // The field holds a raw line feed and a tab, yet the catalog loads as one record, which show
    // must print as number 1, a tab, and the record with \n and \t escapes.
    WriteText(catalog,
              std::string(korvan::kCatalogHeader) + "\r\nE:\\a.mp3;CD;1;;;;0;two\nlines\tand tab;;;;;;\r\n");
    const CliResult r = RunCliInProcess({"catalog", "show", catalog});
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_EQ(r.out, "1\tE:\\a.mp3;CD;1;;;;0;two\\nlines\\tand tab;;;;;;\n");
}

// A locked subfolder may hold the copy or the catalogued file that was looked for: both walks name
// it and fail the run, and neither then claims that nothing was found.
TEST(HostileInput, UnreadableSubfoldersAreNamedAndNothingIsClaimedMissing)
{
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music / "locked");
    CopyFixture("tag-v11-id3tool.mp3", music, "a.mp3");
    CopyFixture("tag-v11-id3tool.mp3", music / "locked", "copy.mp3");
    const std::string catalog = (dir / "c.kvk").string();
    // The catalog holds one record, E:\z.mp3, for catalog compare to look for in the tree.
    WriteText(catalog, std::string(korvan::kCatalogHeader) + "\r\nE:\\z.mp3;CD;1;;12345;;0;;;;;;;\r\n");
    fs::permissions(music / "locked", fs::perms::none);
    const std::string locked = (music / "locked").string();

    // dupes must exit kExitFailed and catalog compare kExitUnreadable; each must name the locked
    // folder and must not print its nothing-found line.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string named;
        std::string nothingFound;
    } cases[] = {
        {{"dupes", "--recursive", music.string()},
         kExitFailed,
         "korvan2-cli: dupes: " + locked + ": cannot read the folder: Permission denied\n",
         "no duplicate files found"},
        {{"catalog", "compare", catalog, music.string()},
         kExitUnreadable,
         "korvan2-cli: catalog compare: " + locked + ": cannot read the folder: Permission denied\n",
         "no file is in the catalog yet"},
    };
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        for (const auto& c : cases) {
            const CliResult r = RunCliInProcess(c.args);
            SCOPED_TRACE(c.args[0]);
            EXPECT_EQ(r.code, c.code);
            EXPECT_TRUE(Has(r.err, c.named)) << r.err;
            EXPECT_FALSE(Has(r.err, c.nothingFound)) << r.err;
        }
        return !::testing::Test::HasFailure();
    }));
    // With owner permissions back, the same dupes run can read locked/ too and must exit kExitOk
    // with nothing on err.
    fs::permissions(music / "locked", fs::perms::owner_all);
    // Readable, the same tree pairs the copy and says nothing failed.
    const CliResult readable = RunCliInProcess({"dupes", "--recursive", music.string()});
    EXPECT_EQ(readable.code, kExitOk) << readable.err;
    EXPECT_EQ(readable.err, "");
}

// Every text row escapes the control characters of names and tags, so each file keeps one line
// and no escape sequence reaches the terminal.
TEST(HostileInput, TextRowsEscapeControlCharactersFromNamesAndTags)
{
    TempDir dir;
    Bytes bytes = ReadBytes(DataDir() / "l3-mpeg1-44k-128k-jstereo.mp3");
    // The title carries an ESC byte and a line feed, and the file name carries a line feed.
    Append(bytes, TagRecord("Ti\x1Btle\nX", "Artist", "Album", "2000", "", 1, 1));
    const std::string file = (dir / "two\nlines.mp3").string();
    WriteBytes(file, bytes);
    const std::string d = dir.path().string();

    const struct {
        std::vector<std::string> args;
        std::vector<std::string> parts; // each in the one row
    } cases[] = {
        {{"list", d}, {"two\\nlines.mp3\t", "\tTi\\x1Btle\\nX\t"}},
        {{"search", d, "--no-subdirs"}, {"two\\nlines.mp3\t", "\tTi\\x1Btle\\nX\t"}},
        {{"rename", "--dry-run", "--fields", "title", file}, {"two\\nlines.mp3 => "}},
        {{"replace", "--dry-run", "--find", "two", "--with", "one", file},
         {"two\\nlines.mp3 => one\\nlines.mp3"}},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCliInProcess(c.args);
        SCOPED_TRACE(c.args[0]);
        // Each command must print exactly one line for the one file and no raw ESC; the expected
        // parts show the line feed as \n and ESC as \x1B.
        ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
        for (const std::string& part : c.parts)
            EXPECT_TRUE(Has(r.out, part)) << r.out;
    }
}
