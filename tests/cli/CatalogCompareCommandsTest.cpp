/*
 * Checks "catalog compare" and "catalog dupes" on catalogs written by hand from kHeader and Record
 * lines, with checksums taken from real fixture files through CrcText. compare walks a folder and
 * lists each file whose checksum some record holds. dupes groups records by checksum. The tests
 * check text lines, JSON lines, exit codes and stderr messages.
 */
#include "cli/CliRunner.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "compare/Checksum.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUnreadable;
namespace fs = std::filesystem;

namespace {

// The header ends in CRLF, like every record line Record builds.
const std::string kHeader = std::string(korvan::kCatalogHeader) + "\r\n";
const std::string kNoMatch = "korvan2-cli: catalog compare: no file is in the catalog yet\n";

std::string Record(std::string_view path, std::string_view disk, std::string_view crc)
{
    // Fields are separated by ";", with the disk label second and the checksum fifth; an empty crc
    // leaves that field blank.
    return std::string(path) + ";" + std::string(disk) + ";1;;" + std::string(crc) + ";;0;;;;;;;\r\n";
}

std::string CrcText(const fs::path& file)
{
    // FileCrc32 returns false on success here. The checksum is then written in the catalog's own
    // text form, which the JSON test turns back into a 32-bit value.
    uint32_t crc = 0;
    EXPECT_FALSE(korvan::FileCrc32(file, crc));
    return korvan::CatalogCrcText(crc);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A folder whose a.mp3 the catalog holds twice (under other names, on two disks), whose empty.mp3
// matches a record with checksum 0, and whose b.mp3 is catalogued without a checksum.
struct Folder {
    TempDir dir;
    fs::path music = dir / "music";
    fs::path catalog = dir / "cd.kvk";
    Folder()
    {
        fs::create_directories(music / "sub");
        CopyFixture("tag-v11-id3tool.mp3", music, "a.mp3");
        CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music, "b.mp3");
        WriteText(music / "empty.mp3", "");
        CopyFixture("tag-v11-id3tool.mp3", music / "sub", "copy.mp3");
        // Records 1 and 3 hold a.mp3's checksum on CD 1 and CD 2. Record 2 names b.mp3 without a
        // checksum. Record 4 holds checksum 0.
        WriteText(catalog, kHeader + Record("E:\\x.mp3", "CD 1", CrcText(music / "a.mp3")) +
                               Record("E:\\b.mp3", "CD 1", "") +
                               Record("F:\\y.mp3", "CD 2", CrcText(music / "a.mp3")) +
                               Record("G:\\0.mp3", "CD 3", "0"));
    }
};

} // namespace

TEST(CatalogCompareCommand, ListsTheFilesTheCatalogHolds)
{
    Folder s;
    const CliResult r = RunCliInProcess({"catalog", "compare", s.catalog.string(), s.music.string()});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // b.mp3 is absent although record 2 has its name, because matching goes by checksum.
    // sub/copy.mp3 matches records 1 and 3 as a.mp3 does, and empty.mp3 matches record 4's 0.
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{(s.music / "a.mp3").string(), (s.music / "empty.mp3").string(),
                                        (s.music / "sub" / "copy.mp3").string()}));
    EXPECT_TRUE(r.err.empty()) << r.err;

    const CliResult top =
        RunCliInProcess({"catalog", "compare", "--no-subdirs", s.catalog.string(), s.music.string()});
    // --no-subdirs drops sub/copy.mp3 and leaves two lines.
    EXPECT_EQ(Lines(top.out).size(), 2u);
}

TEST(CatalogCompareCommand, JsonNamesChecksumAndRecords)
{
    Folder s;
    // A name that is not UTF-8 keeps its bytes beside the text.
    CopyFixture("tag-v11-id3tool.mp3", s.music, "\xff.mp3");
    const CliResult r = RunCliInProcess(
        {"catalog", "compare", "--json", "--no-subdirs", s.catalog.string(), s.music.string()});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // With --no-subdirs the lines are a.mp3, empty.mp3 and the odd name, in that order.
    ASSERT_EQ(lines.size(), 3u);
    const auto first = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(first["path"], (s.music / "a.mp3").string());
    EXPECT_EQ(first["records"], (std::vector<int>{1, 3}));
    char hex[9];
    // The catalog keeps the checksum as signed decimal. Casting to uint32_t and printing 8 hex
    // digits gives the JSON form: -1 becomes FFFFFFFF.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(std::stol(CrcText(s.music / "a.mp3"))));
    EXPECT_EQ(first["crc"], hex);
    // A valid UTF-8 name gets only path, crc and records; path_bytes is added only for the odd
    // name.
    EXPECT_EQ(first.size(), 3u);
    const auto empty = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(empty["crc"], "00000000");
    EXPECT_EQ(empty["records"], std::vector<int>{4});
    const auto odd = nlohmann::json::parse(lines[2]);
    // The 0xFF byte appears in the path text as the Unicode replacement character.
    EXPECT_EQ(odd["path"], (s.music / "\xef\xbf\xbd.mp3").string());
    EXPECT_TRUE(odd.contains("path_bytes"));
}

TEST(CatalogCompareCommand, NoMatchAndBadInput)
{
    Folder s;
    fs::create_directory(s.dir / "other");
    CopyFixture("l3-mpeg1-32k-64k-mono.mp3", s.dir / "other", "new.mp3");
    WriteText(s.dir / "notes.kvk", "notes\r\n");
    struct Case {
        const char* what;
        std::string catalog, folder;
        int code;
        std::string err;
    };
    // A catalog holding only its header gives the same message as one with no match, and every
    // case leaves stdout empty.
    const Case cases[]{
        {"no match", s.catalog.string(), (s.dir / "other").string(), kExitFailed, kNoMatch},
        {"header only", (s.dir / "h.kvk").string(), s.music.string(), kExitFailed, kNoMatch},
        {"not a catalog", (s.dir / "notes.kvk").string(), s.music.string(), kExitFailed,
         "notes.kvk: not a catalog file"},
        {"not a folder", s.catalog.string(), (s.dir / "nowhere").string(), kExitFailed, "not a folder"},
    };
    // h.kvk is written after the case table holds its path but before the loop uses it.
    WriteText(s.dir / "h.kvk", kHeader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = RunCliInProcess({"catalog", "compare", c.catalog, c.folder});
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// An unreadable file is named on stderr and gives exit 3; the refusal is made real for root too.
TEST(CatalogCompareCommand, UnreadableFileGivesExitThree)
{
    Folder s;
    ASSERT_EQ(::chmod((s.music / "b.mp3").c_str(), 0), 0);
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const CliResult r = RunCliInProcess({"catalog", "compare", s.catalog.string(), s.music.string()});
        // b.mp3 cannot be read for its checksum, so stderr names it with the system's permission
        // text.
        EXPECT_EQ(r.code, kExitUnreadable);
        EXPECT_NE(r.err.find((s.music / "b.mp3").string() + ": Permission denied"), std::string::npos)
            << r.err;
        // The matches are still listed.
        EXPECT_NE(r.out.find((s.music / "a.mp3").string()), std::string::npos) << r.out;
        return !::testing::Test::HasFailure();
    }));
}

TEST(CatalogDupesCommand, GroupsRecordsOfOneChecksumOnSeveralDisks)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", kHeader + Record("E:\\a.mp3", "CD 1", "-1") + Record("E:\\b.mp3", "CD 1", "7") +
                                  Record("F:\\P\xEDse\xF2.mp3", "Disk \xE8. 2", "-1") +
                                  Record("E:\\c.mp3", "CD 1", "7") + Record("G:\\x.mp3", "CD 3", "") +
                                  Record("H:\\x.mp3", "CD 4", ""));
    const CliResult r = RunCliInProcess({"catalog", "dupes", (dir / "cd.kvk").string()});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // Checksum 7 appears twice but only on CD 1, and records 5 and 6 have no checksum. Only the -1
    // group is printed, with its label and path shown in UTF-8.
    EXPECT_EQ(r.out, "CRC FFFFFFFF: 2 records on 2 disks\n"
                     "  1\tCD 1\tE:\\a.mp3\n"
                     "  3\tDisk č. 2\tF:\\Píseň.mp3\n");

    const CliResult j = RunCliInProcess({"catalog", "dupes", "--json", (dir / "cd.kvk").string()});
    ASSERT_EQ(j.code, kExitOk);
    const auto group = nlohmann::ordered_json::parse(j.out);
    EXPECT_EQ(group["crc"], "FFFFFFFF");
    // Each record in a group is an object with number, disk and path, in that order.
    EXPECT_EQ(group["records"][1],
              (nlohmann::ordered_json{{"number", 3}, {"disk", "Disk č. 2"}, {"path", "F:\\Píseň.mp3"}}));

    WriteText(dir / "single.kvk", kHeader + Record("E:\\a.mp3", "CD 1", "5"));
    const CliResult none = RunCliInProcess({"catalog", "dupes", (dir / "single.kvk").string()});
    EXPECT_EQ(none.code, kExitOk);
    // A single record forms no group, so the exit is OK with nothing printed. A missing catalog
    // fails.
    EXPECT_TRUE(none.out.empty());
    EXPECT_EQ(RunCliInProcess({"catalog", "dupes", (dir / "none.kvk").string()}).code, kExitFailed);
}
