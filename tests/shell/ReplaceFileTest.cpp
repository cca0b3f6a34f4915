// Replacing a file through a temporary beside it: the old file stays whole until the new one is
// complete, and nothing is left behind after a failure.
#include "shell/ReplaceFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

std::string ReadString(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::size_t EntryCount(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(ReplaceFile, CommitReplacesTheTargetAndKeepsItsMode)
{
    TempDir dir;
    const fs::path target = dir / "out.html";
    WriteText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    std::error_code ec;
    auto file = ReplacingFile::Create(target, ec);
    ASSERT_TRUE(file) << ec.message();
    EXPECT_EQ(file->TemporaryPath().parent_path(), dir.path());
    // Larger than the buffer, so a part reaches the temporary file before the commit.
    const std::string big(200000, 'x');
    EXPECT_TRUE(file->Write("new "));
    EXPECT_TRUE(file->Write(big));
    EXPECT_EQ(ReadString(target), "old");
    EXPECT_FALSE(file->Commit());

    EXPECT_EQ(ReadString(target), "new " + big);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(ReplaceFile, AbandonedWriteLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const fs::path target = dir / "out.csv";
    WriteText(target, "old");
    {
        std::error_code ec;
        auto file = ReplacingFile::Create(target, ec);
        ASSERT_TRUE(file);
        file->Write("half a page");
    }
    EXPECT_EQ(ReadString(target), "old");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(ReplaceFile, NewTargetAndTargetThroughALink)
{
    TempDir dir;
    std::error_code ec;
    auto file = ReplacingFile::Create(dir / "fresh.csv", ec);
    ASSERT_TRUE(file);
    file->Write("a");
    EXPECT_FALSE(file->Commit());
    EXPECT_EQ(ReadString(dir / "fresh.csv"), "a");

    // The link stays a link; the file it names gets the new bytes.
    fs::create_symlink(dir / "fresh.csv", dir / "link.csv");
    file = ReplacingFile::Create(dir / "link.csv", ec);
    ASSERT_TRUE(file);
    file->Write("b");
    EXPECT_FALSE(file->Commit());
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(ReadString(dir / "fresh.csv"), "b");
}

TEST(ReplaceFile, RefusalsLeaveTheTargetAlone)
{
    TempDir dir;
    std::error_code ec;
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(ReplacingFile::Create(dir / "folder", ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);

    // A read-only folder: the temporary cannot be made, and the old file keeps its bytes.
    fs::create_directory(dir / "ro");
    WriteText(dir / "ro" / "out.html", "old");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        std::error_code childEc;
        auto file = ReplacingFile::Create(dir / "ro" / "out.html", childEc);
        return !file && childEc == std::errc::permission_denied;
    }));
    EXPECT_EQ(ReadString(dir / "ro" / "out.html"), "old");
    EXPECT_EQ(EntryCount(dir / "ro"), 1u);
}
