/*
 * Tests WithWriteAccess, which runs a work callback on a file only when it can be written,
 * optionally making a read-only file writable first. Afterwards it sets the exact earlier mode
 * bits again on the path the work reports, even after a rename or a failure. Also covers the Czech
 * write-error message for a file count and the rounding of ListProgressPosition.
 */
#include "tagedit/WriteAccess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// The mask keeps the permission bits plus the setuid, setgid and sticky bits, so a mode such as
// 04444 must come back whole.
uint32_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// A work that appends one byte, as a tag write would change the file.
WriteWorkResult AppendByte(const fs::path& path)
{
    Bytes bytes = ReadBytes(path);
    bytes.push_back(0x55);
    WriteBytes(path, bytes);
    return {path, {}};
}

} // namespace

TEST(WithWriteAccess, RunsOnlyOnWritableFilesAndRestoresTheExactMode)
{
    struct Case {
        uint32_t mode;
        bool changeAttributes;
        bool ran;
    };
    // With changeAttributes off, a file without owner write permission (0444, 0440) is skipped
    // untouched. With it on, even 0400 and 04444 are written.
    const Case cases[] = {
        {0644, false, true}, {0600, true, true}, {0444, false, false}, {0444, true, true},
        {0464, true, true},  {0400, true, true}, {0440, false, false}, {04444, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << " change=" << c.changeAttributes);
        TempDir dir;
        const fs::path file = dir / "a.mp3";
        WriteBytes(file, {1, 2, 3});
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // The baseline is what stat reports after chmod, and the final mode is compared with this
        // baseline.
        const uint32_t mode = ModeOf(file);
        int calls = 0;
        const WriteAccessResult result = WithWriteAccess(file, c.changeAttributes, [&](const fs::path& p) {
            ++calls;
            return AppendByte(p);
        });
        EXPECT_EQ(result.ran, c.ran);
        EXPECT_EQ(calls, c.ran ? 1 : 0);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(result.path, file);
        EXPECT_EQ(fs::file_size(file), c.ran ? 4u : 3u);
        EXPECT_EQ(ModeOf(file), mode);
    }
}

TEST(WithWriteAccess, ModeIsRestoredOnTheNewPathAfterARename)
{
    TempDir dir;
    const fs::path oldPath = dir / "old.mp3", newPath = dir / "new.mp3";
    WriteBytes(oldPath, {1});
    ASSERT_EQ(::chmod(oldPath.c_str(), 0444), 0);
    // The work renames the file and reports the new path. The old mode 0444 must then be found on
    // newPath.
    const WriteAccessResult result = WithWriteAccess(oldPath, true, [&](const fs::path& p) {
        fs::rename(p, newPath);
        return WriteWorkResult{newPath, {}};
    });
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.path, newPath);
    EXPECT_EQ(ModeOf(newPath), 0444u);

    // A work that reports a failure still gets the mode back, and the failure is passed on.
    const WriteAccessResult failed = WithWriteAccess(newPath, true, [](const fs::path&) {
        return WriteWorkResult{{}, std::make_error_code(std::errc::io_error)};
    });
    EXPECT_TRUE(failed.ran);
    EXPECT_EQ(failed.error, std::errc::io_error);
    EXPECT_EQ(failed.path, newPath);
    EXPECT_EQ(ModeOf(newPath), 0444u);
}

TEST(WithWriteAccess, WhatTheRetryCannotOpenIsRefusedUntouched)
{
    TempDir dir;
    const fs::path folder = dir / "folder.mp3", missing = dir / "missing.mp3";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    // Neither a directory nor a missing file reaches the callback. The directory keeps 0750 and
    // the missing path is not created.
    for (const fs::path& path : {folder, missing}) {
        SCOPED_TRACE(path);
        bool called = false;
        const WriteAccessResult result = WithWriteAccess(path, true, [&](const fs::path& p) {
            called = true;
            return WriteWorkResult{p, {}};
        });
        EXPECT_FALSE(result.ran);
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(ModeOf(folder), 0750u);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(ReportWriteErrors, TextForEveryCount)
{
    const std::string tail = " proti zápisu.Odstraňte problém a akci zopakujte.";
    // Expected Czech plural forms: 1 takes soubor, je and chráněn; 2 to 4 take soubory, jsou and
    // chráněny; 5, 7 and 1234 take souborů, je and chráněno. A count of 0 gives the empty string,
    // and the "\r" belongs to the text.
    const std::pair<int, std::string> cases[] = {
        {0, ""},
        {1, "Došlo k chybě při zápisu, 1 soubor je pravděpodobně\rchráněn" + tail},
        {2, "Došlo k chybě při zápisu, 2 soubory jsou pravděpodobně\rchráněny" + tail},
        {3, "Došlo k chybě při zápisu, 3 soubory jsou pravděpodobně\rchráněny" + tail},
        {4, "Došlo k chybě při zápisu, 4 soubory jsou pravděpodobně\rchráněny" + tail},
        {5, "Došlo k chybě při zápisu, 5 souborů je pravděpodobně\rchráněno" + tail},
        {7, "Došlo k chybě při zápisu, 7 souborů je pravděpodobně\rchráněno" + tail},
        {1234, "Došlo k chybě při zápisu, 1234 souborů je pravděpodobně\rchráněno" + tail},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ReportWriteErrorsText(count), text) << count;
}

TEST(ListProgress, RoundsHalvesToEven)
{
    struct Case {
        int k, n, position;
    };
    // Positions are k/n as a percentage, rounded half to even: 1/8 = 12.5 gives 12, 3/8 = 37.5
    // gives 38, 1/200 = 0.5 gives 0, 3/200 = 1.5 gives 2 and 5/200 = 2.5 gives 2. The case 0/0
    // gives 0.
    const Case cases[] = {{1, 3, 33},  {2, 3, 67},  {3, 3, 100}, {1, 8, 12},  {3, 8, 38},
                          {1, 200, 0}, {3, 200, 2}, {5, 200, 2}, {1, 1, 100}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ListProgressPosition(c.k, c.n), c.position) << c.k << "/" << c.n;
}
