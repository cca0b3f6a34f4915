/*
 * Drives the playlist command, and the playlist updates done by rename and replace, through the
 * in-process runner and the built binary. The tests check the exact bytes of the M3U and PLS files
 * written, the path printed, the exit codes, and the per-player report of --check. When mpv is
 * installed, they also check that mpv opens every entry. The helpers read files as text, switch
 * the current folder for one test, build a folder of files with awkward names, and parse
 * JSON-lines output.
 */
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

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
    // Saves the current folder before changing it, and the destructor restores it, even when an
    // ASSERT leaves the test early. Copying is deleted so the restore happens only once.
    explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(old_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path old_;
};

// Names that players read differently, as real files of a folder (a valid MP3 each, so a player
// that opens one can play it).
const std::vector<std::string>& TrickyNames()
{
    // The names hold a space, '#', '?', a literal "%20", non-ASCII UTF-8, and a name whose bytes
    // are not valid UTF-8. The line numbers in the --check test follow the byte order of these
    // names.
    static const std::vector<std::string> names = {"plain.mp3",
                                                   "with space.mp3",
                                                   "a#b.mp3",
                                                   "why?.mp3",
                                                   "a%20b.mp3",
                                                   "Žluťoučký kůň.mp3",
                                                   "\xE8"
                                                   "ern\xFD.mp3"};
    return names;
}

fs::path TrickyFolder(const TempDir& dir)
{
    // create_directory makes only music; dir already exists.
    const fs::path music = dir / "music";
    fs::create_directory(music);
    // Every name is a copy of the same valid MP3, so a player can open any entry.
    for (const std::string& name : TrickyNames())
        fs::copy_file(DataDir() / "l3-mpeg1-44k-128k-jstereo.mp3", music / name);
    return music;
}

// Parses one JSON object per stdout line; a line that is not JSON throws and fails the test.
std::vector<nlohmann::json> JsonRows(const std::string& out)
{
    std::vector<nlohmann::json> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(nlohmann::json::parse(line));
    return rows;
}

} // namespace

TEST(PlaylistCommand, WritesM3uOrPlsIntoTheFolderAndPrintsItsPath)
{
    TempDir dir;
    // Only the names ending in .mp3 are listed, whatever the case of the extension; cover.jpg is
    // left out.
    for (const char* name : {"b.mp3", "B.mp3", "a.MP3", "cover.jpg"})
        WriteText(dir / name, "x");
    const std::string folder = dir.path().string();

    const CliResult m3u = RunCliInProcess({"playlist", "mix", folder});
    ASSERT_EQ(m3u.code, 0) << m3u.err;
    // The name "mix" gets .m3u added, and the playlist goes into the folder; its full path is the
    // only stdout line.
    EXPECT_EQ(m3u.out, folder + "/mix.m3u\n");
    // Entries are sorted by byte: "B" (0x42) comes before "a" (0x61), which comes before "b"
    // (0x62). Each entry is written as ./name with a CRLF ending.
    EXPECT_EQ(ReadText(dir / "mix.m3u"), "./B.mp3\r\n./a.MP3\r\n./b.mp3\r\n");

    // DIR given with "." and ".." steps: absolute entries still name the folder plainly.
    fs::create_directory(dir / "sub");
    // The folder is given as sub/../., yet the absolute entries below carry the folder's plain
    // path with no "." or ".." steps.
    const CliResult pls = RunCliInProcess({"playlist", "--pls", "--absolute", "mix", folder + "/sub/../."});
    ASSERT_EQ(pls.code, 0) << pls.err;
    // The PLS form has a header line, the entry count, and FileN= lines numbered from 1, all with
    // CRLF endings.
    EXPECT_EQ(ReadText(dir / "mix.pls"), "[playlist]\r\nNumberOfEntries=3\r\nFile1=" + folder +
                                             "/B.mp3\r\nFile2=" + folder + "/a.MP3\r\nFile3=" + folder +
                                             "/b.mp3\r\n");
}

TEST(PlaylistCommand, DefaultsToTheCurrentFolder)
{
    TempDir dir;
    WriteText(dir / "song.mp3", "x");
    // With no folder argument, the command lists the current folder, which InFolder sets for this
    // test only.
    InFolder in(dir.path());
    const CliResult r = RunCliInProcess({"playlist", "--absolute", "list.m3u"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A name that already ends in .m3u still gets .m3u added, giving list.m3u.m3u.
    EXPECT_EQ(ReadText(dir / "list.m3u.m3u"), fs::current_path().string() + "/song.mp3\r\n");
}

TEST(PlaylistCommand, ANameThatCannotBeCreatedFailsAndWritesNothing)
{
    TempDir dir;
    WriteText(dir / "song.mp3", "x");
    WriteText(dir / "ro.m3u", "old\r\n");
    ::chmod((dir / "ro.m3u").c_str(), 0444);
    // One name lies under folders that do not exist; the other names an existing read-only
    // playlist. Each fails with code 1 and "cannot create", and prints no path to stdout.
    for (const std::string name : {"no/such/folder/list", "ro"}) {
        const CliResult r = RunCliInProcess({"playlist", name, dir.path().string()});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The read-only playlist keeps its old content.
    EXPECT_EQ(ReadText(dir / "ro.m3u"), "old\r\n");
    // An empty playlist name is a usage error, code 2.
    EXPECT_EQ(RunCliInProcess({"playlist", "", dir.path().string()}).code, 2);
}

TEST(PlaylistCommand, BinaryRunWarnsAboutAnEmptyFolder)
{
    TempDir dir;
    // The built binary, with stderr sent to err.txt.
    const CliResult r = RunCliBinary({"playlist", "empty", dir.path().string()}, (dir / "err.txt").string());
    // An empty folder still gives exit 0 and an empty playlist file; the lack of MP3 files is only
    // a warning.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (dir / "empty.m3u").string() + "\n");
    EXPECT_NE(r.err.find("no MP3 files"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir / "empty.m3u"), "");
}

TEST(PlaylistCommand, CheckNamesTheEntriesThatFailInEachPlayer)
{
    TempDir dir;
    const fs::path music = TrickyFolder(dir);
    const std::string folder = music.string();

    // The relative M3U is written, and the run succeeds even though some entries fail in VLC;
    // stderr points to --uri.
    const CliResult written = RunCliInProcess({"playlist", "mix", folder});
    ASSERT_EQ(written.code, 0) << written.err;
    // Written as asked, and the entries VLC misreads are said with the form that avoids it.
    EXPECT_NE(written.err.find("--uri writes entries every player opens"), std::string::npos) << written.err;

    const std::string m3u = folder + "/mix.m3u";
    // --check exits 1 when any entry fails. Each failing entry becomes one line: playlist:line:
    // entry: player: reason.
    const CliResult check = RunCliInProcess({"playlist", "--check", m3u});
    EXPECT_EQ(check.code, 1);
    // The entries sorted as written: non-UTF-8 names last.
    EXPECT_EQ(
        check.out,
        m3u + ":1: ./a#b.mp3: VLC: VLC reads # as the start of a fragment and drops the rest of the name\n" +
            m3u + ":2: ./a%20b.mp3: VLC: VLC decodes %XX to another character: another name\n" + m3u +
            ":4: ./why?.mp3: VLC: VLC reads ? as the start of a query and drops the rest of the name\n" +
            m3u +
            ":7: ./\xE8"
            "ern\xFD.mp3: VLC: VLC reads bytes that are not UTF-8 as Latin-1\n");
    // The count of failing entries is reported on stderr.
    EXPECT_NE(check.err.find("4 of 7 entries fail"), std::string::npos) << check.err;

    // With --json there is one row for every entry, including those that pass, so 7 rows against 4
    // text lines.
    const std::vector<nlohmann::json> rows =
        JsonRows(RunCliInProcess({"playlist", "--check", m3u, "--json"}).out);
    ASSERT_EQ(rows.size(), 7u);
    // Each player has an ok flag and, when it fails, a short reason code. The entry with '#' fails
    // only in VLC.
    EXPECT_EQ(rows[0]["players"]["vlc"]["reason"], "fragment");
    EXPECT_TRUE(rows[0]["players"]["mpv"]["ok"].get<bool>());
    EXPECT_EQ(rows[6]["players"]["vlc"]["reason"], "latin1");
    EXPECT_TRUE(rows[6].contains("entry_bytes")); // the raw name, as every JSON output carries it

    // The URI form: every entry opens in both.
    ASSERT_EQ(RunCliInProcess({"playlist", "--uri", "--pls", "mix", folder}).code, 0);
    const CliResult uri = RunCliInProcess({"playlist", "--check", folder + "/mix.pls"});
    EXPECT_EQ(uri.code, 0) << uri.out;
    EXPECT_EQ(uri.out, "");
    const std::string pls = ReadText(music / "mix.pls");
    EXPECT_NE(pls.find("\r\nFile1=file:///"), std::string::npos) << pls;
    // The '%' of the literal name "a%20b.mp3" is encoded as %25, giving a%2520b, so decoding the
    // URI gives back the real name. It is the second entry, so File3 follows it.
    EXPECT_NE(pls.find("/a%2520b.mp3\r\nFile3="), std::string::npos) << pls;

    // A missing playlist fails with 1, an extra argument is a usage error with 2, and a file with
    // a NUL byte is refused as not text with 1.
    EXPECT_EQ(RunCliInProcess({"playlist", "--check", folder + "/none.m3u"}).code, 1);
    EXPECT_EQ(RunCliInProcess({"playlist", "--check", m3u, "extra"}).code, 2);
    WriteText(music / "binary.m3u", std::string("a\0b", 3));
    const CliResult binary = RunCliInProcess({"playlist", "--check", folder + "/binary.m3u"});
    EXPECT_EQ(binary.code, 1);
    EXPECT_NE(binary.err.find("not a text playlist"), std::string::npos);
}

TEST(PlaylistCommand, APlaylistElsewhereReachesTheFilesAndIsReplacedOnlyWithForce)
{
    TempDir dir;
    fs::create_directories(dir / "music/other");
    WriteText(dir / "music/a.mp3", "x");
    const std::string folder = (dir / "music").string();

    // A name with a folder part is taken inside the music folder, so the entries climb back out
    // with "../".
    const CliResult r = RunCliInProcess({"playlist", "other/mix", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadText(dir / "music/other/mix.m3u"), "../a.mp3\r\n");

    // An existing playlist that was not written by this command is refused without --force, and
    // its content stays.
    WriteText(dir / "music/other/mix.m3u", "mine\r\n");
    const CliResult again = RunCliInProcess({"playlist", "other/mix", folder});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("--force replaces it"), std::string::npos) << again.err;
    EXPECT_EQ(ReadText(dir / "music/other/mix.m3u"), "mine\r\n");
    // --force replaces it; --absolute makes the entry the full path.
    ASSERT_EQ(RunCliInProcess({"playlist", "--force", "--absolute", "other/mix", folder}).code, 0);
    EXPECT_EQ(ReadText(dir / "music/other/mix.m3u"), folder + "/a.mp3\r\n");

    // Up out of a folder reached through a link, ".." leads elsewhere in some players: absolute, said.
    fs::create_directory(dir / "lists");
    // link points to a folder outside music. The playlist is written through the link into lists/,
    // with absolute entries, and stderr says so.
    fs::create_directory_symlink(dir / "lists", dir / "music/link");
    const CliResult linked = RunCliInProcess({"playlist", "link/mix", folder});
    ASSERT_EQ(linked.code, 0);
    EXPECT_NE(linked.err.find("the entries are absolute"), std::string::npos) << linked.err;
    EXPECT_EQ(ReadText(dir / "lists/mix.m3u"), folder + "/a.mp3\r\n");
}

// When mpv is installed, it opens every entry of the playlists written in every form and format,
// opened as a user opens a playlist (the file as mpv's argument).
TEST(PlaylistCommand, MpvOpensEveryEntryWritten)
{
    // Skipped when no mpv is found on PATH.
    if (std::system("command -v mpv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mpv is not installed: the written playlists were not played";
    TempDir dir;
    const fs::path music = TrickyFolder(dir);
    const fs::path log = dir / "mpv.log";
    // All six combinations of format and entry form; --force lets each run replace the previous
    // mix.
    for (const std::string format : {"--m3u", "--pls"})
        for (const std::string form : {"--relative", "--absolute", "--uri"}) {
            std::vector<std::string> args = {"playlist", "--force", "mix", music.string()};
            // --relative is the default and is not passed. Each option is inserted right after
            // "playlist", so the format ends up before the form.
            if (form != "--relative")
                args.insert(args.begin() + 1, form);
            if (format == "--pls")
                args.insert(args.begin() + 1, format);
            ASSERT_EQ(RunCliInProcess(args).code, 0);
            const fs::path playlist = music / (format == "--pls" ? "mix.pls" : "mix.m3u");
            // No user config, null audio and video output, 0.05 s of each entry, and an overall
            // limit of 60 s. All mpv output goes to the log.
            const std::string command = "timeout 60 mpv --no-config --ao=null --vo=null --end=0.05 '" +
                                        playlist.string() + "' >'" + log.string() + "' 2>&1";
            const int status = std::system(command.c_str());
            const std::string output = ReadText(log);
            // mpv prints "Playing: " for each entry it opens, so the count must equal the number
            // of names, with no "Failed to" anywhere.
            size_t playing = 0;
            for (size_t at = output.find("Playing: "); at != std::string::npos;
                 at = output.find("Playing: ", at + 1))
                ++playing;
            EXPECT_EQ(status, 0) << format << form << "\n" << output;
            EXPECT_EQ(playing, TrickyNames().size()) << format << form << "\n" << output;
            EXPECT_EQ(output.find("Failed to"), std::string::npos) << format << form << "\n" << output;
        }
}

TEST(PlaylistCommand, RenamesUpdateTheFoldersPlaylistsOnlyWhenAsked)
{
    TempDir dir;
    // The title "Alfa #1" makes the renamed file hold a '#'.
    for (const auto& [name, title] : {std::pair{"a.mp3", "Alfa #1"}, std::pair{"b.mp3", "Beta"}}) {
        Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
        Append(bytes, TagRecord(title, "Band", "Album", "2001", "", 1, 17));
        WriteBytes(dir / name, bytes);
    }
    // The first entries end with CRLF and the last with LF only; after the update each line must
    // keep its own ending.
    WriteText(dir / "list.m3u", "#EXTM3U\r\n./a.mp3\r\n./b.mp3\n");
    // This read-only playlist also names a.mp3, so updating it must fail.
    WriteText(dir / "ro.m3u", "./a.mp3\r\n");
    ::chmod((dir / "ro.m3u").c_str(), 0444);
    const std::string a = (dir / "a.mp3").string();
    const std::string b = (dir / "b.mp3").string();

    // A dry run lists each change as playlist:line: old => new, and warns that ro.m3u will not be
    // updated.
    const CliResult dry =
        RunCliInProcess({"rename", "--fields", "title", "--dry-run", "--update-playlists", a, b});
    EXPECT_NE(dry.out.find((dir / "list.m3u").string() + ":2: ./a.mp3 => ./Alfa #1.mp3\n"), std::string::npos)
        << dry.out;
    EXPECT_NE(dry.err.find("ro.m3u: Permission denied: it will not be updated"), std::string::npos)
        << dry.err;

    // The renames go ahead, but the run exits 1 because one playlist could not be updated.
    const CliResult run = RunCliInProcess({"rename", "--fields", "title", "--update-playlists", a, b});
    EXPECT_EQ(run.code, 1); // the read-only playlist was not updated; the renames were made
    EXPECT_TRUE(fs::exists(dir / "Alfa #1.mp3") && fs::exists(dir / "Beta.mp3"));
    // Both entries are rewritten, and the header line and each line ending are kept.
    EXPECT_EQ(ReadText(dir / "list.m3u"), "#EXTM3U\r\n./Alfa #1.mp3\r\n./Beta.mp3\n");
    EXPECT_EQ(ReadText(dir / "ro.m3u"), "./a.mp3\r\n");
    EXPECT_NE(run.err.find("ro.m3u: Permission denied: not updated"), std::string::npos) << run.err;

    // Replace in names follows too, and only when asked.
    ASSERT_EQ(RunCliInProcess({"replace", "--find", "Beta", "--with", "Gamma", "--update-playlists",
                               (dir / "Beta.mp3").string()})
                  .code,
              0);
    // replace with --update-playlists rewrites the renamed entry in the same way.
    EXPECT_EQ(ReadText(dir / "list.m3u"), "#EXTM3U\r\n./Alfa #1.mp3\r\n./Gamma.mp3\n");
    // Without --update-playlists, the file is renamed to Delta.mp3, but the playlist keeps its
    // Gamma entry.
    ASSERT_EQ(
        RunCliInProcess({"replace", "--find", "Gamma", "--with", "Delta", (dir / "Gamma.mp3").string()}).code,
        0);
    EXPECT_EQ(ReadText(dir / "list.m3u"), "#EXTM3U\r\n./Alfa #1.mp3\r\n./Gamma.mp3\n");
}
