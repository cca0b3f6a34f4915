/*
 * Tests the playlist checker, which gives a verdict for each entry as each of two players would
 * resolve it, and also tests the readers and writers around it. CheckPlaylistText and
 * CheckPlaylistFile return one EntryCheck per entry. Throughout, verdicts[0] is read as the mpv
 * column and verdicts[1] as the vlc column. ReadPlaylistText is checked for where each entry's
 * bytes stand. FileUri and FileUriPath are checked for a byte-exact round trip. WritePlaylist is
 * checked for relative entries that still resolve from other folders, and for keeping an existing
 * file.
 */
#include "tagedit/PlaylistCheck.h"
#include "tagedit/Playlist.h"
#include "tagedit/PlaylistRead.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

using F = EntryFault;
// ok is shorthand for "no fault" in the expectation tables.
constexpr F ok = F::None;

// Expected or found faults for one entry, in the order verdicts[0], verdicts[1] of an EntryCheck.
struct Verdicts {
    F mpv;
    F vlc;
};

// Failure text naming both faults through EntryFaultEnglish, so a mismatch shows both columns at
// once.
std::string Describe(const Verdicts& v)
{
    return std::string("mpv: ") + std::string(EntryFaultEnglish(v.mpv)) +
           ", VLC: " + std::string(EntryFaultEnglish(v.vlc));
}

// Checks one playlist text in folder; the verdicts of its only entry, or of none.
std::vector<Verdicts> VerdictsOf(std::string_view text, PlaylistKind kind, const fs::path& folder)
{
    // The folder given is the one where the test creates its files, so relative entries are looked
    // up beside them.
    const PlaylistCheckResult result = CheckPlaylistText(text, kind, folder);
    std::vector<Verdicts> found;
    for (const EntryCheck& check : result.entries)
        found.push_back({check.verdicts[0].fault, check.verdicts[1].fault});
    return found;
}

} // namespace

// What mpv 0.35 and VLC 3.0 were seen doing with a one-entry playlist beside the file, per name
// and entry form, in both formats.
TEST(PlaylistCheck, NamesTimesFormsGiveEachPlayersVerdict)
{
    // Each row gives the expected faults for the three entry forms PlaylistText writes: relative,
    // absolute and file URI.
    struct Row {
        std::string name;
        Verdicts relative;
        Verdicts absolute;
        Verdicts uri;
    };
    // In the relative form only the vlc column trips on #, ?, %xx and the non-UTF-8 name; absolute
    // entries fail only for that name; the URI form passes every name, since FileUri escapes the
    // bytes.
    const std::vector<Row> rows = {
        {"plain.mp3", {ok, ok}, {ok, ok}, {ok, ok}},
        {"with spaces.mp3", {ok, ok}, {ok, ok}, {ok, ok}},
        {"Žluťoučký kůň.mp3", {ok, ok}, {ok, ok}, {ok, ok}},
        {"a#b.mp3", {ok, F::Fragment}, {ok, ok}, {ok, ok}},
        {"#1 intro.mp3", {ok, F::Fragment}, {ok, ok}, {ok, ok}}, // VLC: the folder itself
        {"why?.mp3", {ok, F::Query}, {ok, ok}, {ok, ok}},
        {"a%20b.mp3", {ok, F::Percent}, {ok, ok}, {ok, ok}},
        {"100%.mp3", {ok, ok}, {ok, ok}, {ok, ok}}, // no hex digits follow: nothing decoded
        {"\xE8"
         "ern\xFD.mp3",
         {ok, F::Latin1},
         {ok, F::Latin1},
         {ok, ok}}, // Windows-1250 bytes on disk
    };
    TempDir dir;
    // A name VLC's percent rule turns into, present too: it must still be called the wrong file.
    WriteText(dir / "a b.mp3", "x");
    // Every listed name exists, so any fault comes from how the entry is read, not from a missing
    // file.
    for (const Row& row : rows)
        WriteText(dir / row.name, "x");
    const std::string folder = dir.path().string();
    for (const Row& row : rows)
        for (const PlaylistFormat format : {PlaylistFormat::M3u, PlaylistFormat::Pls}) {
            // PlaylistFormat chooses what is written and PlaylistKind what the checker parses; the
            // two are mapped one to one.
            const PlaylistKind kind = format == PlaylistFormat::Pls ? PlaylistKind::Pls : PlaylistKind::M3u;
            const std::array<std::pair<PlaylistEntries, Verdicts>, 3> forms = {
                {{PlaylistEntries::Relative, row.relative},
                 {PlaylistEntries::Absolute, row.absolute},
                 {PlaylistEntries::Uri, row.uri}}};
            for (const auto& [form, expected] : forms) {
                // A one-name playlist; the folder string feeds the absolute and URI forms.
                const std::string text = PlaylistText({row.name}, format, form, folder);
                const std::vector<Verdicts> got = VerdictsOf(text, kind, dir.path());
                // Exactly one entry must come back, or the verdict comparison below would index
                // past the end.
                ASSERT_EQ(got.size(), 1u) << text;
                EXPECT_TRUE(got[0].mpv == expected.mpv && got[0].vlc == expected.vlc)
                    << text << "\nexpected " << Describe(expected) << "\ngot      " << Describe(got[0]);
            }
        }
}

// Hand-made playlists that PlaylistText would not write: comments, a foreign encoding, missing
// targets, a folder, a parent path, host forms of file URIs and a web URL.
TEST(PlaylistCheck, EntriesWrittenByOthers)
{
    TempDir dir;
    WriteText(dir / "#hash.mp3", "x");
    WriteText(dir / "černý.mp3", "x");
    WriteText(dir / "song.mp3", "x");
    // sub exists as a folder, so an entry naming it must give Folder rather than Missing.
    fs::create_directory(dir / "sub");
    struct Case {
        std::string text;
        PlaylistKind kind;
        std::vector<Verdicts> expected;
    };
    // The ../ case climbs out and back into the same folder by name; a file URI with localhost
    // passes, while another host, or file: without slashes, gives BadUri.
    const std::vector<Case> cases = {
        // A name starting with "#" without "./" is a comment in both; in PLS it is a value.
        {"#EXTM3U\r\n#EXTINF:12,Song\r\n#hash.mp3\r\n", PlaylistKind::M3u, {{F::Comment, F::Comment}}},
        {"[playlist]\r\nFile1=#hash.mp3\r\n", PlaylistKind::Pls, {{ok, F::Fragment}}},
        // A comment that names no file is just a comment.
        {"# made by hand\nsong.mp3\n", PlaylistKind::M3u, {{ok, ok}}},
        // The playlist converted to Windows-1250: every Czech letter fails in both.
        {"./\xE8"
         "ern\xFD.mp3\r\n",
         PlaylistKind::M3u,
         {{F::Windows1250, F::Windows1250}}},
        {"./gone.mp3\n", PlaylistKind::M3u, {{F::Missing, F::Missing}}},
        {"sub\n", PlaylistKind::M3u, {{F::Folder, F::Folder}}},
        {"../" + dir.path().filename().string() + "/song.mp3\n", PlaylistKind::M3u, {{ok, ok}}},
        {"file://localhost" + dir.path().string() + "/%C4%8Dern%C3%BD.mp3\n", PlaylistKind::M3u, {{ok, ok}}},
        {"file:relative.mp3\n", PlaylistKind::M3u, {{F::BadUri, F::BadUri}}},
        {"file://otherhost" + dir.path().string() + "/song.mp3\n",
         PlaylistKind::M3u,
         {{F::BadUri, F::BadUri}}},
        // A URL is no file to look up: listed, not failing.
        {"http://radio.example/stream\n", PlaylistKind::M3u, {{ok, ok}}},
    };
    for (const Case& c : cases) {
        const std::vector<Verdicts> got = VerdictsOf(c.text, c.kind, dir.path());
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].mpv == c.expected[i].mpv && got[i].vlc == c.expected[i].vlc)
                << c.text << "\nexpected " << Describe(c.expected[i]) << "\ngot      " << Describe(got[i]);
    }
}

// Space, #, ?, a literal %20, + and two high bytes are escaped, while ~ - _ . and / stay; the % of
// %20 becomes %25, so decoding yields exactly the original bytes.
TEST(PlaylistCheck, FileUrisCarryAnyBytesAndReadBack)
{
    const std::string path = "/m/a b#?%20+\xE8\xFF~-_.mp3";
    const std::string uri = FileUri(path);
    EXPECT_EQ(uri, "file:///m/a%20b%23%3F%2520%2B%E8%FF~-_.mp3");
    std::string back;
    ASSERT_TRUE(FileUriPath(uri, back));
    EXPECT_EQ(back, path);
    EXPECT_FALSE(FileUriPath("file:///a%00b", back)); // no file name holds NUL
    // True for a name with #, a %xx sequence or a byte that is not valid UTF-8; false for UTF-8
    // letters, spaces and a % with no hex digits after it.
    EXPECT_TRUE(NameWantsUri("a#b.mp3"));
    EXPECT_TRUE(NameWantsUri("a%2fb.mp3"));
    EXPECT_TRUE(NameWantsUri("\xFF.mp3"));
    EXPECT_FALSE(NameWantsUri("Žluťoučký kůň 100%.mp3"));
}

// For each entry the test checks its line number, its trimmed text, and that offset indexes that
// text in the raw bytes.
TEST(PlaylistRead, FindsEveryEntryWhereItsBytesStand)
{
    struct Expected {
        size_t line;
        std::string text;
    };
    struct Case {
        std::string bytes;
        PlaylistKind kind;
        std::vector<Expected> entries;
        bool text = true;
        int declared = -1;
    };
    // Cases: a UTF-8 BOM is skipped but still counted in offsets; a lone CR ends a line and blank
    // lines are numbered; PLS keys match in any case and around spaces; File, Filex and an empty
    // File4 are dropped; a wrong NumberOfEntries still becomes declaredEntries; a NUL byte or a
    // UTF-16 BOM marks the bytes as not text, with no entries.
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,T\r\n./a.mp3\r\n", PlaylistKind::M3u, {{3, "./a.mp3"}}},
        {"a.mp3\nb.mp3", PlaylistKind::M3u, {{1, "a.mp3"}, {2, "b.mp3"}}}, // LF only, no final line end
        {"a.mp3\rb.mp3\r\n\r\n  \tc d.mp3 \r\n",
         PlaylistKind::M3u,
         {{1, "a.mp3"}, {2, "b.mp3"}, {4, "c d.mp3"}}},
        // Numbering gaps and a wrong count: every FileN is an entry, in file order.
        {"[playlist]\nNumberOfEntries=7\nFile3=c.mp3\nTitle3=C\nfile10 = j.mp3\nFile=x\nFilex=y\nFile4=\n",
         PlaylistKind::Pls,
         {{3, "c.mp3"}, {5, "j.mp3"}},
         true,
         7},
        {std::string("a.mp3\n\0b", 8), PlaylistKind::M3u, {}, false},
        {"\xFF\xFE"
         "a\0.\0",
         PlaylistKind::M3u,
         {},
         false},
    };
    for (const Case& c : cases) {
        const PlaylistContents contents = ReadPlaylistText(c.bytes, c.kind);
        EXPECT_EQ(contents.text, c.text) << c.bytes;
        EXPECT_EQ(contents.declaredEntries, c.declared) << c.bytes;
        ASSERT_EQ(contents.entries.size(), c.entries.size()) << c.bytes;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const PlaylistEntry& entry = contents.entries[i];
            EXPECT_EQ(entry.line, c.entries[i].line) << c.bytes;
            EXPECT_EQ(entry.text, c.entries[i].text) << c.bytes;
            EXPECT_EQ(c.bytes.substr(entry.offset, entry.text.size()), entry.text) << c.bytes;
        }
    }
    // A known extension decides in any letter case, even against the content; otherwise the first
    // line after a BOM and blank lines decides.
    EXPECT_EQ(PlaylistKindOf("x.PLS", ""), PlaylistKind::Pls);
    EXPECT_EQ(PlaylistKindOf("x.txt", "\xEF\xBB\xBF\r\n[Playlist]\r\n"), PlaylistKind::Pls);
    EXPECT_EQ(PlaylistKindOf("x.m3u", "[playlist]"), PlaylistKind::M3u);
}

// A playlist written into another folder than the music still reaches every file.
TEST(PlaylistCheck, PlaylistsInOtherFoldersGetEntriesRelativeToThemselves)
{
    TempDir dir;
    fs::create_directories(dir / "music/album");
    fs::create_directories(dir / "lists");
    WriteText(dir / "music/album/a.mp3", "x");
    // music/link points at lists, so from a playlist reached through the link, .. leads somewhere
    // other than music.
    fs::create_directory_symlink(dir / "lists", dir / "music/link");
    struct Case {
        std::string typed;
        std::string firstLine;
        bool absoluteInstead;
    };
    const std::string album = (dir / "music/album").string();
    // A bare name lands in the music folder itself, a sibling folder gets a ../ path, and the
    // parent gets a downward path; through the link, absoluteInstead is set and the entry is the
    // absolute album path.
    const std::vector<Case> cases = {
        {"mix", "./a.mp3", false},
        {(dir / "lists/mix").string(), "../music/album/a.mp3", false},
        {(dir / "music/mix").string(), "./album/a.mp3", false},
        // Up out of a folder reached through a link: ".." is not one folder for every player.
        {(dir / "music/link/mix").string(), album + "/a.mp3", true},
    };
    for (const Case& c : cases) {
        const PlaylistResult r =
            WritePlaylist(c.typed, PlaylistFormat::M3u, PlaylistEntries::Relative, dir / "music/album");
        ASSERT_TRUE(r.created && !r.error) << c.typed;
        EXPECT_EQ(r.absoluteInstead, c.absoluteInstead) << c.typed;
        const Bytes bytes = ReadBytes(r.path);
        // The file holds a single entry and a CRLF, with no #EXTM3U header.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.firstLine + "\r\n") << c.typed;
        const PlaylistCheckResult check = CheckPlaylistFile(r.path);
        // Reading the written file back from its own folder proves each entry resolves.
        EXPECT_EQ(check.Failing(), 0) << c.typed;
    }
}

// With replaceExisting false, an existing mix.m3u gives exists but not created, and its bytes stay
// as they were.
TEST(PlaylistCheck, AnExistingPlaylistIsKeptWhenReplacingIsOff)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "x");
    WriteText(dir / "mix.m3u", "mine\r\n");
    PlaylistWriteOptions keep;
    keep.replaceExisting = false;
    const PlaylistResult r =
        WritePlaylist("mix", PlaylistFormat::M3u, PlaylistEntries::Relative, dir.path(), keep);
    EXPECT_FALSE(r.created);
    EXPECT_TRUE(r.exists);
    const Bytes bytes = ReadBytes(dir / "mix.m3u");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mine\r\n");
}
