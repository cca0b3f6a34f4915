/*
 * Exercises the catalog subcommands that compare a disk folder with its records or combine
 * catalogs: update, verify, add, find --by-disk and merge. Catalogued and the DiskFixture helpers
 * build a catalog holding a disk labelled CD07, and other helpers change files on that disk. Each
 * test then runs a command in process and checks its exit code, its report as text or one-line
 * JSON, and whether the catalog file changed. Refusals and dry runs must leave the catalog byte
 * for byte as it was. An applied update must be undoable through the journal.
 */
#include "cli/CliRunner.h"

#include "catalog/DiskFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

using namespace korvan;
using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// True when part occurs anywhere in text. An empty part always matches, which is what the usage
// case with an empty message relies on.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts newline characters, so a JSON report is one line when this gives 1; a last line without
// '\n' is not counted.
std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// The disk "CD07" of 300 files, changed: a dry run reports every class and writes nothing; the run
// itself changes only CD07's lines and leaves a catalog every reader takes.
TEST(CatalogUpdateCommand, ReportsTheChangesOfADiskThenAppliesThem)
{
    Catalogued c(300);
    ChangeTheDisk(c);
    const std::string before = ReadFileText(c.catalog);
    const std::string cat = c.catalog.string();
    // Journal entries for this scope go to a folder inside the test directory, so the later "undo
    // --last" finds the update made here.
    ScopedJournalDir journal(c.dir / "journal");

    const CliResult dry =
        RunCliInProcess({"catalog", "update", cat, "CD07", c.disk.string(), "--dry-run", "--json"});
    ASSERT_EQ(dry.code, kExitOk) << dry.err;
    EXPECT_EQ(ReadFileText(c.catalog), before);
    EXPECT_EQ(LineCount(dry.out), 1u);
    const Json report = Json::parse(dry.out);
    EXPECT_EQ(report["label"], "CD07");
    EXPECT_EQ(report["applied"], false);
    // The counts cover the 300 old records: 280 kept + 5 removed + 3 moved + 10 tag edited + 2
    // content changed = 300. The 7 added are files that have no record.
    EXPECT_EQ(
        report["counts"],
        Json::parse(R"({"kept":280,"removed":5,"added":7,"moved":3,"tag edited":10,"content changed":2,)"
                    R"("cannot tell":0})"));
    // Without --all the kept class is left out, so there are 5 + 7 + 3 + 10 + 2 + 0 = 27 rows.
    ASSERT_EQ(report["rows"].size(), 27u); // kept rows only with --all
    const Json& row = report["rows"][0];
    // Every row carries all five keys, even where one of the paths does not apply.
    for (const char* key : {"class", "record", "old_path", "new_path", "detail"})
        EXPECT_TRUE(row.contains(key)) << key;

    const CliResult run = RunCliInProcess({"catalog", "update", cat, "CD07", c.disk.string()});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_TRUE(Has(run.out, "tag edited: 10")) << run.out;
    EXPECT_TRUE(Has(run.out, "the catalog is updated")) << run.out;
    EXPECT_TRUE(Has(run.out, "removed\t")) << run.out;
    const std::string after = ReadFileText(c.catalog);
    // Lines that do not mention CD07 must be identical before and after, so the update rewrites
    // only that disk's records.
    EXPECT_EQ(LinesNotOf(after, "CD07"), LinesNotOf(before, "CD07"));
    const CliResult show = RunCliInProcess({"catalog", "show", cat});
    EXPECT_EQ(show.code, kExitOk);
    // Counts 302 CD07 records (300 − 5 removed + 7 added) plus the 3 and 2 records of the other
    // disks; show prints one line per record.
    EXPECT_EQ(LineCount(show.out), 3u + 302u + 2u);
    const CliResult stats = RunCliInProcess({"catalog", "stats", cat, "--json"});
    // The updated catalog must still load for stats and still hold three disk labels.
    EXPECT_EQ(Json::parse(stats.out)["disks"], 3);

    // Journaled: the undo gives the catalog back to the byte.
    const CliResult undo = RunCliInProcess({"undo", "--last"});
    EXPECT_EQ(undo.code, kExitOk) << undo.err;
    EXPECT_EQ(ReadFileText(c.catalog), before);
}

TEST(CatalogUpdateCommand, WritesNothingWhenItShouldNot)
{
    // A disk of six files is enough, because every case here must stop before writing.
    Catalogued c(6);
    const std::string before = ReadFileText(c.catalog);
    const std::string cat = c.catalog.string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Each case fails, or for the dry run only reports, before any write. `says` is matched on
    // standard error, so the dry run prints the most-removed warning there while still exiting
    // kExitOk. Labels are compared by case, and matching CD07's records against cd02's folder
    // would drop most of them.
    const Case cases[] = {
        {"a label differing in case",
         {"catalog", "update", cat, "cd07", c.disk.string()},
         kExitFailed,
         "labels differing in case are different labels"},
        {"a label not there",
         {"catalog", "update", cat, "CD99", c.disk.string()},
         kExitFailed,
         "no disk labelled"},
        {"another disk's folder",
         {"catalog", "update", cat, "CD07", (c.dir / "cd02").string()},
         kExitFailed,
         "most records would be removed"},
        {"a missing folder",
         {"catalog", "update", cat, "CD07", (c.dir / "none").string()},
         kExitFailed,
         "cannot read the folder"},
        {"not a catalog",
         {"catalog", "update", (c.disk / "a" / "000.mp3").string(), "CD07", c.disk.string()},
         kExitFailed,
         "not a catalog"},
        {"a dry run of another folder",
         {"catalog", "update", cat, "CD07", (c.dir / "cd02").string(), "--dry-run"},
         kExitOk,
         "most records would be removed"},
        {"missing arguments", {"catalog", "update", cat, "CD07"}, kExitUsage, ""},
    };
    // After every case the catalog text is compared with the original, so a refused run that wrote
    // even part of the file fails here.
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const CliResult r = RunCliInProcess(t.args);
        EXPECT_EQ(r.code, t.code) << r.err;
        EXPECT_TRUE(Has(r.err, t.says)) << r.err;
        EXPECT_EQ(ReadFileText(c.catalog), before);
    }
    // Asked for, the other folder replaces the disk's records.
    const CliResult forced = RunCliInProcess(
        {"catalog", "update", cat, "CD07", (c.dir / "cd02").string(), "--force", "--no-journal", "--json"});
    EXPECT_EQ(forced.code, kExitOk) << forced.err;
    EXPECT_EQ(Json::parse(forced.out)["applied"], true);
}

// The report is written row by row from the catalog's own bytes: names that need escaping or
// converting (a quote, Czech letters in Windows-1250) and every kind of cell (null paths, a detail
// with quotes) come out as valid JSON and as the names the disk holds.
TEST(CatalogUpdateCommand, ReportsNamesThatNeedEscapingExactly)
{
    Catalogued c(2);
    const fs::path odd = c.dir / "odd";
    const std::string names[] = {"uvozovka \"x\".mp3", "Šíp žluťoučký.mp3", "čárka.mp3", "pryč.mp3"};
    for (int i = 0; i < 4; ++i)
        WriteDiskFile(odd / names[i], static_cast<uint32_t>(70000 + i));
    // The order matters. names[2] gets a tag with a comma before AddDisk records it, and its audio
    // changes afterwards. names[3] is deleted after cataloguing. The report must therefore see one
    // removed file and one changed file whose recorded tag holds a comma.
    Retag(odd / names[2], "a, b");
    AddDisk(c.catalog, odd, "ODD");
    ChangeAudio(odd / names[2]);
    fs::remove(odd / names[3]);
    const std::string cat = c.catalog.string();

    const CliResult json =
        RunCliInProcess({"catalog", "update", cat, "ODD", odd.string(), "--dry-run", "--json", "--all"});
    ASSERT_EQ(json.code, kExitOk) << json.err;
    EXPECT_EQ(LineCount(json.out), 1u);
    const Json report = Json::parse(json.out);
    EXPECT_EQ(report["label"], "ODD");
    // records counts the four catalogued files and found the three still on disk; one removal out
    // of four does not count as most records removed.
    EXPECT_EQ(report["records"], 4);
    EXPECT_EQ(report["found"], 3);
    EXPECT_EQ(report["most_removed"], false);
    struct Want {
        const char* kind;
        bool file;
        const char* detail;
    };
    const Want wants[] = {{"kept", true, ""},
                          {"kept", true, ""},
                          {"cannot tell", true, "a \",\" in the recorded tag may have been \";\""},
                          {"removed", false, ""}};
    ASSERT_EQ(report["rows"].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        // Rows are looked up by the end of old_path, not by position, so the test does not depend
        // on row order. Requiring "/" and a longer path makes the name match a whole last
        // component.
        const auto row = std::find_if(report["rows"].begin(), report["rows"].end(), [&](const Json& r) {
            const std::string path = r["old_path"];
            return path.size() > names[i].size() && path.ends_with("/" + names[i]);
        });
        ASSERT_NE(row, report["rows"].end()) << json.out;
        EXPECT_EQ((*row)["class"], wants[i].kind);
        EXPECT_TRUE((*row)["record"].is_number_integer());
        EXPECT_EQ((*row)["detail"], wants[i].detail);
        // For a file still present the new path equals the old one; for the removed file new_path
        // is JSON null, not an empty string.
        if (wants[i].file)
            EXPECT_EQ((*row)["new_path"], (*row)["old_path"]);
        else
            EXPECT_TRUE((*row)["new_path"].is_null());
    }

    // Without --all or --json the text report prints one line per row that is not kept, plus a
    // summary. Here that makes 3 lines: the cannot-tell row, the removed row and the totals.
    const CliResult text = RunCliInProcess({"catalog", "update", cat, "ODD", odd.string(), "--dry-run"});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    EXPECT_FALSE(Has(text.out, "kept\t")) << text.out; // kept rows only with --all
    // A text row holds the path followed by a tab.
    EXPECT_TRUE(Has(text.out, "/" + names[2] + "\t")) << text.out;
    EXPECT_TRUE(Has(text.out, "removed\t")) << text.out;
    EXPECT_TRUE(Has(text.out, "kept: 2, removed: 1, added: 0, moved: 0, tag edited: 0, content changed: 0, "
                              "cannot tell: 1; nothing written\n"))
        << text.out;
    EXPECT_EQ(LineCount(text.out), 3u);
}

TEST(CatalogVerifyCommand, ExitsOneWhenAFileDiffersAndNamesIt)
{
    // Four records that all match at first; later file 2 gets new audio and file 3 is deleted,
    // which leaves 2 good.
    Catalogued c(4);
    const std::string before = ReadFileText(c.catalog);
    const std::vector<std::string> args{"catalog", "verify", c.catalog.string(), "CD07", c.disk.string()};
    const CliResult good = RunCliInProcess(args);
    EXPECT_EQ(good.code, kExitOk) << good.err;
    EXPECT_TRUE(Has(good.out, "records: 4, good: 4, missing: 0")) << good.out;

    ChangeAudio(c.File(2));
    fs::remove(c.File(3));
    std::vector<std::string> json = args;
    json.push_back("--json");
    const CliResult bad = RunCliInProcess(json);
    // Any bad file makes verify exit kExitFailed. Rows appear only for the differing and the
    // missing file, here in record order, and file is null for the missing one.
    EXPECT_EQ(bad.code, kExitFailed);
    const Json result = Json::parse(bad.out);
    EXPECT_EQ(result["good"], 2);
    ASSERT_EQ(result["rows"].size(), 2u);
    EXPECT_EQ(result["rows"][0]["problem"], "checksum differs");
    EXPECT_EQ(result["rows"][0]["file"], c.File(2).string());
    EXPECT_EQ(result["rows"][1]["problem"], "missing");
    EXPECT_TRUE(result["rows"][1]["file"].is_null());
    // verify reads the catalog but must not rewrite it.
    EXPECT_EQ(ReadFileText(c.catalog), before);
}

TEST(CatalogAddCommand, RecognisesADiskAlreadyCatalogued)
{
    Catalogued c(25);
    const std::string before = ReadFileText(c.catalog);
    // Adds the folder already catalogued as CD07 under a new label. The command samples files and
    // refuses when they match a disk it already has, here all 20 of the 20 sampled out of 25.
    const std::vector<std::string> again{"catalog",       "add",     c.catalog.string(),
                                         c.disk.string(), "--label", "CD08"};
    const CliResult plain = RunCliInProcess(again);
    EXPECT_EQ(plain.code, kExitFailed);
    EXPECT_TRUE(Has(plain.err, "already in the catalog as \"CD07\" (20 of 20")) << plain.err;

    std::vector<std::string> json = again;
    json.push_back("--json");
    const CliResult facts = RunCliInProcess(json);
    EXPECT_EQ(facts.code, kExitFailed);
    // With --json the facts go to standard output as one object, even though the command fails.
    EXPECT_EQ(Json::parse(facts.out),
              Json::parse(R"({"already_catalogued_as":"CD07","matches":20,"sampled":20})"));
    EXPECT_EQ(ReadFileText(c.catalog), before);

    // Forced, the run goes on to the duplicate test, which keeps the files out one by one.
    std::vector<std::string> forced = again;
    forced.push_back("--force");
    const CliResult run = RunCliInProcess(forced);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    // With --force every one of the 25 files is found to be a duplicate, so nothing is written.
    EXPECT_EQ(run.out, "files found: 25, written: 0, skipped as duplicates: 25\n");
}

TEST(CatalogFindCommand, ByDiskCountsAddUpToThePlainFind)
{
    Catalogued c(10);
    const std::string cat = c.catalog.string();
    const CliResult plain = RunCliInProcess({"catalog", "find", cat, "mp3"});
    ASSERT_EQ(plain.code, kExitOk);
    const CliResult byDisk = RunCliInProcess({"catalog", "find", cat, "mp3", "--by-disk"});
    ASSERT_EQ(byDisk.code, kExitOk);
    // Each --by-disk line is a label, a tab, a hit count and a size ending in " MB"; stoul reads
    // the digits after the tab and stops at the first non-digit.
    std::istringstream rows(byDisk.out);
    std::vector<std::string> labels;
    std::size_t hits = 0;
    for (std::string line; std::getline(rows, line);) {
        const std::size_t tab = line.find('\t');
        labels.push_back(line.substr(0, tab));
        hits += std::stoul(line.substr(tab + 1));
        EXPECT_TRUE(line.ends_with(" MB")) << line;
    }
    // Disks are listed CD07 first, then CD01 and CD02. The hits per disk must add up to the line
    // count of the plain find.
    EXPECT_EQ(labels, (std::vector<std::string>{"CD07", "CD01", "CD02"}));
    EXPECT_EQ(hits, LineCount(plain.out));

    const CliResult json = RunCliInProcess({"catalog", "find", cat, "mp3", "--by-disk", "--json"});
    // The JSON form has one object per line; only the first is checked, CD07 with its 10 files.
    const Json first = Json::parse(json.out.substr(0, json.out.find('\n')));
    EXPECT_EQ(first["disk"], "CD07");
    EXPECT_EQ(first["hits"], 10);
    EXPECT_TRUE(first["megabytes"].is_number());
    // A search with no hits exits kExitFailed.
    EXPECT_EQ(RunCliInProcess({"catalog", "find", cat, "nothing-like-it", "--by-disk"}).code, kExitFailed);
}

TEST(CatalogMergeCommand, StopsOnALabelInBothAndRenamesIt)
{
    TempDir dir;
    const std::string header = std::string(kCatalogHeader) + "\r\n";
    // Two one-record catalogs that both use the label CD1.
    WriteText(dir / "a.kvk", header + "a.mp3;CD1;1;;1;;0;;;;;;;\r\n");
    WriteText(dir / "b.kvk", header + "b.mp3;CD1;2;;2;;0;;;;;;;\r\n");
    const std::string a = (dir / "a.kvk").string();
    const std::string b = (dir / "b.kvk").string();
    const std::string out = (dir / "c.kvk").string();

    // The clash stops the merge before the output file is created.
    const CliResult conflict = RunCliInProcess({"catalog", "merge", a, b, "-o", out});
    EXPECT_EQ(conflict.code, kExitFailed);
    EXPECT_TRUE(Has(conflict.err, "\"CD1\" is in both catalogs")) << conflict.err;
    EXPECT_FALSE(fs::exists(out));

    const CliResult renamed =
        RunCliInProcess({"catalog", "merge", a, b, "-o", out, "--rename-label", "CD1=CD1 (B)", "--json"});
    EXPECT_EQ(renamed.code, kExitOk) << renamed.err;
    // --rename-label OLD=NEW renamed b's label here: a's record keeps CD1 and b's becomes "CD1
    // (B)". a's records are written first.
    EXPECT_EQ(Json::parse(renamed.out), Json::parse(R"({"from_a":1,"from_b":1,"dropped":0})"));
    EXPECT_EQ(ReadFileText(out),
              header + "a.mp3;CD1;1;;1;;0;;;;;;;\r\n" + "b.mp3;CD1 (B);2;;2;;0;;;;;;;\r\n");

    // Naming an input as the output fails even with the clash resolved, and a.kvk stays as it was.
    EXPECT_EQ(RunCliInProcess({"catalog", "merge", a, b, "-o", a, "--rename-label", "CD1=X"}).code,
              kExitFailed);
    EXPECT_EQ(ReadFileText(a), header + "a.mp3;CD1;1;;1;;0;;;;;;;\r\n");
    // A rename value without "=" is a usage error.
    EXPECT_EQ(RunCliInProcess({"catalog", "merge", a, b, "-o", out, "--rename-label", "CD1"}).code,
              kExitUsage);
}
