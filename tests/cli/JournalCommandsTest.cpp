// Every writing command journals its run under the command line, turns it off with --no-journal,
// and refuses to write when the journal cannot be written.
#include "cli/CliRunner.h"

#include "catalog/CatalogDelete.h"
#include "catalog/CatalogFormat.h"
#include "cli/TextEscape.h"
#include "shell/Journal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// A catalog header followed by two records, each ended with CRLF. catalog delete --records counts
// these records from 1, which is why record 1 is the E:\01.mp3 line. Its total size is the
// sizeBefore the journal must record.
const std::string kCatalog = std::string(kCatalogHeader) + "\r\nE:\\01.mp3;CD 1;1;;;;0;;;;;;;\r\n" +
                             "E:\\02.mp3;CD 2;2;;;;0;;;;;;;\r\n";

// a.mp3 and b.mp3 with tags, and a catalog of two records.
void MakeTree(const fs::path& dir)
{
    // Both titles sit with "Band" and "Album" in the tag, and these contain an "a", so the replace
    // command changes both files. The --no-journal test requires every command to change the tree.
    for (const char* title : {"a", "b"}) {
        Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
        Append(bytes, TagRecord(title, "Band", "Album", "1999", "", 3, 17));
        WriteBytes(dir / (std::string(title) + ".mp3"), bytes);
    }
    WriteText(dir / "disks.kvk", kCatalog);
}

// Maps each name in the folder to its bytes. Comparing two snapshots catches a changed content, a
// rename, or a file added or removed.
std::map<std::string, Bytes> Snapshot(const fs::path& dir)
{
    std::map<std::string, Bytes> tree;
    for (const std::string& name : NamesIn(dir))
        tree[name] = ReadBytes(dir / name);
    return tree;
}

struct Command {
    const char* name; // as the error line names it
    std::vector<std::string> args;
    std::size_t files; // files the batch records
};

// Each writes into a.mp3 and b.mp3 (or the catalog) in dir.
std::vector<Command> Commands(const fs::path& dir)
{
    // Paths are built inside the given folder, so each test's copy names its own files. The tests
    // pick commands by index, so the order of this list must be the same on every call.
    const std::string a = (dir / "a.mp3").string(), b = (dir / "b.mp3").string();
    return {
        {"tag set", {"tag", "set", "--title", "Nový název", a, b}, 2},
        {"tag remove", {"tag", "remove", a, b}, 2},
        {"rename", {"rename", "--fields", "title,artist", "--separator", " - ", a, b}, 2},
        {"fill", {"fill", "--fields", "artist", a, b}, 2},
        {"replace", {"replace", "--find", "a", "--with", "x", "--names", "--tags", a, b}, 2},
        {"catalog delete", {"catalog", "delete", (dir / "disks.kvk").string(), "--records", "2"}, 0},
    };
}

// Puts the program name in front as argv[0] and builds the quoted line with
// ShellQuotedCommandLine. The journal header's action must hold exactly this string.
std::string Joined(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"korvan2-cli"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return cli::ShellQuotedCommandLine(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(JournalCommands, EachWritingCommandRecordsOneBatchUnderItsCommandLine)
{
    // probe exists only to count the commands; each command then runs in its own folders.
    TempDir probe;
    for (std::size_t i = 0; i < Commands(probe.path()).size(); ++i) {
        // A fresh tree and journal per command, so exactly one batch file is expected.
        TempDir dir, journal;
        MakeTree(dir.path());
        const Command run = Commands(dir.path())[i];
        SCOPED_TRACE(run.name);
        const ScopedJournalDir env(journal.path());
        const CliResult r = RunCliInProcess(run.args);
        ASSERT_EQ(r.code, 0) << r.err;

        const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
        ASSERT_EQ(batches.size(), 1u);
        JournalBatchRecord batch;
        // ReadJournalBatch is expected to return false when the batch reads without error.
        ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
        EXPECT_EQ(batch.header.source, "cli");
        EXPECT_EQ(batch.header.action, Joined(run.args));
        EXPECT_EQ(batch.end, JournalBatchEnd::Done);
        EXPECT_EQ(batch.files.size(), run.files);
        // Every file in a finished batch must carry its state after the write.
        for (const JournalFileRecord& file : batch.files)
            EXPECT_TRUE(file.after.has_value()) << file.before.name;
    }
}

TEST(JournalCommands, NoJournalWritesNoneAndAnUnwritableJournalStopsEveryCommand)
{
    TempDir probe;
    const std::vector<Command> names = Commands(probe.path());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].name);
        {
            TempDir dir, journal;
            MakeTree(dir.path());
            const auto before = Snapshot(dir.path());
            const ScopedJournalDir env(journal.path());
            std::vector<std::string> args = Commands(dir.path())[i].args;
            // --no-journal is appended after the file arguments.
            args.push_back("--no-journal");
            const CliResult r = RunCliInProcess(args);
            EXPECT_EQ(r.code, 0) << r.err;
            // The command still changes the tree, yet the journal folder gets no file at all.
            EXPECT_NE(Snapshot(dir.path()), before);
            EXPECT_TRUE(NamesIn(journal.path()).empty());
        }
        {
            TempDir dir, journal;
            MakeTree(dir.path());
            const auto before = Snapshot(dir.path());
            // A regular file where the journal folder should be: refused even to root.
            const fs::path notAFolder = journal / "journal";
            // An empty regular file takes the place where the journal folder should be.
            WriteText(notAFolder, "");
            const ScopedJournalDir env(notAFolder);
            const CliResult r = RunCliInProcess(Commands(dir.path())[i].args);
            // The command exits 1 with "korvan2-cli: <command>: journal: " and the path of that
            // file, and the snapshot is unchanged, so nothing was written before the journal
            // failed.
            EXPECT_EQ(r.code, 1);
            const std::string prefix = "korvan2-cli: " + std::string(names[i].name) + ": journal: ";
            EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
            EXPECT_NE(r.err.find(notAFolder.string()), std::string::npos) << r.err;
            EXPECT_EQ(Snapshot(dir.path()), before);
        }
    }
}

TEST(JournalCommands, CatalogDeleteRecordsTheRemovedLinesAndBothHashes)
{
    TempDir dir, journal;
    MakeTree(dir.path());
    const ScopedJournalDir env(journal.path());
    const fs::path catalog = dir / "disks.kvk";
    // --records 1 removes the first record, the E:\01.mp3 line.
    const CliResult r = RunCliInProcess({"catalog", "delete", catalog.string(), "--records", "1"});
    ASSERT_EQ(r.code, 0) << r.err;

    const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
    ASSERT_EQ(batches.size(), 1u);
    JournalBatchRecord batch;
    ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
    EXPECT_EQ(batch.header.operation, "catalog delete");
    ASSERT_FALSE(batch.catalogChanges.empty());
    const JournalCatalogChange& change = batch.catalogChanges.back();
    EXPECT_EQ(change.catalog, catalog.string());
    // The removed line is recorded with its number, 1, and its text without the line ending.
    EXPECT_EQ(change.removed, (std::vector<JournalCatalogLine>{{1, "E:\\01.mp3;CD 1;1;;;;0;;;;;;;"}}));
    // The "before" values are taken from kCatalog, the text MakeTree wrote. The "after" values are
    // taken from the file on disk.
    EXPECT_EQ(change.sizeBefore, kCatalog.size());
    EXPECT_EQ(change.hashBefore, JournalContentHash(kCatalog));
    const Bytes after = ReadBytes(catalog);
    EXPECT_EQ(change.sizeAfter, after.size());
    EXPECT_EQ(change.hashAfter, JournalContentHash(std::string(after.begin(), after.end())));
    EXPECT_NE(change.hashAfter, change.hashBefore);
}

TEST(JournalCommands, TheCommandLineIsQuotedWhereAShellWouldSplitIt)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Plain words stay bare. A space or an empty argument is wrapped in single quotes. A quote
    // inside is written as '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'. $ and *
    // are quoted so no shell expands them.
    const Case cases[]{
        {{"tag", "set", "--title=X", "/music/a.mp3"}, "korvan2-cli tag set --title=X /music/a.mp3"},
        {{"--title", "Two words", ""}, "korvan2-cli --title 'Two words' ''"},
        {{"it's", "$HOME", "*.mp3"}, "korvan2-cli 'it'\\''s' '$HOME' '*.mp3'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(c.args), c.line);
}
