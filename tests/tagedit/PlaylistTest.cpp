/*
 * Tests playlist writing. PlaylistNames picks and orders the MP3 files of a folder, PlaylistText
 * renders them in one format and entry form, and WritePlaylist joins both into a file named from
 * typed text. The remaining tests check the results on disk: replacing a file keeps its mode, an
 * empty folder still gives a file, and names that cannot be created leave nothing behind. POSIX
 * calls set file modes and run one write in a child process.
 */
#include "tagedit/Playlist.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

std::string ReadText(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A folder with MP3 files in mixed letter case, a hidden one, and entries that are not listed.
void FillMusicFolder(const fs::path& dir)
{
    // Only regular files ending in .mp3, in any letter case, should count; notes.txt, the bare
    // mp3, x.mp3.bak and the folder.mp3 directory must be skipped, and the hidden file kept.
    for (const char* name : {"a.mp3", "B.mp3", "c.MP3", ".hidden.mp3", "notes.txt", "mp3", "x.mp3.bak"})
        WriteText(dir / name, "x");
    fs::create_directory(dir / "folder.mp3");
}

} // namespace

TEST(Playlist, NamesAreEveryMp3FileSortedByBytes)
{
    TempDir dir;
    FillMusicFolder(dir.path());
    std::error_code ec;
    // Byte order puts "." before capitals before lowercase; a missing folder must set ec.
    EXPECT_EQ(PlaylistNames(dir.path(), ec),
              (std::vector<std::string>{".hidden.mp3", "B.mp3", "a.mp3", "c.MP3"}));
    EXPECT_FALSE(ec);
    PlaylistNames(dir / "missing", ec);
    EXPECT_TRUE(ec);
}

TEST(Playlist, CzechNamesTakeTheirWindows1250Order)
{
    TempDir dir;
    // The expected order is not UTF-8 byte order; the name holding a byte that is not UTF-8 comes
    // last.
    for (const char* name : {"ča.mp3", "ža.mp3", "Ša.mp3", "\xFF.mp3"})
        WriteText(dir / name, "x");
    std::error_code ec;
    EXPECT_EQ(PlaylistNames(dir.path(), ec),
              (std::vector<std::string>{"Ša.mp3", "ža.mp3", "ča.mp3", "\xFF.mp3"}));
}

TEST(Playlist, BytesOfEachFormatAndEntryForm)
{
    const std::vector<std::string> names = {"B.mp3", "a.mp3"};
    struct Case {
        PlaylistFormat format;
        PlaylistEntries entries;
        std::string folder;
        std::string expected;
    };
    // M3u has no header, PLS has [playlist] and NumberOfEntries, and every line ends in CRLF; an
    // empty folder string means the root, so entries start with a single slash.
    const std::vector<Case> cases = {
        {PlaylistFormat::M3u, PlaylistEntries::Relative, "/music", "./B.mp3\r\n./a.mp3\r\n"},
        {PlaylistFormat::M3u, PlaylistEntries::Absolute, "/music", "/music/B.mp3\r\n/music/a.mp3\r\n"},
        {PlaylistFormat::M3u, PlaylistEntries::Absolute, "", "/B.mp3\r\n/a.mp3\r\n"}, // the root
        {PlaylistFormat::Pls, PlaylistEntries::Relative, "/music",
         "[playlist]\r\nNumberOfEntries=2\r\nFile1=./B.mp3\r\nFile2=./a.mp3\r\n"},
        {PlaylistFormat::Pls, PlaylistEntries::Absolute, "/music",
         "[playlist]\r\nNumberOfEntries=2\r\nFile1=/music/B.mp3\r\nFile2=/music/a.mp3\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaylistText(names, c.format, c.entries, c.folder), c.expected) << c.expected;
}

TEST(Playlist, WritesTheFileOfTheTypedNameInTheCurrentFolder)
{
    TempDir dir;
    FillMusicFolder(dir.path());
    // The format's extension is added even when the typed name already ends in .m3u.
    const PlaylistResult m3u =
        WritePlaylist("mix.m3u", PlaylistFormat::M3u, PlaylistEntries::Relative, dir.path());
    ASSERT_TRUE(m3u.created);
    EXPECT_FALSE(m3u.error);
    EXPECT_EQ(m3u.path, dir / "mix.m3u.m3u");
    EXPECT_EQ(m3u.entries, 4);
    EXPECT_EQ(ReadText(m3u.path), "./.hidden.mp3\r\n./B.mp3\r\n./a.mp3\r\n./c.MP3\r\n");

    fs::create_directory(dir / "lists");
    // A typed name with a folder part is resolved below the current folder.
    const PlaylistResult pls =
        WritePlaylist("lists/all", PlaylistFormat::Pls, PlaylistEntries::Absolute, dir.path());
    ASSERT_TRUE(pls.created);
    EXPECT_EQ(pls.path, dir / "lists/all.pls");
    EXPECT_EQ(ReadText(pls.path), "[playlist]\r\nNumberOfEntries=4\r\nFile1=" + dir.path().string() +
                                      "/.hidden.mp3\r\nFile2=" + dir.path().string() +
                                      "/B.mp3\r\nFile3=" + dir.path().string() +
                                      "/a.mp3\r\nFile4=" + dir.path().string() + "/c.MP3\r\n");
    // Nothing but the two playlists was added: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "lists"), fs::directory_iterator()), 1);
}

TEST(Playlist, ReplacesAWritableFileAndKeepsItsMode)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "x");
    // The old content is longer, so leftover bytes would show if the new text were written over it
    // without truncating.
    WriteText(dir / "old.m3u", "old contents that are longer than the new ones\r\n");
    ::chmod((dir / "old.m3u").c_str(), 0640);
    const PlaylistResult r = WritePlaylist("old", PlaylistFormat::M3u, PlaylistEntries::Relative, dir.path());
    ASSERT_TRUE(r.created && !r.error);
    EXPECT_EQ(ReadText(dir / "old.m3u"), "./a.mp3\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "old.m3u").c_str(), &st), 0);
    // The replacement keeps the 0640 mode rather than taking a fresh file's default.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Playlist, AFolderWithoutMp3FilesGivesAnEmptyFile)
{
    TempDir dir;
    // An empty PLS gets no [playlist] header at all: the file is zero bytes.
    const PlaylistResult r =
        WritePlaylist("empty", PlaylistFormat::Pls, PlaylistEntries::Relative, dir.path());
    ASSERT_TRUE(r.created);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.entries, 0);
    EXPECT_EQ(ReadText(dir / "empty.pls"), "");
}

TEST(Playlist, NamesThatCannotBeCreatedWriteNothing)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "x");
    WriteText(dir / "locked.m3u", "kept\r\n");
    ::chmod((dir / "locked.m3u").c_str(), 0444);
    fs::create_directory(dir / "taken.m3u");
    // A missing folder, a read-only file and a directory in the way must each give created false.
    for (const char* name : {"missing/list", "locked", "taken"}) {
        const PlaylistResult r =
            WritePlaylist(name, PlaylistFormat::M3u, PlaylistEntries::Relative, dir.path());
        EXPECT_FALSE(r.created) << name;
    }
    EXPECT_EQ(ReadText(dir / "locked.m3u"), "kept\r\n");
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // Still only a.mp3, locked.m3u and taken.m3u: no partial or temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(Playlist, AFolderWeMayNotWriteIsRefused)
{
    // The refusal has to come from the system also when the tests run as root: the write runs in
    // a child that gave up root first.
    TempDir dir;
    WriteText(dir / "a.mp3", "x");
    ::chmod(dir.path().c_str(), 0555);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 3 marks a failed drop of root, 1 a playlist that was wrongly created, and 0
        // the expected refusal; _exit skips the exit handlers copied from the parent.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const PlaylistResult r =
            WritePlaylist("list", PlaylistFormat::M3u, PlaylistEntries::Relative, dir.path());
        ::_exit(r.created ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must end through _exit, not a signal, for its status to be read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(dir / "list.m3u"));
}
