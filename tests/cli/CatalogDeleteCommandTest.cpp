/*
 * Runs "catalog delete" on a three-record catalog built from fixed lines and compares the whole
 * file afterwards, byte for byte, with the lines that should remain. Records are picked by number
 * with --records or by disk label with --disk. Refusals must leave stdout and every file
 * untouched, and HasTemporary must find nothing left in the folder. Further tests run the binary,
 * two runs at once, and a catalog with a 255-character name next to a user's "~" file.
 */
#include "cli/CliRunner.h"

#include "catalog/CatalogFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;
namespace fs = std::filesystem;

namespace {

const std::string kHeader = std::string(korvan::kCatalogHeader) + "\r\n";
// Every line ends in CRLF like the header, so each expected file below is a plain concatenation.
const std::string kR1 = "E:\\01.mp3;CD 1;1;;;;0;;;;;;;\r\n";
const std::string kR2 = "F:\\02.mp3;Disk \xE8. 2,;2;;;;0;;;;;;;\r\n"; // "Disk č. 2;" as adding stores it
const std::string kR3 = "E:\\03.mp3;CD 1;3;;;;0;;;;;;;\r\n";
const std::string kCatalog = kHeader + kR1 + kR2 + kR3;

std::string ReadText(const fs::path& path)
{
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(CatalogDeleteCommand, DeletesByNumberOrDisk)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string file;
    };
    // A repeated number counts once: "3" given twice removes one record. --disk "CD 1" takes
    // records 1 and 3. Deleting all three leaves the header alone.
    const Case cases[]{
        {{"--records", "1,3"}, "removed: 2, remaining: 1\n", kHeader + kR2},
        {{"--records", "3", "--records", "3"}, "removed: 1, remaining: 2\n", kHeader + kR1 + kR2},
        {{"--records", "2", "--json"}, "{\"removed\":1,\"remaining\":2}\n", kHeader + kR1 + kR3},
        {{"--disk", "CD 1"}, "removed: 2, remaining: 1\n", kHeader + kR2},
        // The label as it was given to "catalog add", in UTF-8 and with its ";".
        {{"--disk", "Disk \xc4\x8d. 2;"}, "removed: 1, remaining: 2\n", kHeader + kR1 + kR3},
        {{"--records", "1,2,3"}, "removed: 3, remaining: 0\n", kHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.at(1));
        // Each case gets a fresh folder and a fresh copy of the three records, so no case depends
        // on another.
        TempDir dir;
        WriteText(dir / "cd.kvk", kCatalog);
        std::vector<std::string> args{"catalog", "delete", (dir / "cd.kvk").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(ReadText(dir / "cd.kvk"), c.file);
        EXPECT_FALSE(HasTemporary(dir));
    }
}

TEST(CatalogDeleteCommand, RefusalsChangeNothing)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", kCatalog);
    WriteText(dir / "notes.kvk", "just notes\r\n");
    WriteText(dir / "locked.kvk", kCatalog);
    ::chmod((dir / "locked.kvk").c_str(), 0444);
    const std::string cd = (dir / "cd.kvk").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // "2,4" names one valid and one invalid record, and the file stays unchanged, so the whole
    // list is checked before anything is deleted.
    const Case cases[]{
        {"unknown record", {cd, "--records", "2,4"}, kExitUsage, "no record 4"},
        {"record 0", {cd, "--records", "0"}, kExitUsage, "no record 0"},
        {"not a number", {cd, "--records", "1,x"}, kExitUsage, "not a record number: x"},
        {"negative", {cd, "--records=-1"}, kExitUsage, "-1"},
        {"neither option", {cd}, kExitUsage, "--records or --disk"},
        {"both options", {cd, "--records", "1", "--disk", "CD 1"}, kExitUsage, "excludes"},
        {"unknown disk", {cd, "--disk", "CD 9"}, kExitFailed, "no record has the disk label CD 9"},
        {"missing catalog",
         {(dir / "none.kvk").string(), "--records", "1"},
         kExitFailed,
         "No such file or directory"},
        {"not a catalog",
         {(dir / "notes.kvk").string(), "--records", "1"},
         kExitFailed,
         "notes.kvk: not a catalog file"},
        {"read-only catalog", {(dir / "locked.kvk").string(), "--records", "1"}, kExitFailed, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"catalog", "delete"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Every refusal left all three files exactly as written.
    EXPECT_EQ(ReadText(dir / "cd.kvk"), kCatalog);
    EXPECT_EQ(ReadText(dir / "locked.kvk"), kCatalog);
    EXPECT_EQ(ReadText(dir / "notes.kvk"), "just notes\r\n");
    EXPECT_FALSE(HasTemporary(dir));
}

TEST(CatalogDeleteCommand, BinaryRewritesTheFile)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", kCatalog);
    const CliResult r = RunCliBinary(
        {"catalog", "delete", (dir / "cd.kvk").string(), "--disk", "Disk \xc4\x8d. 2;", "--json"},
        (dir / "err.txt").string());
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["removed"], 1);
    EXPECT_EQ(ReadText(dir / "cd.kvk"), kHeader + kR1 + kR3);
}

// Two commands deleting from one catalog at once: each deletes one record or says the catalog
// changed and deletes nothing; the catalog never loses more than what the runs reported deleted.
TEST(CatalogDeleteCommand, ConcurrentRunsLoseNothing)
{
    TempDir dir;
    const std::string cd = (dir / "cd.kvk").string();
    // Eight rounds give the two runs several chances to overlap.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        WriteText(dir / "cd.kvk", kCatalog);
        CliResult first, second;
        std::thread other([&] {
            second = RunCliBinary({"catalog", "delete", cd, "--records", "2"}, (dir / "err2.txt").string());
        });
        first = RunCliBinary({"catalog", "delete", cd, "--records", "1"}, (dir / "err1.txt").string());
        other.join();
        // Each run must exit with a code no greater than kExitFailed.
        ASSERT_LE(first.code, kExitFailed) << first.err;
        ASSERT_LE(second.code, kExitFailed) << second.err;
        // Numbers name records of the file as each run read it: a run that came second deletes
        // its number from the file the first one left.
        std::string expected;
        // When both runs succeed the order decides the result. If 1 goes first, R2 and R3 remain
        // and number 2 then deletes R3, leaving R2. If 2 goes first, R1 and R3 remain and number 1
        // then deletes R1, leaving R3. Any other content fails.
        if (first.code == kExitOk && second.code == kExitOk)
            expected = ReadText(dir / "cd.kvk") == kHeader + kR2 ? kHeader + kR2 : kHeader + kR3;
        else if (first.code == kExitOk)
            expected = kHeader + kR2 + kR3;
        else if (second.code == kExitOk)
            expected = kHeader + kR1 + kR3;
        else
            expected = kCatalog;
        EXPECT_EQ(ReadText(dir / "cd.kvk"), expected);
        EXPECT_FALSE(HasTemporary(dir));
    }
}

// A catalog of the longest legal name can be rewritten, and the user's "CATALOG~" stays.
TEST(CatalogDeleteCommand, LongNamesAndTheUsersBackup)
{
    TempDir dir;
    // 251 'k' characters plus ".kvk" make a 255-character name.
    const fs::path cd = dir / (std::string(251, 'k') + ".kvk");
    WriteText(cd, kCatalog);
    WriteText(dir / "cd.kvk", kCatalog);
    WriteText(dir / "cd.kvk~", "notes\n");
    for (const fs::path& catalog : {cd, dir / "cd.kvk"}) {
        const CliResult r = RunCliInProcess({"catalog", "delete", catalog.string(), "--records", "1"});
        EXPECT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(ReadText(catalog), kHeader + kR2 + kR3);
    }
    // Rewriting cd.kvk left the existing cd.kvk~ and its text untouched.
    EXPECT_EQ(ReadText(dir / "cd.kvk~"), "notes\n");
}
