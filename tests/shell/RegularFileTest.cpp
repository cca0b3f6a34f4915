/*
 * Checks that only regular files get through: FIFOs, device files, links to either, folders and
 * missing paths are refused, while plain files and links to them open. The first test runs every
 * case through CheckRegularFile, through OpenRegularFile with read and read-write flags, and
 * through FileStream::Open, and expects the same error code from all of them. The run sits inside
 * a ten-second limit, so an open that hangs on the FIFO fails the test instead of stalling it. The
 * second test covers creating a file and the write-only FIFO case.
 */
#include "shell/RegularFile.h"
#include "shell/Stream.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvan;
using korvan::test::FinishesWithin;
using korvan::test::TempDir;
using korvan::test::WriteText;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RegularFile, OnlyRegularFilesOpenAndNothingBlocks)
{
    TempDir dir;
    WriteText(dir / "song.mp3", "abc");
    // Nobody ever opens this FIFO for writing, so a plain blocking open for reading would never
    // return.
    ASSERT_EQ(::mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
    fs::create_symlink(dir / "song.mp3", dir / "link.mp3");
    // A link to a character device has to be refused by the type of its target, not by the type of
    // the link.
    fs::create_symlink("/dev/null", dir / "null.mp3");
    fs::create_symlink(dir / "fifo.mp3", dir / "link-to-fifo.mp3");
    fs::create_directory(dir / "folder.mp3");

    const std::error_code none;
    // The FileError value converts to std::error_code, so it compares directly with the codes that
    // the calls fill in.
    const std::error_code notRegular = FileError::NotRegularFile;
    // A folder gets is_a_directory rather than the not-regular code, so the two refusals stay
    // distinct.
    const std::error_code folder = std::make_error_code(std::errc::is_a_directory);
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const struct {
        fs::path path;
        std::error_code expected;
    } cases[] = {
        {dir / "song.mp3", none},       {dir / "link.mp3", none},
        {dir / "fifo.mp3", notRegular}, {dir / "link-to-fifo.mp3", notRegular},
        {"/dev/null", notRegular},      {"/dev/zero", notRegular},
        {dir / "null.mp3", notRegular}, {dir / "folder.mp3", folder},
        {dir / "missing.mp3", missing},
    };
    // Without the rule, opening the FIFO for reading would wait for a writer for ever.
    ASSERT_TRUE(FinishesWithin(10s, {dir / "fifo.mp3"}, [&] {
        for (const auto& c : cases) {
            EXPECT_EQ(CheckRegularFile(c.path), c.expected) << c.path;
            for (const int flags : {O_RDONLY, O_RDWR}) {
                std::error_code ec;
                const int fd = OpenRegularFile(c.path, flags, ec);
                EXPECT_EQ(ec, c.expected) << c.path << " flags " << flags;
                // A descriptor comes back exactly when no error is expected; on any refusal the
                // result is negative.
                EXPECT_EQ(fd >= 0, !c.expected) << c.path;
                if (fd >= 0) {
                    // The descriptor blocks again and is not inherited.
                    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
                    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
                    ::close(fd);
                }
            }
            std::error_code ec;
            EXPECT_EQ(FileStream::Open(c.path, OpenMode::Read, ec) != nullptr, !c.expected) << c.path;
            EXPECT_EQ(ec, c.expected) << c.path;
        }
    }));
    EXPECT_EQ(notRegular.message(), "Not a regular file");
}

TEST(RegularFile, CreatesANewFileAndRefusesAFifoWithoutReaderByItsType)
{
    TempDir dir;
    std::error_code ec;
    // The mode goes in as a trailing argument for O_CREAT; with that flag a path that does not
    // exist yet is created rather than refused as missing.
    const int fd = OpenRegularFile(dir / "new.kvk", O_RDWR | O_CREAT, ec, 0600);
    ASSERT_GE(fd, 0) << ec.message();
    ::close(fd);
    EXPECT_TRUE(fs::is_regular_file(dir / "new.kvk"));

    // Write-only on a FIFO that nobody reads fails with ENXIO in the system; the user hears the type.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The error code left by the create above is overwritten by this call.
    EXPECT_EQ(OpenRegularFile(dir / "fifo", O_WRONLY, ec), -1);
    EXPECT_EQ(ec, FileError::NotRegularFile);
}
