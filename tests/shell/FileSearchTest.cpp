/*
 * Tests FindFiles and the file-mask helpers against real trees built in a temporary folder. Most
 * tests run a walk through Collect, which records each delivered path relative to the normalised
 * search root and passes the file to an optional extra handler; that handler's answer decides
 * whether the walk goes on. The tests then compare the ordered path list and the FileSearchEnd
 * value. Options fills only location, mask and subfolders, and each test adds its own size, date
 * or content criteria or stop token. Permission tests run inside RunWithoutRootPowers, because
 * only without root powers does a missing permission bit actually refuse access.
 */
#include "shell/FileSearch.h"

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
using korvan::test::RunWithoutRootPowers;
using korvan::test::TempDir;
using korvan::test::WriteText;
namespace fs = std::filesystem;

namespace {

// The result of one walk: how it ended, and the delivered files in delivery order, so a test can
// check both order and outcome.
struct Walk {
    FileSearchEnd end;
    std::vector<std::string> paths; // relative to the walked folder
};

Walk Collect(const FileSearchOptions& options, const std::function<bool(const FoundFile&)>& extra = {})
{
    Walk walk;
    // The root is normalised before lexically_relative, so extra separators in location do not
    // leak into the relative names the tests compare.
    const std::string root = fs::path(options.location).lexically_normal().string();
    walk.end = FindFiles(options, [&](const FoundFile& f) {
        walk.paths.push_back(fs::path(f.Path()).lexically_relative(root).string());
        // With no extra handler every file is accepted and the walk goes on. Otherwise the extra
        // handler's answer is returned to FindFiles, and a false answer or a throw ends the walk
        // as Failed.
        return extra ? extra(f) : true;
    });
    return walk;
}

// subfolders defaults to true, so the walk descends unless a test passes false.
FileSearchOptions Options(const TempDir& dir, std::string mask, bool subfolders = true)
{
    FileSearchOptions o;
    o.location = dir.path().string();
    o.mask = std::move(mask);
    o.subfolders = subfolders;
    return o;
}

// Creates each relative path (with its folders) holding one byte.
void MakeFiles(const TempDir& dir, std::initializer_list<const char*> files)
{
    for (const char* f : files) {
        fs::create_directories((dir / f).parent_path());
        WriteText(dir / f, "x");
    }
}

// Sets the access and modification times to the same whole second, and flag 0 follows links. An
// ASSERT inside a void helper returns only from the helper, so the calling test goes on after a
// failure here.
void SetModified(const fs::path& path, std::time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// tm_year counts from 1900 and tm_mon from zero, so LocalTime(2020, 5, 1, 0, 0) fills 120 and 4.
// tm_isdst = -1 lets mktime decide summer time itself, so the result is the local wall-clock
// minute either way.
std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

// One tree shows the walk's whole contract: files before subfolders, both in byte order, depth first;
// dot names, folders that match the mask, links to folders and dangling links never delivered.
TEST(FindFiles, WalksFilesFirstThenSubfoldersInByteOrder)
{
    TempDir dir;
    MakeFiles(dir, {"b.mp3", "A.MP3", "a.mp3",
                    "\xc5\x98"
                    "ada.mp3",
                    "notes.txt", ".hidden.mp3", "sub/z.mp3", "sub/deeper/y.mp3", "sub/c.mp3", "Sub2/x.mp3",
                    ".dot/in-dot.mp3", "folder.mp3/inside.mp3"});
    // Neither link is followed: link-to-sub does not list sub's files a second time, and the loop
    // back to the root inside sub does not make the walk recurse without end.
    fs::create_directory_symlink(dir / "sub", dir / "link-to-sub");
    fs::create_directory_symlink(dir.path(), dir / "sub" / "loop");
    // A link to a regular file is delivered under its own name and sorts right after b.mp3. The
    // dangling link and the fifo below match the mask but never appear.
    fs::create_symlink(dir / "b.mp3", dir / "link-to-b.mp3");
    fs::create_symlink(dir / "missing.mp3", dir / "dangling.mp3");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);

    const Walk all = Collect(Options(dir, "*.mp3"));
    EXPECT_EQ(all.end, FileSearchEnd::Completed);
    // Byte order puts 'A' (0x41) before 'a' (0x61), and puts the name led by byte 0xC5 after every
    // ASCII name. Folders follow the same order: Sub2, then folder.mp3, then sub. folder.mp3 is
    // entered but not delivered itself, and within sub its files come before deeper/y.mp3.
    EXPECT_EQ(all.paths, (std::vector<std::string>{"A.MP3", "a.mp3", "b.mp3", "link-to-b.mp3",
                                                   "\xc5\x98"
                                                   "ada.mp3",
                                                   "Sub2/x.mp3", "folder.mp3/inside.mp3", "sub/c.mp3",
                                                   "sub/z.mp3", "sub/deeper/y.mp3"}));

    // Without subfolders only the top-level files remain, in the same order.
    const Walk top = Collect(Options(dir, "*.mp3", false));
    EXPECT_EQ(top.paths, (std::vector<std::string>{"A.MP3", "a.mp3", "b.mp3", "link-to-b.mp3",
                                                   "\xc5\x98"
                                                   "ada.mp3"}));
}

TEST(FindFiles, ReportsFolderWithoutTrailingSeparatorAndRootPathsWithOneSlash)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "x");
    FileSearchOptions o = Options(dir, "*.mp3", false);
    // The reported folder must come back without the extra separators appended here.
    o.location += "//";
    std::vector<FoundFile> found;
    // The comma expression stores the file and then returns true, so the walk continues.
    FindFiles(o, [&](const FoundFile& f) { return found.push_back(f), true; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, dir.path().string());
    EXPECT_EQ(found[0].size, 1);

    // Joining the root folder with a name gives a single slash, not "//".
    EXPECT_EQ((FoundFile{"/", "song.mp3"}).Path(), "/song.mp3");
}

TEST(FileMask, NormalisesAndMatchesLikeTheDesktop)
{
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"", "README", true}, // empty = *.*, which matches names without a dot too
        {"", "a.b.c", true},
        {"*.mp3", "SONG.MP3", true},
        {"*.mp3", "song.mp3.bak", false},
        {"*.mp3", "song.mp", false},
        {"a*", "Abba.mp3", true}, // a* searches a*.*
        {"a*", "a", true},
        {"a*", "ba.mp3", false},
        {"abc", "abc.txt", true},
        {"abc", "abcd", false},
        {"?.mp3", "\xc5\x99.mp3", true}, // one Czech letter is one character
        {"?.mp3", "ab.mp3", false},
        {"\xc5\x99*",
         "\xc5\x98"
         "ada.mp3",
         true},                        // ř matches Ř
        {"\xc5\xbe*", "Z.mp3", false}, // ž is not z
        {"*\xc3\xa9*",
         "\xc3\x89"
         ".mp3",
         true}, // é matches É (Latin-1 range)
    };
    // Each mask goes through NormalizeFileMask first: the empty mask becomes *.* and a mask
    // without a dot gains .*. Matching then ignores case and counts '?' as one character, not one
    // byte.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileMask(NormalizeFileMask(c.mask), c.name), c.matches)
            << "mask '" << c.mask << "' name '" << c.name << "'";
}

TEST(FileMask, AMaskWithAFolderPartIsRefusedBeforeAnyWalk)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "x");
    // Both a drive-style path and a forward-slash folder part are refused. Collect shows the walk
    // ends as InvalidMask before a single file is delivered.
    for (const char* mask : {"c:\\*.mp3", "sub/*.mp3"}) {
        EXPECT_FALSE(IsValidFileMask(mask));
        const Walk w = Collect(Options(dir, mask));
        EXPECT_EQ(w.end, FileSearchEnd::InvalidMask);
        EXPECT_TRUE(w.paths.empty());
    }
    // The message pins exact bytes: the mask, then "\n\r", then the text.
    EXPECT_EQ(InvalidFileMaskMessage("c:\\*.mp3"), "c:\\*.mp3\n\rInvalid filename specified");
}

TEST(FindFiles, SizeAndDateCriteriaAreInclusive)
{
    TempDir dir;
    WriteText(dir / "a-small.mp3", std::string(1023, 'x'));
    WriteText(dir / "b-exact.mp3", std::string(1024, 'x'));
    WriteText(dir / "c-large.mp3", std::string(1025, 'x'));
    SetModified(dir / "a-small.mp3", LocalTime(2020, 5, 1, 0, 0));
    SetModified(dir / "b-exact.mp3", LocalTime(2020, 5, 2, 23, 59));
    // Sizes 1023, 1024 and 1025 bytes sit around the 1024 bound. The times fall at midnight of May
    // 1, the last minute of May 2 and midnight of May 3.
    SetModified(dir / "c-large.mp3", LocalTime(2020, 5, 3, 0, 0));

    struct Case {
        const char* what;
        std::optional<int64_t> min, max;
        std::optional<std::time_t> from;
        std::optional<std::chrono::year_month_day> through;
        std::vector<std::string> expected;
    };
    using namespace std::chrono;
    // Both size bounds are inclusive. modifiedFrom is an instant, so 00:01 drops the file stamped
    // 00:00. modifiedThroughDay covers the whole local day, keeping 23:59 on May 2 and dropping
    // midnight of May 3.
    const Case cases[] = {
        {"= 1 kB", 1024, 1024, {}, {}, {"b-exact.mp3"}},
        {"> 1 kB", 1024, {}, {}, {}, {"b-exact.mp3", "c-large.mp3"}},
        {"< 1 kB", {}, 1024, {}, {}, {"a-small.mp3", "b-exact.mp3"}},
        {"from midnight of the first day",
         {},
         {},
         LocalTime(2020, 5, 1, 0, 0),
         {},
         {"a-small.mp3", "b-exact.mp3", "c-large.mp3"}},
        {"from one minute later", {}, {}, LocalTime(2020, 5, 1, 0, 1), {}, {"b-exact.mp3", "c-large.mp3"}},
        {"through a whole day", {}, {}, {}, year_month_day{2020y, May, 2d}, {"a-small.mp3", "b-exact.mp3"}},
        {"between two days",
         {},
         {},
         LocalTime(2020, 5, 2, 0, 0),
         year_month_day{2020y, May, 2d},
         {"b-exact.mp3"}},
    };
    for (const Case& c : cases) {
        FileSearchOptions o = Options(dir, "*.mp3");
        o.minSize = c.min;
        o.maxSize = c.max;
        o.modifiedFrom = c.from;
        o.modifiedThroughDay = c.through;
        EXPECT_EQ(Collect(o).paths, c.expected) << c.what;
    }
}

TEST(FindFiles, ContentTestFoldsAsciiLettersOnlyAndFindsTextAcrossReads)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "xxABCxx");
    WriteText(dir / "b.mp3", "xx\xc8"
                             "ESKxx"); // "ČESK" in Windows-1250
    // The text straddles the boundary of the reads, which are far shorter than the file.
    std::string big(600 * 1024, '-');
    // "needle" takes bytes 262142 to 262147, so it spans the 256 KiB offset.
    big.replace(256 * 1024 - 2, 6, "needle");
    WriteText(dir / "c.mp3", big);

    struct Case {
        std::string content;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"abc", {"a.mp3"}},
        {"aBc", {"a.mp3"}},
        {"\xc8"
         "esk",
         {"b.mp3"}},
        {"\xe8"
         "esk",
         {}}, // "č" is not "Č": only a..z fold
        {"NEEDLE", {"c.mp3"}},
        {"", {"a.mp3", "b.mp3", "c.mp3"}},
    };
    for (const Case& c : cases) {
        FileSearchOptions o = Options(dir, "*.mp3");
        o.content = c.content;
        EXPECT_EQ(Collect(o).paths, c.expected) << c.content;
    }
}

TEST(FindFiles, AFileThatCannotBeOpenedForTheContentTestEndsTheWalk)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "abc");
    WriteText(dir / "b.mp3", "abc");
    WriteText(dir / "c.mp3", "abc");
    // With no permission bits, b.mp3 matches the mask but cannot be opened for the content test.
    // Root would ignore the bits, hence RunWithoutRootPowers below.
    fs::permissions(dir / "b.mp3", fs::perms::none);
    FileSearchOptions o = Options(dir, "*.mp3");
    o.content = "abc";
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const Walk w = Collect(o);
        EXPECT_EQ(w.end, FileSearchEnd::Failed);
        // a.mp3 is delivered and b.mp3 then ends the walk as Failed, so c.mp3 is never reached.
        EXPECT_EQ(w.paths, std::vector<std::string>{"a.mp3"});
        return !::testing::Test::HasFailure();
    }));
}

TEST(FindFiles, StopAndHandlerFailureEndTheWalkAfterTheFileInHand)
{
    TempDir dir;
    MakeFiles(dir, {"a.mp3", "b.mp3", "sub/c.mp3"});

    std::stop_source source;
    std::vector<std::string> seen;
    // The stop is requested while the first file is in hand; that file stays delivered and no
    // later file is.
    const FileSearchEnd stopped = FindFiles(
        Options(dir, "*.mp3"),
        [&](const FoundFile& f) {
            seen.push_back(f.name);
            source.request_stop();
            return true;
        },
        source.get_token());
    EXPECT_EQ(stopped, FileSearchEnd::Stopped);
    EXPECT_EQ(seen, std::vector<std::string>{"a.mp3"});

    // A handler answering false also ends the walk after the first file, with the end Failed.
    EXPECT_EQ(Collect(Options(dir, "*.mp3"), [](const FoundFile&) { return false; }).paths.size(), 1u);
    EXPECT_EQ(Collect(Options(dir, "*.mp3"), [](const FoundFile&) { return false; }).end,
              FileSearchEnd::Failed);
    const Walk thrown =
        Collect(Options(dir, "*.mp3"), [](const FoundFile&) -> bool { throw std::runtime_error("x"); });
    EXPECT_EQ(thrown.end, FileSearchEnd::Failed);
    EXPECT_EQ(thrown.paths.size(), 1u);

    // A stop requested before the walk starts is still reported as Stopped, not Completed.
    std::stop_source early;
    early.request_stop();
    EXPECT_EQ(FindFiles(
                  Options(dir, "*.mp3"), [](const FoundFile&) { return true; }, early.get_token()),
              FileSearchEnd::Stopped);
}

TEST(FindFiles, FoldersThatVanishOrAreMissingAreSkipped)
{
    TempDir dir;
    MakeFiles(dir, {"a.mp3", "b.mp3", "sub1/c.mp3", "sub2/d.mp3"});

    // While the first file is handled, the rest of its folder's files and a subfolder disappear.
    const Walk w = Collect(Options(dir, "*.mp3"), [&](const FoundFile& f) {
        // a.mp3 comes first, since files precede folders. b.mp3 and sub1 are already gone by their
        // turn; both are skipped and the end stays Completed.
        if (f.name == "a.mp3") {
            fs::remove(dir / "b.mp3");
            fs::remove_all(dir / "sub1");
        }
        return true;
    });
    EXPECT_EQ(w.end, FileSearchEnd::Completed);
    EXPECT_EQ(w.paths, (std::vector<std::string>{"a.mp3", "sub2/d.mp3"}));

    FileSearchOptions missing = Options(dir, "*.mp3");
    // A location that does not exist ends as Completed with nothing found, not as Failed.
    missing.location = (dir / "no-such-folder").string();
    const Walk none = Collect(missing);
    EXPECT_EQ(none.end, FileSearchEnd::Completed);
    EXPECT_TRUE(none.paths.empty());
}

TEST(FindFiles, APermissionDeniedSubfolderIsSkippedAndTheWalkGoesOn)
{
    TempDir dir;
    MakeFiles(dir, {"a-closed/x.mp3", "b-open/y.mp3"});
    // a-closed sorts before b-open, so the refused folder is met first and the walk must carry on
    // past it.
    fs::permissions(dir / "a-closed", fs::perms::none);
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        const Walk w = Collect(Options(dir, "*.mp3"));
        EXPECT_EQ(w.end, FileSearchEnd::Completed);
        EXPECT_EQ(w.paths, std::vector<std::string>{"b-open/y.mp3"});
        return !::testing::Test::HasFailure();
    }));
}
