/*
 * Tests removing numbered records from a catalog file. The deletion rewrites the file through a
 * temporary file that is renamed over the catalog. Each test writes a catalog into a fresh
 * TempDir, runs DeleteCatalogRecords or CatalogDeleter, compares the resulting bytes exactly, and
 * uses HasTemporary to require that no temporary file is left. Record numbers start at 1 and do
 * not count the header line. FailingSystem fault points, real permission and file-type problems, a
 * flock held by another descriptor, and forked processes force the failure and race paths. A
 * LoadedFrom stamp taken by LoadCatalog lets the deletion refuse a file that changed after it was
 * loaded.
 */
#include "catalog/CatalogDelete.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogLoader.h"
#include "shell/RegularFile.h"
#include "support/FailingSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvan;
using korvan::test::FailingSystem;
using korvan::test::HasTemporary;
using korvan::test::ReadBytes;
using korvan::test::TempDir;
using korvan::test::WriteText;
namespace fs = std::filesystem;

namespace {

// The header ends with CR LF because the rewrite writes CR LF after every line it keeps, so
// expected texts can be built by concatenation.
const std::string kHeader = std::string(kCatalogHeader) + "\r\n";
// Each record has fourteen fields separated by thirteen semicolons. This one holds bytes above
// 127, which must come through the rewrite unchanged.
const std::string kR1 = "E:\\A\\01.mp3;CD 1;1000;;-1;;807469056;P\xEDse\xF2;;;;;;\r\n";
const std::string kR2 = "E:\\A\\02.mp3;CD 1;2000;;5;;807469056;;;;;;;c\r\n";
const std::string kR3 = "F:\\03.mp3;CD 2;3000;;;;807469056;;;;;;;\r\n";
// The three records in order; record n of the deletion is kRn here.
const std::string kCatalog = kHeader + kR1 + kR2 + kR3;

// Returns the raw bytes as a string, so comparisons see every CR, LF and 0x1A.
std::string ReadText(const fs::path& path)
{
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// A catalog larger than one write block, so a write can fail halfway.
std::string LargeCatalog()
{
    // 3000 records of roughly a hundred bytes each, so the 100000-byte disk-full case stops well
    // inside the file and the last one 300 bytes before its end.
    std::string text = kHeader;
    for (int i = 0; i < 3000; ++i)
        text += "E:\\Hudba\\Album " + std::to_string(i) + "\\song.mp3;CD " + std::to_string(i % 7) +
                ";4000000;128 kbps, 44100 Hz Joint Stereo ;" + std::to_string(i * 7919) +
                ";0:04:10;807469056;;;;;;;\r\n";
    return text;
}

} // namespace

// Every case starts from the same three-record catalog, so the expected record count is always 3
// minus the number removed.
TEST(CatalogDelete, RemovesExactlyTheNumberedLines)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> numbers;
        std::string expected;
        std::size_t removed;
    };
    const Case cases[]{
        {"first", {1}, kHeader + kR2 + kR3, 1},
        {"last", {3}, kHeader + kR1 + kR2, 1},
        {"middle", {2}, kHeader + kR1 + kR3, 1},
        {"all leave the header", {1, 2, 3}, kHeader, 3},
        {"order and repeats do not matter", {3, 1, 3}, kHeader + kR2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteText(dir / "cd.kvk", kCatalog);
        const CatalogDeleteResult r = DeleteCatalogRecords(dir / "cd.kvk", c.numbers);
        EXPECT_EQ(r.status, CatalogDeleteStatus::Deleted);
        EXPECT_EQ(r.removed, c.removed);
        // remaining counts records left after the deletion; the header is never counted.
        EXPECT_EQ(r.remaining, 3 - c.removed);
        EXPECT_EQ(ReadText(dir / "cd.kvk"), c.expected);
        EXPECT_FALSE(HasTemporary(dir));
    }
}

TEST(CatalogDelete, ReadsLinesByTheCatalogRulesAndWritesCrLf)
{
    // A lone LF is a byte of its line, the last line needs no line end, and 0x1A ends the data; the
    // bytes from the 0x1A on are kept, as appends keep them.
    TempDir dir;
    // Only CR or CR LF ends a line, so this record, with an LF inside its eighth field, is read
    // and kept as a single line.
    const std::string lfInField = "E:\\x.mp3;CD;1;;;;0;a\nb;;;;;;\r\n";
    WriteText(dir / "cd.kvk", kHeader + kR1 + lfInField + "E:\\y.mp3;CD;2;;;;0;;;;;;;\x1A" + "junk");
    ASSERT_EQ(DeleteCatalogRecords(dir / "cd.kvk", {1}).status, CatalogDeleteStatus::Deleted);
    // The last record had no line end; it gets CR LF, and the 0x1A with the bytes after it follows
    // unchanged.
    EXPECT_EQ(ReadText(dir / "cd.kvk"), kHeader + lfInField + "E:\\y.mp3;CD;2;;;;0;;;;;;;\r\n\x1A" + "junk");
}

// Every refusal must leave the file byte for byte as it was and report removed as 0, even when
// some of the numbers were valid.
TEST(CatalogDelete, RefusalsLeaveTheCatalogUntouched)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::size_t> numbers;
        CatalogDeleteStatus status;
    };
    const Case cases[]{
        {"record 0", kCatalog, {0}, CatalogDeleteStatus::UnknownRecord},
        {"past the last record", kCatalog, {2, 4}, CatalogDeleteStatus::UnknownRecord},
        {"not a catalog", kCatalog + "\r\n" + kR1, {1}, CatalogDeleteStatus::NotCatalog},
        {"empty file", "", {1}, CatalogDeleteStatus::NotCatalog},
        {"nothing to delete", kCatalog, {}, CatalogDeleteStatus::Deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteText(dir / "cd.kvk", c.content);
        const auto before = ReadBytes(dir / "cd.kvk");
        const CatalogDeleteResult r = DeleteCatalogRecords(dir / "cd.kvk", c.numbers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.removed, 0u);
        EXPECT_EQ(ReadBytes(dir / "cd.kvk"), before);
        EXPECT_FALSE(HasTemporary(dir));
    }
}

// Every point where the rewrite can fail keeps the old catalog byte for byte, with its mode, and
// leaves no temporary file.
TEST(CatalogDelete, EveryFailurePointKeepsTheOldCatalog)
{
    // Only a file larger than one write block lets a disk-full fault hit the first block, a later
    // block, or the end.
    const std::string large = LargeCatalog();
    struct Case {
        const char* name;
        FailingSystem::Faults faults;
        CatalogRewriteStep step;
    };
    // at fails the one named step; full lets writes through until the given byte count and then
    // fails them as a full disk.
    auto at = [](FaultPoint point) {
        FailingSystem::Faults f;
        f.failAt = point;
        return f;
    };
    auto full = [](int64_t bytes) {
        FailingSystem::Faults f;
        f.failWritesAfter = bytes;
        return f;
    };
    // Each fault must be reported as the CatalogRewriteStep it hit; every disk-full variant
    // reports Write, from zero bytes up to 300 bytes short of the whole file.
    const Case cases[]{
        {"check", at(FaultPoint::Check), CatalogRewriteStep::Check},
        {"create", at(FaultPoint::Create), CatalogRewriteStep::Create},
        {"lock", at(FaultPoint::Lock), CatalogRewriteStep::Lock},
        {"read", at(FaultPoint::Read), CatalogRewriteStep::Read},
        {"write", at(FaultPoint::Write), CatalogRewriteStep::Write},
        {"flush", at(FaultPoint::Flush), CatalogRewriteStep::Flush},
        {"rename", at(FaultPoint::Rename), CatalogRewriteStep::Rename},
        {"disk full at once", full(0), CatalogRewriteStep::Write},
        {"disk full in the first block", full(1000), CatalogRewriteStep::Write},
        {"disk full in a later block", full(100000), CatalogRewriteStep::Write},
        {"disk full near the end", full(static_cast<int64_t>(large.size()) - 300), CatalogRewriteStep::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path catalog = dir / "cd.kvk";
        WriteText(catalog, large);
        // An unusual mode, so the later stat can tell whether the mode survived a failed rewrite.
        ASSERT_EQ(::chmod(catalog.c_str(), 0640), 0);
        const auto before = ReadBytes(catalog);
        CatalogTable table;
        // The stamp is taken before any fault, so the deletion passes its changed-since-load check
        // and reaches the step being tested.
        ASSERT_EQ(LoadCatalog(catalog, table).status, CatalogLoadStatus::Loaded);

        // The FailingSystem exists only inside this lambda, so its faults affect the deletion and
        // not the reads and stat calls that check the result.
        const CatalogDeleteResult r = [&] {
            FailingSystem failing(c.faults);
            // Records 1 and 1500 sit at the start and the middle, so the rewrite has to copy data
            // on both sides of a removed line.
            return DeleteCatalogRecords(catalog, {1, 1500}, table.LoadedFrom);
        }();
        EXPECT_EQ(r.status, CatalogDeleteStatus::Failed);
        EXPECT_EQ(r.step, c.step);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(ReadBytes(catalog), before);
        EXPECT_FALSE(HasTemporary(catalog.parent_path()));
        struct stat st {};
        ASSERT_EQ(::stat(catalog.c_str(), &st), 0);
        // Masking with 07777 compares only the permission bits and ignores the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // The catalog is still the one loaded: nothing about it changed.
        EXPECT_EQ(GetCatalogFileStamp(catalog), table.LoadedFrom);
    }
}

// Each case works in a subfolder d of the TempDir, so d can be made read-only and then restored to
// 0755 right after the call, before the checks read it.
TEST(CatalogDelete, RealRefusalsAreReportedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        void (*arrange)(const fs::path& dir);
        const char* catalog;
        std::error_code error;
    };
    const Case cases[]{
        {"read-only catalog", [](const fs::path& d) { ::chmod((d / "cd.kvk").c_str(), 0444); }, "cd.kvk",
         std::make_error_code(std::errc::permission_denied)},
        {"read-only folder", [](const fs::path& d) { ::chmod(d.c_str(), 0555); }, "cd.kvk",
         std::make_error_code(std::errc::permission_denied)},
        {"missing catalog", [](const fs::path&) {}, "none.kvk",
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"catalog is a folder", [](const fs::path& d) { fs::create_directory(d / "dir.kvk"); }, "dir.kvk",
         std::make_error_code(std::errc::is_a_directory)},
        {"catalog is a FIFO", [](const fs::path& d) { ::mkfifo((d / "fifo.kvk").c_str(), 0644); }, "fifo.kvk",
         make_error_code(FileError::NotRegularFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir outer;
        const fs::path dir = outer / "d";
        fs::create_directory(dir);
        WriteText(dir / "cd.kvk", kCatalog);
        c.arrange(dir);
        const CatalogDeleteResult r = DeleteCatalogRecords(dir / c.catalog, {1});
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(r.status, CatalogDeleteStatus::Failed);
        EXPECT_EQ(r.error, c.error);
        // The real catalog is checked in every case, including those that named a different file.
        EXPECT_EQ(ReadText(dir / "cd.kvk"), kCatalog);
        EXPECT_FALSE(HasTemporary(dir));
    }
}

TEST(CatalogDelete, ACatalogChangedSinceLoadingIsRefused)
{
    TempDir dir;
    const fs::path catalog = dir / "cd.kvk";
    WriteText(catalog, kCatalog);
    CatalogTable table;
    ASSERT_EQ(LoadCatalog(catalog, table).status, CatalogLoadStatus::Loaded);
    // The stamp must be set for the changed-since-load check to apply; the appended line changes
    // the file after it was taken.
    ASSERT_TRUE(table.LoadedFrom);
    // Another program appends a disk: record numbers of the loaded table no longer fit the file.
    ASSERT_FALSE(AppendCatalogLine(catalog, "G:\\04.mp3;CD 3;4000;;;;807469056;;;;;;;"));
    // Holds the three records plus the appended fourth, which the refused deletion must leave as
    // it is.
    const std::string appended = ReadText(catalog);

    const CatalogDeleteResult r = DeleteCatalogRecords(catalog, {1}, table.LoadedFrom);
    EXPECT_EQ(r.status, CatalogDeleteStatus::Changed);
    EXPECT_EQ(ReadText(catalog), appended);
    EXPECT_FALSE(HasTemporary(catalog.parent_path()));

    // Loaded again, the numbers fit and the deletion goes through.
    ASSERT_EQ(LoadCatalog(catalog, table).status, CatalogLoadStatus::Loaded);
    // After reloading, record 4 is the appended line; removing it gives back kCatalog byte for
    // byte, which also shows the append wrote CR LF.
    EXPECT_EQ(DeleteCatalogRecords(catalog, {4}, table.LoadedFrom).status, CatalogDeleteStatus::Deleted);
    EXPECT_EQ(ReadText(catalog), kCatalog);
}

// Prepare only checks; the deletion writes through a name of its own and never touches the user's
// files beside the catalog, backups named like the old temporary file included.
TEST(CatalogDelete, NeverTouchesFilesItDidNotCreate)
{
    TempDir dir;
    const fs::path catalog = dir / "cd.kvk";
    WriteText(catalog, kCatalog);
    // A file and a folder are placed under names a temporary file could plausibly take, to prove
    // the deletion uses a name of its own.
    WriteText(dir / "cd.kvk~", "notes");
    fs::create_directory(dir / "cd.kvk~~");
    {
        CatalogDeleter deleter(catalog);
        // Prepare reports success as an empty, false result; leaving the block destroys the
        // deleter without deleting anything.
        ASSERT_FALSE(deleter.Prepare());
        EXPECT_FALSE(HasTemporary(dir)); // a No to the question leaves nothing to clean up
    }
    ASSERT_EQ(DeleteCatalogRecords(catalog, {1}).status, CatalogDeleteStatus::Deleted);
    EXPECT_EQ(ReadText(catalog), kHeader + kR2 + kR3);
    EXPECT_EQ(ReadText(dir / "cd.kvk~"), "notes");
    EXPECT_TRUE(fs::is_directory(dir / "cd.kvk~~"));
    EXPECT_FALSE(HasTemporary(dir));
}

// The catalog is reached through a symbolic link. The rewrite must replace the file in its real
// folder and keep the link and the mode 0604.
TEST(CatalogDelete, KeepsModeAndRewritesTheFileBehindASymbolicLink)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "cd.kvk";
    WriteText(real, kCatalog);
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    fs::create_symlink(real, dir / "link.kvk");

    ASSERT_EQ(DeleteCatalogRecords(dir / "link.kvk", {2}).status, CatalogDeleteStatus::Deleted);
    // The link must still be a link, not a regular file renamed over it.
    EXPECT_TRUE(fs::is_symlink(dir / "link.kvk"));
    EXPECT_EQ(ReadText(real), kHeader + kR1 + kR3);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_FALSE(HasTemporary(dir));
    EXPECT_FALSE(HasTemporary(dir / "real"));
}

// A line an appender adds while it holds the lock is read by the rewrite, never dropped by it.
TEST(CatalogDelete, WaitsForAnAppenderHoldingTheLock)
{
    TempDir dir;
    const fs::path catalog = dir / "cd.kvk";
    WriteText(catalog, kCatalog);
    // O_APPEND with LOCK_EX imitates another program that is appending a record while holding the
    // catalog lock.
    const int appender = ::open(catalog.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appender, 0);
    ASSERT_EQ(::flock(appender, LOCK_EX), 0);

    auto deletion = std::async(std::launch::async, [&] { return DeleteCatalogRecords(catalog, {1}); });
    // After 200 ms the deletion must still be running, blocked on the lock, rather than having
    // read the file.
    EXPECT_EQ(deletion.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    const std::string added = "G:\\04.mp3;CD 3;4000;;;;807469056;;;;;;;\r\n";
    ASSERT_EQ(::write(appender, added.data(), added.size()), static_cast<ssize_t>(added.size()));
    ::close(appender); // releases the lock

    EXPECT_EQ(deletion.get().status, CatalogDeleteStatus::Deleted);
    // Record 1 is gone and the line written under the lock is at the end. The rewrite therefore
    // read the file only after the lock was released.
    EXPECT_EQ(ReadText(catalog), kHeader + kR2 + kR3 + added);
}

// Two runs deleting from one catalog at once (separate processes, as two commands): each either
// deletes its record or is refused because the other changed the file; the catalog always holds
// exactly the records nobody deleted, never an empty or half file.
TEST(CatalogDelete, ConcurrentRunsNeverLoseTheCatalog)
{
    // Twenty rounds give the two processes many chances to interleave differently; each round
    // starts again from the three-record catalog.
    TempDir dir;
    const fs::path catalog = dir / "cd.kvk";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        WriteText(catalog, kCatalog);
        int go[2];
        // The pipe is a start gate: both children block in read until the parent closes the write
        // end, and read then returns 0.
        ASSERT_EQ(::pipe(go), 0);
        pid_t runs[2];
        for (int run = 0; run < 2; ++run) {
            runs[run] = ::fork();
            ASSERT_GE(runs[run], 0);
            if (runs[run] == 0) {
                ::close(go[1]);
                // Each child loads its own table before the gate, so both hold a stamp of the same
                // unchanged file.
                CatalogTable table;
                const bool loaded = LoadCatalog(catalog, table).status == CatalogLoadStatus::Loaded;
                char byte;
                // Both start together; the pipe ends at the parent's close even when no byte comes.
                const bool started = ::read(go[0], &byte, 1) >= 0;
                if (!loaded || !started)
                    ::_exit(3);
                const auto r =
                    DeleteCatalogRecords(catalog, {static_cast<std::size_t>(run + 1)}, table.LoadedFrom);
                ::_exit(r.status == CatalogDeleteStatus::Deleted   ? 0
                        : r.status == CatalogDeleteStatus::Changed ? 1
                                                                   : 2);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        int outcome[2];
        for (int run = 0; run < 2; ++run) {
            int status = 0;
            ASSERT_EQ(::waitpid(runs[run], &status, 0), runs[run]);
            ASSERT_TRUE(WIFEXITED(status));
            outcome[run] = WEXITSTATUS(status);
            // Codes 2 and 3 fail the round; only Deleted or Changed is accepted from either run.
            ASSERT_LE(outcome[run], 1);
        }
        // A record stays exactly when the run that targeted it did not report Deleted; record 3 is
        // never targeted.
        std::string expected = kHeader;
        if (outcome[0] != 0)
            expected += kR1;
        if (outcome[1] != 0)
            expected += kR2;
        expected += kR3;
        EXPECT_EQ(ReadText(catalog), expected);
        EXPECT_FALSE(HasTemporary(dir));
    }
}

// A catalog with a second hard link: the name given gets the new catalog, the other name keeps
// the old text (a rename replaces one name only); neither is ever half-written.
TEST(CatalogDelete, AHardLinkKeepsTheOldText)
{
    // Two names share one file. Renaming the new text over cd.kvk replaces only that name, so
    // copy.kvk still reaches the old, complete file.
    TempDir dir;
    WriteText(dir / "cd.kvk", kCatalog);
    fs::create_hard_link(dir / "cd.kvk", dir / "copy.kvk");
    ASSERT_EQ(DeleteCatalogRecords(dir / "cd.kvk", {1}).status, CatalogDeleteStatus::Deleted);
    EXPECT_EQ(ReadText(dir / "cd.kvk"), kHeader + kR2 + kR3);
    EXPECT_EQ(ReadText(dir / "copy.kvk"), kCatalog);
}
