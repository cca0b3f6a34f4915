// The writability check and the file lock, on real files.
#include "shell/FileAttributes.h"
#include "shell/FileLock.h"
#include "shell/RegularFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

// A file or folder marked read-only stays so even for root (the owner's write bit decides), and
// anything but a regular file is refused with its own reason.
TEST(FileAccess, WritabilityOfFilesAndFolders)
{
    TempDir dir;
    WriteText(dir / "ok.kvk", "x");
    WriteText(dir / "ro.kvk", "x");
    ::chmod((dir / "ro.kvk").c_str(), 0444);
    ::mkfifo((dir / "fifo").c_str(), 0644);
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "rofolder");
    ::chmod((dir / "rofolder").c_str(), 0555);

    struct Case {
        const char* name;
        std::error_code file;
        std::error_code folder;
    };
    const Case cases[]{
        {"ok.kvk", {}, std::make_error_code(std::errc::not_a_directory)},
        {"ro.kvk", std::make_error_code(std::errc::permission_denied),
         std::make_error_code(std::errc::not_a_directory)},
        {"fifo", make_error_code(FileError::NotRegularFile),
         std::make_error_code(std::errc::not_a_directory)},
        {"folder", std::make_error_code(std::errc::is_a_directory), {}},
        {"rofolder", std::make_error_code(std::errc::is_a_directory),
         std::make_error_code(std::errc::permission_denied)},
        {"missing", std::make_error_code(std::errc::no_such_file_or_directory),
         std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckWritableFile(dir / c.name), c.file);
        EXPECT_EQ(CheckWritableFolder(dir / c.name), c.folder);
    }
    ::chmod((dir / "rofolder").c_str(), 0755);
}

// One holder at a time; a holder that does not wait hears "would block", and a lock waited for
// follows the file the path names after a rename replaced it.
TEST(FileAccess, LockIsExclusiveAndFollowsTheNamedFile)
{
    TempDir dir;
    WriteText(dir / "c.kvk", "old");
    std::error_code ec;
    auto first = std::make_unique<FileLock>(dir / "c.kvk", FileLock::Options{}, ec);
    ASSERT_TRUE(first->Locked()) << ec.message();

    FileLock::Options noWait;
    noWait.wait = false;
    FileLock refused(dir / "c.kvk", noWait, ec);
    EXPECT_FALSE(refused.Locked());
    EXPECT_EQ(ec, std::errc::operation_would_block);

    bool told = false;
    std::thread replacer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WriteText(dir / "new", "new");
        fs::rename(dir / "new", dir / "c.kvk");
        first.reset();
    });
    FileLock waited(dir / "c.kvk", FileLock::Options{}, ec, [&] { told = true; });
    replacer.join();
    ASSERT_TRUE(waited.Locked()) << ec.message();
    EXPECT_TRUE(told);
    FileStatus locked, named;
    ASSERT_FALSE(GetFileStatus(waited.Descriptor(), locked));
    ASSERT_FALSE(GetFileStatus(dir / "c.kvk", named));
    EXPECT_TRUE(SameFile(locked, named));
}
