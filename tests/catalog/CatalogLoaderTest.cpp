/*
 * Tests LoadCatalog and RecognizeCatalog against files written into a temporary directory: a good
 * catalog, a header-only file, an empty file, a malformed file, a missing path, a directory, a
 * locked file, a FIFO, /dev/zero and large sparse files. Each test checks the returned status and
 * error code, and for loads also the row count and fields of the CatalogTable passed in. The first
 * test also checks that every failed load empties a table that already held rows, that no load
 * changes its CatalogPath, and that a successful load reports Checking and then Loading through
 * the callback. The memory test forks a child under an address-space limit, so running out of
 * memory cannot harm the test process.
 */
#include "catalog/CatalogLoader.h"

#include "shell/RegularFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvan;
using korvan::test::RunWithoutRootPowers;
using korvan::test::TempDir;
using korvan::test::WriteText;

namespace {

const std::string kHeader(kCatalogHeader);
// Header line, then two CRLF-terminated records with ";" between fields; the first record's title
// holds the raw byte 0xE9, and the second carries the Crc text "-1" and the comment "c", all
// checked as bytes later.
const std::string kGood = kHeader + "\r\n" + "E:\\A\\01.mp3;CD 1;1000;;;;807469056;T\xE9;;;;;;\r\n" +
                          "E:\\A\\02.mp3;CD 1;2000;;-1;;807469056;;;;;;;c\r\n";

} // namespace

TEST(CatalogLoader, StatusAndTableForEachKindOfFile)
{
    TempDir dir;
    WriteText(dir / "good.kvk", kGood);
    WriteText(dir / "header.kvk", kHeader + "\r\n");
    WriteText(dir / "empty.kvk", "");
    // The extra "\r\n" leaves an empty line between the second and third records.
    WriteText(dir / "bad.kvk", kGood + "\r\n" + "E:\\A\\03.mp3;CD 1;3000;;;;807469056;;;;;;;\r\n");
    std::filesystem::create_directory(dir / "folder.kvk");

    struct Case {
        const char* name;
        CatalogLoadStatus status;
        size_t count;
    };
    const Case cases[]{
        {"good.kvk", CatalogLoadStatus::Loaded, 2},
        {"header.kvk", CatalogLoadStatus::Loaded, 0},
        {"empty.kvk", CatalogLoadStatus::NotCatalog, 0},
        {"bad.kvk", CatalogLoadStatus::NotCatalog, 0}, // one blank line spoils the whole file
        {"missing.kvk", CatalogLoadStatus::Missing, 0},
        {"folder.kvk", CatalogLoadStatus::Missing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTable table;
        // A previous catalog never survives a failed load.
        ASSERT_TRUE(table.Assign(kGood));
        // A path that no load sets, so the check below shows LoadCatalog leaves CatalogPath alone,
        // even when it loads.
        table.CatalogPath = "/somewhere/else.kvk";
        std::vector<CatalogLoadStep> steps;
        const CatalogLoadResult r =
            LoadCatalog(dir / c.name, table, [&](CatalogLoadStep s) { steps.push_back(s); });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(table.Count(), c.count);
        EXPECT_EQ(table.CatalogPath, "/somewhere/else.kvk");
        if (c.status == CatalogLoadStatus::Loaded) {
            // The steps are checked only for Loaded, since a failing file may stop before either
            // step is reported.
            EXPECT_EQ(steps, (std::vector{CatalogLoadStep::Checking, CatalogLoadStep::Loading}));
        }
    }
}

TEST(CatalogLoader, LoadedFieldsAreTheFileBytes)
{
    TempDir dir;
    WriteText(dir / "good.kvk", kGood);
    CatalogTable table;
    ASSERT_EQ(LoadCatalog(dir / "good.kvk", table).status, CatalogLoadStatus::Loaded);
    ASSERT_EQ(table.Count(), 2u);
    // Records are numbered from 1, and fields come back as the file's bytes: 0xE9 is not
    // converted, an empty field is "", and "-1" stays text.
    EXPECT_EQ(table.Record(1).Path(), "E:\\A\\01.mp3");
    EXPECT_EQ(table.Record(1).Title(), "T\xE9");
    EXPECT_EQ(table.Record(1).Crc(), "");
    EXPECT_EQ(table.Record(2).Crc(), "-1");
    EXPECT_EQ(table.Record(2).Comment(), "c");
}

TEST(CatalogLoader, UnreadableFileIsReported)
{
    TempDir dir;
    WriteText(dir / "locked.kvk", kGood);
    std::filesystem::permissions(dir / "locked.kvk", std::filesystem::perms::none);
    // Permissions do not stop root, so the load runs without root powers; the lambda reports
    // whether any expectation failed inside it.
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        CatalogTable table;
        const CatalogLoadResult r = LoadCatalog(dir / "locked.kvk", table);
        EXPECT_EQ(r.status, CatalogLoadStatus::Unreadable);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(table.Count(), 0u);
        return !::testing::Test::HasFailure();
    }));
}

// A directory counts as Missing with is_a_directory, while a FIFO and /dev/zero are Unreadable
// with NotRegularFile, and LoadCatalog and RecognizeCatalog must agree on both status and error.
TEST(CatalogLoader, FilesThatAreNoCatalogFileGiveTheSystemsReason)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.kvk");
    ASSERT_EQ(::mkfifo((dir / "fifo.kvk").c_str(), 0600), 0);
    const struct {
        std::filesystem::path path;
        CatalogLoadStatus status;
        std::error_code error;
    } cases[] = {
        {dir / "missing.kvk", CatalogLoadStatus::Missing,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {dir / "folder.kvk", CatalogLoadStatus::Missing, std::make_error_code(std::errc::is_a_directory)},
        {dir / "fifo.kvk", CatalogLoadStatus::Unreadable, FileError::NotRegularFile},
        {"/dev/zero", CatalogLoadStatus::Unreadable, FileError::NotRegularFile},
    };
    // A FIFO without a writer would block the load for ever, /dev/zero would never end.
    ASSERT_TRUE(korvan::test::FinishesWithin(std::chrono::seconds(10), {dir / "fifo.kvk"}, [&] {
        for (const auto& c : cases) {
            CatalogTable table;
            const CatalogLoadResult loaded = LoadCatalog(c.path, table);
            EXPECT_EQ(loaded.status, c.status) << c.path;
            EXPECT_EQ(loaded.error, c.error) << c.path;
            const CatalogLoadResult recognised = RecognizeCatalog(c.path);
            EXPECT_EQ(recognised.status, c.status) << c.path;
            EXPECT_EQ(recognised.error, c.error) << c.path;
        }
    }));
}

namespace {

// Sparse files: bytes then a hole up to the size, stored in a few blocks whatever the size.
void WriteSparse(const std::filesystem::path& path, const std::string& start, std::uintmax_t size)
{
    WriteText(path, start);
    // Growing the file with resize_file leaves a hole, so the 4 GiB file below costs almost no
    // disk.
    std::filesystem::resize_file(path, size);
}

// The first field of /proc/self/statm is the process's virtual size in pages, and multiplying by
// the page size gives bytes; it is used only outside the sanitizer branch.
[[maybe_unused]] uint64_t VirtualMemoryBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// 64 << 20 = 67,108,864 bytes.
constexpr std::uintmax_t kHugeLine = std::uintmax_t{64} << 20;

} // namespace

TEST(CatalogLoader, AHugeFileIsReadAsAStreamAndMemoryRunningOutIsAnError)
{
    TempDir dir;
    // 4 GiB of NUL bytes: one line without a separator, no catalog. Read whole first, it took the
    // memory of its size or died of bad_alloc.
    const auto huge = dir / "huge.kvk";
    // 4 << 30 = 4,294,967,296 NUL bytes with no line end, far more than the child below may map.
    WriteSparse(huge, "", std::uintmax_t{4} << 30);
    // A real catalog whose one record carries a 64 MiB comment of NUL bytes (any byte but CR,
    // 0x1A and ";" may stand in a field).
    const auto longRecord = dir / "long-record.kvk";
    const std::string start = kHeader + "\r\nE:\\a.mp3;CD 1;1;;;;0;;;;;;;";
    WriteSparse(longRecord, start, start.size() + kHugeLine);

    CatalogTable table;
    EXPECT_EQ(LoadCatalog(huge, table).status, CatalogLoadStatus::NotCatalog);
    EXPECT_EQ(RecognizeCatalog(huge).status, CatalogLoadStatus::NotCatalog);
    ASSERT_EQ(LoadCatalog(longRecord, table).status, CatalogLoadStatus::Loaded);
    ASSERT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Record(1).Comment().size(), kHugeLine);
    EXPECT_EQ(table.Record(1).Path(), "E:\\a.mp3");
    table.Clear();

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves memory beyond any address-space limit";
#else
    // With 32 MiB of address space to spare: the file that is no catalog is still told so, and the
    // catalog too large for memory is an error, not a crash.
    const pid_t child = ::fork();
    if (child == 0) {
        // The limit is the current virtual size plus 32 MiB, half the 64 MiB comment, so that
        // record cannot fit in memory, while the 4 GiB file must still be rejected as no catalog
        // and the long record still recognised.
        const struct rlimit limit {
            VirtualMemoryBytes() + (32u << 20), RLIM_INFINITY
        };
        ::setrlimit(RLIMIT_AS, &limit);
        CatalogTable inChild;
        const bool hugeIsNoCatalog = LoadCatalog(huge, inChild).status == CatalogLoadStatus::NotCatalog;
        const CatalogLoadResult tooLarge = LoadCatalog(longRecord, inChild);
        const bool reported = tooLarge.status == CatalogLoadStatus::Unreadable &&
                              tooLarge.error == std::errc::not_enough_memory && inChild.Count() == 0;
        const bool recognised = RecognizeCatalog(longRecord).status == CatalogLoadStatus::Loaded;
        ::_exit((hugeIsNoCatalog ? 0 : 1) | (reported ? 0 : 2) | (recognised ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If WIFEXITED is false, the child was killed by a signal, for example after an unhandled
    // bad_alloc.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: huge file, 2: no memory, 4: recognition";
#endif
}
