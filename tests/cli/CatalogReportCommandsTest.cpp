// catalog find, catalog stats and catalog export on a crafted catalog.
#include "cli/CliRunner.h"

#include "catalog/CatalogExport.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;
namespace fs = std::filesystem;

namespace {

// Unlike the other tests' kHeader, this one has no line end; Catalog() adds it.
const std::string kHeader(korvan::kCatalogHeader);
// Three disks; "Píseň" in Windows-1250; record 2 has no CRC, tag or audio data; record 3 has a tag
// text with markup and commas.
const std::vector<std::string> kRecords{
    "E:\\Hudba\\Album\\01.mp3;CD 1;4000000;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;807469056;"
    "P\xED\x73\x65\xF2;Album;Artist;Rock;3;1999;",
    "E:\\02.mp3;CD 2;1536;;;;807469056;;;;;;;",
    "/home/x/Jazz/03.mp3;cd 1;2000000000;192 kbps, 48000 Hz Stereo ;5;1:00:00;807469056;<i>A, B</i>;;;;;;",
};

// The header and each record get CRLF in kRecords order, so record n is kRecords[n - 1].
std::string Catalog()
{
    std::string text = kHeader + "\r\n";
    for (const std::string& r : kRecords)
        text += r + "\r\n";
    return text;
}

std::string ReadString(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(CatalogFindCommand, RowsJsonAndNothingFound)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", Catalog());
    const std::string path = (dir / "cd.kvk").string();

    CliResult r = RunCliInProcess({"catalog", "find", path, "ALBUM"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // Each row holds the number, the file name, the name of the folder that contains the file, and
    // the disk label. "ALBUM" finds record 1 regardless of case.
    EXPECT_EQ(r.out, "1\t01.mp3\tAlbum\tCD 1\n");

    // The keyword arrives in UTF-8 and is compared in Windows-1250.
    r = RunCliInProcess({"catalog", "find", path, "píseň"});
    EXPECT_EQ(r.out, "1\t01.mp3\tAlbum\tCD 1\n");
    // With --case-sensitive the lowercase first letter no longer matches the stored capital, so
    // nothing is found.
    r = RunCliInProcess({"catalog", "find", "--case-sensitive", path, "píseň"});
    EXPECT_EQ(r.code, kExitFailed);

    // "mp3" is in every path, so all three records return, one JSON object per line, each
    // including a comment key.
    r = RunCliInProcess({"catalog", "find", "--json", path, "mp3"});
    EXPECT_EQ(r.code, kExitOk);
    std::istringstream lines(r.out);
    std::vector<int> numbers;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json row = nlohmann::json::parse(line);
        numbers.push_back(row["number"]);
        EXPECT_TRUE(row.contains("comment"));
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    // The date alone holds these digits, and an empty keyword matches nothing.
    for (const char* keyword : {"807469056", ""}) {
        r = RunCliInProcess({"catalog", "find", path, keyword});
        EXPECT_EQ(r.code, kExitFailed) << keyword;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "korvan2-cli: catalog find: no record matches\n");
    }
    // A missing catalog reports the system error text after the file name.
    r = RunCliInProcess({"catalog", "find", (dir / "missing.kvk").string(), "x"});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.err.find("missing.kvk: No such file or directory"), std::string::npos) << r.err;
}

TEST(CatalogStatsCommand, TextAndJson)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", Catalog());
    const std::string path = (dir / "cd.kvk").string();

    CliResult r = RunCliInProcess({"catalog", "stats", "--json", path});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const nlohmann::ordered_json stats = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& item : stats.items())
        keys.push_back(item.key());
    // ordered_json keeps key order, so this checks the exact order the command prints.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "changed", "disks", "records", "total_size",
                                              "total_time", "total_bytes", "total_seconds"}));
    EXPECT_EQ(stats["path"], path);
    EXPECT_NE(stats["changed"], "");
    // Labels are compared with case, so "CD 1", "CD 2" and "cd 1" make three disks.
    EXPECT_EQ(stats["disks"], 3); // "CD 1" and "cd 1" are two disks
    EXPECT_EQ(stats["records"], 3);
    // 4000000 + 1536 + 2000000000 = 2004001536 bytes. Divided by 1024^3 that is about 1.87, shown
    // as "1.9 GB".
    EXPECT_EQ(stats["total_bytes"], 2004001536);
    EXPECT_EQ(stats["total_size"], "1.9 GB");
    // 0:04:10 and 1:00:00 add to 250 + 3600 = 3850 seconds, since record 2 has no time. That
    // prints as 1 h 4 min 10 sec.
    EXPECT_EQ(stats["total_seconds"], 3850);
    EXPECT_EQ(stats["total_time"], "1 h  4 min  10 sec  ");

    r = RunCliInProcess({"catalog", "stats", path});
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_NE(r.out.find("Name: " + path + "\nChanged: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nDisks: 3\nRecords: 3\nTotal size: 1.9 GB\n"
                         "Total time: 1 h  4 min  10 sec  \n"),
              std::string::npos)
        << r.out;

    // A catalog of the header alone is no error here.
    WriteText(dir / "empty.kvk", kHeader + "\r\n");
    r = RunCliInProcess({"catalog", "stats", "--json", (dir / "empty.kvk").string()});
    EXPECT_EQ(r.code, kExitOk);
    // With no records the size is given in MB, as 0.0.
    EXPECT_EQ(nlohmann::json::parse(r.out)["total_size"], "0.0 MB");
}

TEST(CatalogExportCommand, SameBytesAsTheWriterAndNoSilentReplace)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", Catalog());
    const std::string catalog = (dir / "cd.kvk").string();
    korvan::CatalogTable table;
    // The same lines loaded into a CatalogTable give the writers a reference input, numbered 1 to
    // 3 as in the file.
    for (const std::string& record : kRecords)
        table.AddLine(record);

    // The whole catalog beside it, under its name; the path written is printed.
    CliResult r = RunCliInProcess({"catalog", "export", catalog, "--html"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // Without --output the file goes next to the catalog with its extension replaced: cd.kvk gives
    // cd.html.
    EXPECT_EQ(r.out, (dir / "cd.html").string() + "\n");
    // WriteCatalogHtml returns false on success, and its output for records 1 to 3 is the byte
    // reference.
    ASSERT_FALSE(korvan::WriteCatalogHtml(dir / "expected.html", table, {1, 2, 3}));
    EXPECT_EQ(ReadString(dir / "cd.html"), ReadString(dir / "expected.html"));
    EXPECT_NE(ReadString(dir / "cd.html").find("&lt;i&gt;A, B&lt;/i&gt;"), std::string::npos);

    // An existing file is replaced only with --force.
    r = RunCliInProcess({"catalog", "export", catalog, "--html", "--records", "3"});
    // cd.html now exists, so without --force the run fails and the file keeps the full export.
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.err.find("--force"), std::string::npos);
    EXPECT_EQ(ReadString(dir / "cd.html"), ReadString(dir / "expected.html"));

    r = RunCliInProcess(
        {"catalog", "export", catalog, "--csv", "--records", "3,1", "--output", (dir / "out.csv").string()});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // Records come out in the order given, 3 then 1, matching the writer called with {3, 1}.
    ASSERT_FALSE(korvan::WriteCatalogCsv(dir / "expected.csv", table, {3, 1}));
    EXPECT_EQ(ReadString(dir / "out.csv"), ReadString(dir / "expected.csv"));
    r = RunCliInProcess({"catalog", "export", catalog, "--csv", "--records", "2", "--output",
                         (dir / "out.csv").string(), "--force"});
    EXPECT_EQ(r.code, kExitOk);
    // --force replaced out.csv with the head line and record 2 alone.
    EXPECT_EQ(ReadString(dir / "out.csv"), korvan::CsvHead() + korvan::CsvRecord(table.Record(2)));

    // Usage: one format, known record numbers.
    EXPECT_EQ(RunCliInProcess({"catalog", "export", catalog}).code, kExitUsage);
    EXPECT_EQ(RunCliInProcess({"catalog", "export", catalog, "--html", "--csv"}).code, kExitUsage);
    // Record 4 does not exist, and even with --force that is a usage error naming it.
    r = RunCliInProcess({"catalog", "export", catalog, "--csv", "--records", "4", "--force"});
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find("record 4"), std::string::npos);

    // The catalog itself is never the output, whatever --force says; the line names the command.
    r = RunCliInProcess({"catalog", "export", catalog, "--csv", "--output", catalog, "--force"});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_EQ(r.err, "korvan2-cli: catalog export: " + catalog + ": The output is the catalog itself\n");
    // The catalog still holds its original bytes after the refused export.
    EXPECT_EQ(ReadString(dir / "cd.kvk"), Catalog());
}

TEST(CatalogExportCommand, ReadOnlyFolderLeavesTheOldFile)
{
    TempDir dir;
    // The temp folder gets full permissions. ro then gets only read and execute bits, so nothing
    // inside it can be created or replaced.
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directory(dir / "ro");
    WriteText(dir / "ro" / "cd.kvk", Catalog());
    WriteText(dir / "ro" / "cd.csv", "old");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string catalog = (dir / "ro" / "cd.kvk").string();
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const CliResult r = RunCliInProcess({"catalog", "export", catalog, "--csv", "--force"});
        // The lambda's result is the check itself: a failed exit, empty stdout, and stderr naming
        // cd.csv.
        return r.code == kExitFailed && r.out.empty() && r.err.find("cd.csv") != std::string::npos;
    }));
    // The old cd.csv survives the refused --force replace.
    EXPECT_EQ(ReadString(dir / "ro" / "cd.csv"), "old");
}

TEST(CatalogReportCommands, BinaryRunsAll)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", Catalog());
    const std::string catalog = (dir / "cd.kvk").string();
    const std::string err = (dir / "err").string();
    CliResult r = RunCliBinary({"catalog", "find", catalog, "jazz"}, err);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // "jazz" matches record 3 through the Jazz folder in its path, regardless of case.
    EXPECT_EQ(r.out, "3\t03.mp3\tJazz\tcd 1\n");
    r = RunCliBinary({"catalog", "stats", catalog}, err);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    r = RunCliBinary({"catalog", "export", catalog, "--csv"}, err);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // With no --output, the CSV export writes cd.csv next to the catalog.
    EXPECT_TRUE(fs::exists(dir / "cd.csv"));
    r = RunCliBinary({"catalog", "find", catalog, "nowhere"}, err);
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_EQ(r.err, "korvan2-cli: catalog find: no record matches\n");
}
