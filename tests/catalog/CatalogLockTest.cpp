#include "catalog/CatalogLock.h"
#include "catalog/CatalogAppend.h"
#include "catalog/CatalogLoader.h"
#include "shell/RegularFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvan;
using korvan::test::TempDir;
using korvan::test::WriteText;
namespace fs = std::filesystem;

namespace {

const std::string kHeaderLine = std::string(kCatalogHeader) + "\r\n";

std::string Record(const std::string& name)
{
    return "E:\\" + name + ".mp3;CD;1;;;;0;;;;;;;";
}

std::string ReadAll(const fs::path& path)
{
    const korvan::test::Bytes bytes = korvan::test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// An appender in a child process, so that it meets the test's lock as another program would. The
// child tells through a pipe when it starts waiting for the lock; its exit status is 0 when the
// append ended as expected (failed with EFBIG when a file-size limit is given, succeeded otherwise).
class ChildAppender {
public:
    ChildAppender(const fs::path& catalog, const std::string& line, off_t sizeLimit = 0)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            if (sizeLimit > 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit {
                    static_cast<rlim_t>(sizeLimit), RLIM_INFINITY
                };
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const std::error_code ec =
                AppendCatalogLine(catalog, line, [fd = fds[1]] { (void)!::write(fd, "w", 1); });
            const bool expected = sizeLimit > 0 ? ec == std::errc::file_too_large : !ec;
            ::_exit(expected ? 0 : 1);
        }
        ::close(fds[1]);
        waitingPipe_ = fds[0];
    }
    ~ChildAppender()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(waitingPipe_);
    }
    ChildAppender(const ChildAppender&) = delete;
    ChildAppender& operator=(const ChildAppender&) = delete;

    // True once the child said it waits for the lock (within ten seconds).
    bool Waits()
    {
        pollfd p{waitingPipe_, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, 10000) == 1 && ::read(waitingPipe_, &c, 1) == 1 && c == 'w';
    }
    // The child's exit status, or -1 when it did not end normally within ten seconds.
    int Finish()
    {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int waitingPipe_ = -1;
};

void WriteAt(int fd, const std::string& text, off_t offset)
{
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), offset), static_cast<ssize_t>(text.size()));
}

} // namespace

TEST(CatalogLock, AWaitingAppenderTakesSizeAndHeaderDecisionUnderTheLock)
{
    TempDir dir;
    // An existing catalog: the rollback of the waiting appender's failed write must cut back to
    // the size after our record, not to the size it would have seen before waiting.
    const fs::path existing = dir / "existing.kvk";
    const std::string before = kHeaderLine + Record("a") + "\r\n";
    const std::string ours = Record("ours") + "\r\n";
    WriteText(existing, before);
    {
        std::error_code ec;
        CatalogLock held(existing, false, ec);
        ASSERT_TRUE(held.Locked()) << ec.message();
        // Ten bytes of its record get through, then the disk is "full".
        ChildAppender child(existing, Record("theirs"), static_cast<off_t>(before.size() + ours.size() + 10));
        ASSERT_TRUE(child.Waits());
        WriteAt(held.Descriptor(), ours, static_cast<off_t>(before.size()));
        ASSERT_FALSE(held.Release());
        EXPECT_EQ(child.Finish(), 0);
    }
    EXPECT_EQ(ReadAll(existing), before + ours);

    // A new catalog that another writer fills while we wait gets no second header.
    const fs::path fresh = dir / "fresh.kvk";
    {
        std::error_code ec;
        CatalogLock held(fresh, true, ec);
        ASSERT_TRUE(held.Locked()) << ec.message();
        ChildAppender child(fresh, Record("theirs"));
        ASSERT_TRUE(child.Waits());
        WriteAt(held.Descriptor(), kHeaderLine + ours, 0);
        ASSERT_FALSE(held.Release());
        EXPECT_EQ(child.Finish(), 0);
    }
    EXPECT_EQ(ReadAll(fresh), kHeaderLine + ours + Record("theirs") + "\r\n");
}

TEST(CatalogLock, AnAppenderThatWaitedThroughARewriteWritesIntoTheNewFile)
{
    TempDir dir;
    const fs::path catalog = dir / "c.kvk";
    WriteText(catalog, kHeaderLine + Record("deleted") + "\r\n" + Record("kept") + "\r\n");
    {
        std::error_code ec;
        CatalogLock held(catalog, false, ec);
        ASSERT_TRUE(held.Locked()) << ec.message();
        ChildAppender child(catalog, Record("new"));
        ASSERT_TRUE(child.Waits());
        // The rewrite: a complete new file renamed over the catalog while the lock is held.
        WriteText(dir / "c.kvk~", kHeaderLine + Record("kept") + "\r\n");
        fs::rename(dir / "c.kvk~", catalog);
        ASSERT_FALSE(held.Release());
        EXPECT_EQ(child.Finish(), 0);
    }
    EXPECT_EQ(ReadAll(catalog), kHeaderLine + Record("kept") + "\r\n" + Record("new") + "\r\n");
}

TEST(CatalogLock, ConcurrentAppendersOntoANewCatalogLoseNothing)
{
    TempDir dir;
    const fs::path catalog = dir / "c.kvk";
    constexpr int kChildren = 4, kEach = 150;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i)
                ok = !AppendCatalogLine(catalog, Record(std::to_string(c) + "-" + std::to_string(i))) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = ReadAll(catalog);
    EXPECT_EQ(text.rfind(kHeaderLine, 0), 0u);
    EXPECT_EQ(text.find(kHeaderLine, 1), std::string::npos); // one header only
    CatalogTable table;
    ASSERT_EQ(LoadCatalog(catalog, table).status, CatalogLoadStatus::Loaded);
    EXPECT_EQ(table.Count(), static_cast<std::size_t>(kChildren * kEach));
}

TEST(CatalogLock, RefusesWhatIsNoRegularFileAndAMissingCatalogWithoutCreate)
{
    TempDir dir;
    std::error_code ec;
    EXPECT_FALSE(CatalogLock("/dev/null", true, ec).Locked());
    EXPECT_EQ(ec, FileError::NotRegularFile);
    EXPECT_FALSE(CatalogLock(dir / "missing.kvk", false, ec).Locked());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "missing.kvk"));
}

TEST(CatalogRecordWriter, HoldsTheLockForTheWholeRunAndWritesWholeGroups)
{
    TempDir dir;
    const fs::path catalog = dir / "run.kvk";
    const std::string before = kHeaderLine + Record("a") + "\r\n\x1A" + "tail";
    WriteText(catalog, before);
    const std::string group1 = Record("r1") + "\r\n" + Record("r2") + "\r\n";
    const std::string afterGroup1 = kHeaderLine + Record("a") + "\r\n" + group1 + "\x1A" + "tail";
    {
        CatalogRecordWriter writer(catalog);
        writer.Add(Record("r1"));
        writer.Add(Record("r2"));
        EXPECT_EQ(ReadAll(catalog), before); // kept back until the group is written
        ASSERT_FALSE(writer.Flush());
        EXPECT_EQ(ReadAll(catalog), afterGroup1);

        // Another program waits until the run ends: no record of it comes between ours.
        ChildAppender child(catalog, Record("theirs"));
        ASSERT_TRUE(child.Waits());
        {
            // The next group fails part way through: the file keeps every record of the first group
            // and nothing of the second.
            const korvan::test::FileSizeLimit limit(afterGroup1.size() + 30);
            writer.Add(Record("r3"));
            writer.Add(Record("r4"));
            EXPECT_EQ(writer.Flush(), std::errc::file_too_large);
        }
        EXPECT_EQ(ReadAll(catalog), afterGroup1);
        writer.Add(Record("r5"));
        ASSERT_FALSE(writer.Finish());
        EXPECT_EQ(child.Finish(), 0);
    }
    EXPECT_EQ(ReadAll(catalog), kHeaderLine + Record("a") + "\r\n" + group1 + Record("r5") + "\r\n" +
                                    Record("theirs") + "\r\n\x1A" + "tail");

    // A run that never writes a record leaves no file behind, and a new file gets its header once.
    {
        CatalogRecordWriter writer(dir / "none.kvk");
        EXPECT_FALSE(writer.Finish());
    }
    EXPECT_FALSE(fs::exists(dir / "none.kvk"));
    {
        CatalogRecordWriter writer(dir / "new.kvk");
        writer.Add(Record("n1"));
        ASSERT_FALSE(writer.Flush());
        writer.Add(Record("n2"));
    }
    EXPECT_EQ(ReadAll(dir / "new.kvk"), kHeaderLine + Record("n1") + "\r\n" + Record("n2") + "\r\n");
}
