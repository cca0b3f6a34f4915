// Replacing a file through a temporary beside it: the old file stays whole until the new one is
// complete, and nothing is left behind after a failure.
#include "shell/ReplaceFile.h"

#include "shell/FileLock.h"
#include "support/FailingSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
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

// Every step of the write can fail (injected as a failing medium would): the old file keeps its
// bytes and no temporary stays.
TEST(ReplaceFile, EveryFailurePointKeepsTheOldFile)
{
    struct Case {
        const char* name;
        FailingSystem::Faults faults;
        bool created; // Create itself succeeds
    };
    auto at = [](FaultPoint point) {
        FailingSystem::Faults f;
        f.failAt = point;
        return f;
    };
    FailingSystem::Faults full;
    full.failWritesAfter = 70000;
    const Case cases[]{
        {"create", at(FaultPoint::Create), false},
        {"write", at(FaultPoint::Write), true},
        {"flush", at(FaultPoint::Flush), true},
        {"rename", at(FaultPoint::Rename), true},
        {"disk full", full, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteText(dir / "out.m3u", "old");
        FailingSystem failing(c.faults);
        std::error_code ec;
        auto file = ReplacingFile::Create(dir / "out.m3u", ec);
        ASSERT_EQ(static_cast<bool>(file), c.created);
        if (file) {
            file->Write(std::string(200000, 'x'));
            ec = file->Commit();
        }
        EXPECT_TRUE(ec);
        EXPECT_EQ(ReadString(dir / "out.m3u"), "old");
        EXPECT_EQ(EntryCount(dir.path()), 1u);
    }
}

// The temporary name is short and of its own form: a target of the longest legal name works, and
// files of the user that look like backups or temporaries are never touched.
TEST(ReplaceFile, ShortTemporaryNamesLeaveTheUsersFilesAlone)
{
    TempDir dir;
    const fs::path target = dir / (std::string(251, 'n') + ".csv");
    WriteText(target, "old");
    const std::string users[]{std::string(250, 'n') + ".csv~", "out.csv~", "out.csv~abc123", "notes.korvan~"};
    for (const std::string& name : users)
        WriteText(dir / name, "mine");

    std::error_code ec;
    auto file = ReplacingFile::Create(target, ec);
    ASSERT_TRUE(file) << ec.message();
    EXPECT_EQ(file->TemporaryPath().filename().string().rfind(kTemporaryPrefix, 0), 0u);
    EXPECT_LE(file->TemporaryPath().filename().string().size(), 16u);
    file->Write("new");
    EXPECT_FALSE(file->Commit());
    EXPECT_EQ(ReadString(target), "new");
    for (const std::string& name : users)
        EXPECT_EQ(ReadString(dir / name), "mine") << name;
    EXPECT_EQ(EntryCount(dir.path()), 5u);
}

// A temporary of ours left by a killed run goes when the next write comes to the folder; one that
// another run still writes (locked), one newer than this run, and a link of that name stay.
TEST(ReplaceFile, StaleTemporariesOfKilledRunsAreRemoved)
{
    TempDir dir;
    const std::string prefix(kTemporaryPrefix);
    const fs::path stale = dir / (prefix + "dead01");
    const fs::path locked = dir / (prefix + "busy02");
    const fs::path fresh = dir / (prefix + "newer3");
    const fs::path link = dir / (prefix + "link04");
    for (const fs::path& p : {stale, locked, fresh})
        WriteText(p, "partial");
    fs::create_symlink(stale.filename(), link);
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(stale, past);
    fs::last_write_time(locked, past);
    fs::last_write_time(fresh, fs::file_time_type::clock::now() + std::chrono::hours(1));
    std::error_code ec;
    FileLock other(locked, {}, ec);
    ASSERT_TRUE(other.Locked()) << ec.message();

    auto file = ReplacingFile::Create(dir / "out.csv", ec);
    ASSERT_TRUE(file) << ec.message();
    file->Write("new");
    EXPECT_FALSE(file->Commit());

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadString(dir / "out.csv"), "new");
}
