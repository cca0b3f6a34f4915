/*
 * Runs "catalog add" on small temporary music folders and checks its exit code, its stdout summary
 * and the records LoadCatalog reads back from the catalog it writes. Disk builds the folder and
 * both paths. Load and Summary give the table and the exact text to compare against. Some tests
 * run the command several times on one catalog, so each later run depends on the records the
 * earlier ones left.
 */
#include "cli/CliRunner.h"

#include "catalog/CatalogLoader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;
namespace fs = std::filesystem;

namespace {

// A small disk: two files at the top (one a copy of a file in the subfolder), one below.
struct Disk {
    TempDir dir;
    // music holds the files to add. The constructor does not create the catalog beside it, so the
    // first add run creates it, and the refusal test can check that it never appears.
    fs::path music = dir / "music";
    fs::path catalog = dir / "katalog.kvk";
    Disk()
    {
        fs::create_directories(music / "sub");
        CopyFixture("tag-v11-id3tool.mp3", music, "a.mp3");
        CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music, "b.mp3");
        CopyFixture("tag-v11-id3tool-copy.mp3", music / "sub", "c.mp3");
        // notes.txt is never counted in any summary below; only the three .mp3 files are found.
        WriteText(music / "notes.txt", "not an mp3");
    }
};

// EXPECT rather than ASSERT: a failed load marks the test failed but still returns the table,
// which may then be empty.
CatalogTable Load(const fs::path& catalog)
{
    CatalogTable table;
    EXPECT_EQ(LoadCatalog(catalog, table).status, CatalogLoadStatus::Loaded);
    return table;
}

// Summary(3, 3, 0) gives "files found: 3, written: 3, skipped as duplicates: 0" with a newline,
// the exact line the command prints.
std::string Summary(int found, int written, int duplicates)
{
    return "files found: " + std::to_string(found) + ", written: " + std::to_string(written) +
           ", skipped as duplicates: " + std::to_string(duplicates) + "\n";
}

} // namespace

TEST(CatalogAdd, CreatesTheCatalogWithEveryFileInWalkOrder)
{
    Disk disk;
    // The trailing "/" on the folder must not show up in the stored paths, which are compared
    // below with plain path joins.
    const CliResult r = RunCliInProcess(
        {"catalog", "add", disk.catalog.string(), disk.music.string() + "/", "--label", "CD;1"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // Within one run a file is no duplicate of another: only the records loaded before count.
    EXPECT_EQ(r.out, Summary(3, 3, 0));
    const CatalogTable table = Load(disk.catalog);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Record(1).Path(), (disk.music / "a.mp3").string());
    EXPECT_EQ(table.Record(2).Path(), (disk.music / "b.mp3").string());
    EXPECT_EQ(table.Record(3).Path(), (disk.music / "sub" / "c.mp3").string());
    // ";" separates the fields of a catalog line, so the ";" in "CD;1" is stored as ",".
    EXPECT_EQ(table.Record(1).DiskLabel(), "CD,1");
    // Records 1 and 3 come from copies of one fixture and share a checksum, yet both were written.
    EXPECT_EQ(table.Record(1).Crc(), table.Record(3).Crc());
}

// Each row runs after the ones before it on the same catalog.
TEST(CatalogAdd, OptionsDecideWhatIsWrittenOnTheNextRuns)
{
    Disk disk;
    struct Step {
        std::vector<std::string> flags;
        std::string summary;
        size_t records; // in the catalog afterwards
    };
    // Trace: run 1 adds a and b (2 records). Run 2 finds three files: a and b are already there
    // and c matches a's checksum, so all 3 are skipped. Run 3 writes a and b again (4). Run 4
    // keeps no checksums and writes all three (7).
    const Step steps[] = {
        {{"--no-subdirs"}, Summary(2, 2, 0), 2},
        {{}, Summary(3, 0, 3), 2}, // c.mp3 is a copy of a.mp3
        {{"--keep-duplicates", "--no-subdirs"}, Summary(2, 2, 0), 4},
        {{"--no-crc"}, Summary(3, 3, 0), 7},
    };
    for (const Step& s : steps) {
        std::vector<std::string> args{"catalog",           "add",     disk.catalog.string(),
                                      disk.music.string(), "--label", "D"};
        args.insert(args.end(), s.flags.begin(), s.flags.end());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.out, s.summary);
        EXPECT_EQ(Load(disk.catalog).Count(), s.records);
    }
    const CatalogTable table = Load(disk.catalog);
    // Record 7 comes from the --no-crc run and has an empty checksum field.
    EXPECT_EQ(table.Record(7).Crc(), "");
    EXPECT_NE(table.Record(1).Crc(), "");
}

TEST(CatalogAdd, RefusesWhatItCannotUseAndWritesNothing)
{
    Disk disk;
    WriteText(disk.dir / "notes.kvk", "just some notes\r\n");
    fs::create_directory(disk.dir / "locked");
    // Only the write bits go, so the folder stays listable but the catalog should not be creatable
    // inside it.
    fs::permissions(disk.dir / "locked",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    struct Case {
        const char* what;
        std::string catalog, folder, label;
        int code;
        const char* message;
    };
    // Only the empty label is a usage error; the rest are run failures whose stderr contains the
    // given text.
    const Case cases[] = {
        {"not a catalog", (disk.dir / "notes.kvk").string(), disk.music.string(), "L", kExitFailed,
         "notes.kvk: not a catalog file"},
        {"read-only folder", (disk.dir / "locked" / "k.kvk").string(), disk.music.string(), "L", kExitFailed,
         "cannot write the catalog"},
        {"missing folder", disk.catalog.string(), (disk.dir / "nowhere").string(), "L", kExitFailed,
         "nowhere: No such file or directory"},
        {"a file for a folder", disk.catalog.string(), (disk.dir / "notes.kvk").string(), "L", kExitFailed,
         "notes.kvk: Not a directory"},
        {"a folder for a catalog", disk.music.string(), disk.music.string(), "L", kExitFailed,
         "music: Is a directory"},
        {"a device for a catalog", "/dev/null", disk.music.string(), "L", kExitFailed,
         "/dev/null: Not a regular file"},
        {"empty label", disk.catalog.string(), disk.music.string(), "", kExitUsage, "label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = RunCliInProcess({"catalog", "add", c.catalog, c.folder, "--label", c.label});
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // "just some notes\r\n" is 17 bytes, so an unchanged size shows the non-catalog file was not
    // rewritten.
    EXPECT_EQ(ReadBytes(disk.dir / "notes.kvk").size(), 17u);
    EXPECT_FALSE(fs::exists(disk.dir / "locked" / "k.kvk"));
    EXPECT_FALSE(fs::exists(disk.catalog));
}

TEST(CatalogAdd, BinaryWritesJsonSummaryAndCzechLabel)
{
    Disk disk;
    // The label goes in as UTF-8 and is read back in the catalog's single-byte form shown in the
    // last check.
    const CliResult r = RunCliBinary({"catalog", "add", disk.catalog.string(), disk.music.string(), "--label",
                                      "Disk \xc4\x8d. 1", "--no-subdirs", "--json"},
                                     (disk.dir / "err.txt").string());
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "{\"found\":2,\"written\":2,\"duplicates\":0}\n");
    EXPECT_EQ(Load(disk.catalog).Record(2).DiskLabel(), "Disk \xE8. 1");
}

TEST(CatalogAdd, AnUnreadableFileEndsTheRunAndKeepsWhatWasWritten)
{
    Disk disk;
    // Walk order is a, b, sub/c: a is written, reading b fails and ends the run, so 2 found, 1
    // written, and c is never reached.
    fs::permissions(disk.music / "b.mp3", fs::perms::none);
    // The lambda returns whether its own checks passed, and the outer EXPECT_TRUE checks that
    // value.
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const CliResult r =
            RunCliInProcess({"catalog", "add", disk.catalog.string(), disk.music.string(), "--label", "L"});
        EXPECT_EQ(r.code, kExitFailed);
        EXPECT_NE(r.err.find("b.mp3"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, Summary(2, 1, 0));
        return !::testing::Test::HasFailure();
    }));
    EXPECT_EQ(Load(disk.catalog).Count(), 1u);
}

TEST(CatalogAdd, ALargeDiskGoesInWholeAndInWalkOrder)
{
    // More files than are read at once: the records of every batch follow in walk order, and the
    // catalog ends whole and unlocked for the next run.
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music / "z");
    // Files 0000 to 0599 go at the top and 0600 to 0699 in z. Top-level files come before the
    // subfolder, so record n must hold file n - 1.
    constexpr int kFiles = 700;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.mp3", i);
        // Files alternate between two fixtures, so many share content, yet none counts as a
        // duplicate within one run.
        CopyFixture(i % 2 ? "tag-only-128-bytes.mp3" : "truncated-in-second-frame.mp3",
                    i < 600 ? music : music / "z", name);
    }
    const fs::path catalog = dir / "k.kvk";
    // The first pass adds no flag and the second adds --no-crc. The catalog is removed first, so
    // each pass starts empty.
    for (const char* crc : {"", "--no-crc"}) {
        SCOPED_TRACE(crc);
        fs::remove(catalog);
        std::vector<std::string> args{"catalog", "add", catalog.string(), music.string(), "--label", "L"};
        if (*crc)
            args.emplace_back(crc);
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.out, Summary(kFiles, kFiles, 0));
        const CatalogTable table = Load(catalog);
        ASSERT_EQ(table.Count(), static_cast<std::size_t>(kFiles));
        for (std::size_t n = 1; n <= table.Count(); ++n) {
            const fs::path p(std::string(table.Record(n).Path()));
            ASSERT_EQ(std::stoi(p.stem().string()), static_cast<int>(n - 1)) << p;
        }
    }
}
