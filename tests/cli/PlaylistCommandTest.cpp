#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korvan::test;

namespace {

std::string ReadText(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Changes the process's current folder for one test.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(old_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path old_;
};

} // namespace

TEST(PlaylistCommand, WritesM3uOrPlsIntoTheFolderAndPrintsItsPath)
{
    TempDir dir;
    for (const char* name : {"b.mp3", "B.mp3", "a.MP3", "cover.jpg"})
        WriteText(dir / name, "x");
    const std::string folder = dir.path().string();

    const CliResult m3u = RunCliInProcess({"playlist", "mix", folder});
    ASSERT_EQ(m3u.code, 0) << m3u.err;
    EXPECT_EQ(m3u.out, folder + "/mix.m3u\n");
    EXPECT_EQ(ReadText(dir / "mix.m3u"), "./B.mp3\r\n./a.MP3\r\n./b.mp3\r\n");

    // DIR given with "." and ".." steps: absolute entries still name the folder plainly.
    fs::create_directory(dir / "sub");
    const CliResult pls = RunCliInProcess({"playlist", "--pls", "--absolute", "mix", folder + "/sub/../."});
    ASSERT_EQ(pls.code, 0) << pls.err;
    EXPECT_EQ(ReadText(dir / "mix.pls"), "[playlist]\r\nNumberOfEntries=3\r\nFile1=" + folder +
                                             "/B.mp3\r\nFile2=" + folder + "/a.MP3\r\nFile3=" + folder +
                                             "/b.mp3\r\n");
}

TEST(PlaylistCommand, DefaultsToTheCurrentFolder)
{
    TempDir dir;
    WriteText(dir / "song.mp3", "x");
    InFolder in(dir.path());
    const CliResult r = RunCliInProcess({"playlist", "--absolute", "list.m3u"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadText(dir / "list.m3u.m3u"), fs::current_path().string() + "/song.mp3\r\n");
}

TEST(PlaylistCommand, ANameThatCannotBeCreatedFailsAndWritesNothing)
{
    TempDir dir;
    WriteText(dir / "song.mp3", "x");
    WriteText(dir / "ro.m3u", "old\r\n");
    ::chmod((dir / "ro.m3u").c_str(), 0444);
    for (const std::string name : {"no/such/folder/list", "ro"}) {
        const CliResult r = RunCliInProcess({"playlist", name, dir.path().string()});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadText(dir / "ro.m3u"), "old\r\n");
    EXPECT_EQ(RunCliInProcess({"playlist", "", dir.path().string()}).code, 2);
}

TEST(PlaylistCommand, BinaryRunWarnsAboutAnEmptyFolder)
{
    TempDir dir;
    const CliResult r = RunCliBinary({"playlist", "empty", dir.path().string()}, (dir / "err.txt").string());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (dir / "empty.m3u").string() + "\n");
    EXPECT_NE(r.err.find("no MP3 files"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir / "empty.m3u"), "");
}
