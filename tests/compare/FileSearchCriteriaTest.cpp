/*
 * Tests how search settings become search criteria and how the folder walk and file examination
 * apply them, using files written into temporary folders with set modification times. SearchTree
 * builds one fixed tree and reports which names end up Listed. BuildSearchCriteria is always given
 * a day: the current local date for the tree, or a fixed date where exact cut-off times are
 * checked. Other tests check size bounds, the columns of a listed row, and whether the walk
 * continues past files and folders it cannot read.
 */
#include "compare/FileSearchCriteria.h"
#include "compare/FileListing.h"
#include "formats/AudioInfo.h"
#include "shell/FileSearch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace korvan;
using korvan::test::Append;
using korvan::test::Bytes;
using korvan::test::FrameHeader;
using korvan::test::Frames;
using korvan::test::TagRecord;
using korvan::test::TempDir;
using korvan::test::WriteBytes;
using korvan::test::WriteText;
namespace fs = std::filesystem;
using std::chrono::year_month_day;

namespace {

const Bytes kHeader = FrameHeader(1, 9, 0, 0); // 128 kbit/s, 44100 Hz, stereo: 417-byte frames

// Three frames of the header below, followed by an optional tag, give a file with real audio
// frames that can be long enough to find.
Bytes Audio(const Bytes& tag = {})
{
    Bytes bytes = Frames(kHeader, 417, 3);
    Append(bytes, tag);
    return bytes;
}

year_month_day Today()
{
    // Uses the local calendar date, so age and day windows line up with the local times that At
    // builds.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return {std::chrono::year(t.tm_year + 1900), std::chrono::month(static_cast<unsigned>(t.tm_mon + 1)),
            std::chrono::day(static_cast<unsigned>(t.tm_mday))};
}

// A local time daysFromToday days from today's date, at the given hour and minute.
std::time_t At(int daysFromToday, int hour, int minute = 0, int second = 0)
{
    const year_month_day today = Today();
    std::tm t{};
    t.tm_year = static_cast<int>(today.year()) - 1900;
    t.tm_mon = static_cast<int>(static_cast<unsigned>(today.month())) - 1;
    // mktime normalizes an out-of-range day, so -1 on the 1st becomes the last day of the previous
    // month.
    t.tm_mday = static_cast<int>(static_cast<unsigned>(today.day())) + daysFromToday;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide whether daylight saving time applies, so the hour given stays a local
    // wall-clock hour.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

year_month_day DayFromToday(int days)
{
    // Counting in sys_days handles month and year ends, which adding to the day field by hand
    // would not.
    return year_month_day{std::chrono::sys_days(Today()) + std::chrono::days(days)};
}

void Put(const fs::path& path, const Bytes& bytes, std::time_t modified)
{
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    // Sets the access time and the modification time to the same value. The walk's day and age
    // windows test the modification time.
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    // ASSERT_EQ inside a void helper only returns from Put, and the calling test still records the
    // failure.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A small tree whose files show the tests of the window and of the walk.
class SearchTree {
public:
    // Each file tests one edge. full.mp3 sits exactly at today's 00:00. Bare.MP3 has an uppercase
    // ending and no tag. x.mp3 has the right name but no frames. future.mp3 is two days ahead.
    // old.mp3 is ten days back. audio.txt is audio without the .mp3 ending. deep.mp3 is in a
    // subfolder.
    SearchTree()
    {
        Put(dir / "full.mp3", Audio(TagRecord("Title", "Artist", "Album", "1999", "Comment", 5, 17)),
            At(0, 0));
        Put(dir / "Bare.MP3", Audio(), At(-1, 23, 30));
        Put(dir / "x.mp3", Bytes(2000, 'x'), At(0, 12));
        // Genre 255 has no name and the plain layout has no track: both count as empty.
        Put(dir / "plain.mp3", Audio(TagRecord("Only title", "", "", "", "", 0, 255)), At(-1, 22, 59));
        Put(dir / "future.mp3", Audio(TagRecord("", "", "", "", "", 3, 0)), At(2, 12));
        Put(dir / "old.mp3", Audio(TagRecord("Old", "Someone", "", "", "", 0, 1)), At(-10, 12));
        Put(dir / "audio.txt", Audio(), At(0, 12));
        Put(dir / "sub" / "deep.mp3", Audio(TagRecord("Deep", "", "", "", "", 1, 2)), At(-3, 12));
    }

    // The names the window would list, in walk order.
    std::vector<std::string> Search(const SearchSettings& settings) const
    {
        // Works on a copy so that each case's settings remain as given, with only the location
        // pointed at this tree.
        SearchSettings s = settings;
        s.location = dir.path().string();
        const FileSearchCriteria criteria = BuildSearchCriteria(s, Today());
        std::vector<std::string> names;
        TAudioInfo info;
        FindFiles(criteria.walk, [&](const FoundFile& file) {
            // Examination applies the criteria that depend on file contents, such as the tag
            // fields, so a name found by the walk is counted only when the outcome is Listed.
            const ExaminedFile examined = ExamineFoundFile(file, &criteria, false, info);
            if (examined.outcome == ExamineOutcome::Listed)
                names.push_back(examined.row.Columns[ficName]);
            return true;
        });
        return names;
    }

    TempDir dir;
};

using Names = std::vector<std::string>;

} // namespace

TEST(FileSearch, CriteriaOverACraftedTree)
{
    SearchTree tree;
    struct Case {
        const char* what;
        std::function<void(SearchSettings&)> set;
        Names listed;
    };
    // The expected lists are in byte order of names, so "Bare.MP3" comes before the lowercase
    // names, and sub/deep.mp3 comes after the top folder's files.
    const Case cases[] = {
        {"defaults: *.mp3 with audio, x.mp3 without frames never listed",
         [](SearchSettings&) {},
         {"Bare.MP3", "full.mp3", "future.mp3", "old.mp3", "plain.mp3", "deep.mp3"}},
        {"no subfolders",
         [](SearchSettings& s) { s.subfolders = false; },
         {"Bare.MP3", "full.mp3", "future.mp3", "old.mp3", "plain.mp3"}},
        {"mask a* searches a*.*, the .mp3 ending is still asked",
         [](SearchSettings& s) { s.mask = "a*"; },
         {}},
        {"mask f*", [](SearchSettings& s) { s.mask = "F*"; }, {"full.mp3", "future.mp3"}},
        {"empty mask: every name, still only MP3 audio",
         [](SearchSettings& s) { s.mask = ""; },
         {"Bare.MP3", "full.mp3", "future.mp3", "old.mp3", "plain.mp3", "deep.mp3"}},
        {"today as both days, from 00:00:00 on",
         [](SearchSettings& s) {
             // full.mp3 at 00:00 today counts. Bare.MP3 at 23:30 yesterday and future.mp3 two days
             // ahead do not, and x.mp3 and audio.txt are filtered out on other grounds.
             s.between = true;
             s.firstDay = s.lastDay = Today();
         },
         {"full.mp3"}},
        {"yesterday to today",
         [](SearchSettings& s) {
             s.between = true;
             s.firstDay = DayFromToday(-1);
             s.lastDay = Today();
         },
         {"Bare.MP3", "full.mp3", "plain.mp3"}},
        {"1 hour: from 23:00 of yesterday, a future time passes",
         [](SearchSettings& s) {
             // An age counts back from the start of today, so one hour starts at 23:00 yesterday.
             // No upper bound is set, so future.mp3 passes.
             s.notOlder = true;
             s.ageCount = 1;
             s.ageUnit = AgeUnit::Hour;
         },
         {"Bare.MP3", "full.mp3", "future.mp3"}},
        {"24 hours is 1 day",
         [](SearchSettings& s) {
             s.notOlder = true;
             // 24 hours starts at 00:00 yesterday, which takes in plain.mp3 at 22:59 but not
             // deep.mp3 three days back.
             s.ageCount = 24;
             s.ageUnit = AgeUnit::Hour;
         },
         {"Bare.MP3", "full.mp3", "future.mp3", "plain.mp3"}},
        {"1 week",
         [](SearchSettings& s) {
             s.notOlder = true;
             // ageCount keeps its default. The result still takes in deep.mp3 (3 days back) and
             // leaves out old.mp3 (10 days back).
             s.ageUnit = AgeUnit::Week;
         },
         {"Bare.MP3", "full.mp3", "future.mp3", "plain.mp3", "deep.mp3"}},
        {"has a tag, no field asked",
         [](SearchSettings& s) { s.mustHave = true; },
         {"full.mp3", "future.mp3", "old.mp3", "plain.mp3", "deep.mp3"}},
        {"has genre: 255 has no name",
         [](SearchSettings& s) {
             s.mustHave = true;
             // Every chosen field must be filled. future.mp3 has genre 0 but an empty title, and
             // plain.mp3 has a title but genre 255, so both drop out.
             s.haveFields = SearchField::Genre | SearchField::Title;
         },
         {"full.mp3", "old.mp3", "deep.mp3"}},
        {"has track: plain layout and 0 are empty",
         [](SearchSettings& s) {
             s.mustHave = true;
             // full.mp3, future.mp3 and deep.mp3 have tracks 5, 3 and 1, while old.mp3 and
             // plain.mp3 carry 0.
             s.haveFields = static_cast<TagFieldSet>(SearchField::Track);
         },
         {"full.mp3", "future.mp3", "deep.mp3"}},
        {"lacks genre and track: files without a tag pass",
         [](SearchSettings& s) {
             s.mustLack = true;
             // Every chosen field must be empty. old.mp3 has no track but does have genre 1, so it
             // drops out. A file with no tag lacks every field.
             s.lackFields = SearchField::Genre | SearchField::Track;
         },
         {"Bare.MP3", "plain.mp3"}},
        {"lacks artist, but must have a tag",
         [](SearchSettings& s) {
             s.mustHave = true;
             // mustHave removes the untagged Bare.MP3 even though it lacks an artist, and full.mp3
             // and old.mp3 drop out because they have artists.
             s.mustLack = true;
             s.lackFields = static_cast<TagFieldSet>(SearchField::Artist);
         },
         {"future.mp3", "plain.mp3", "deep.mp3"}},
        {"content, ASCII letters in any case",
         [](SearchSettings& s) {
             s.byContent = true;
             // Matches the lowercase title "Only title" from an uppercase query.
             s.content = "ONLY TITLE";
         },
         {"plain.mp3"}},
        {"content box unticked: no criterion",
         [](SearchSettings& s) { s.content = "nowhere to be found"; },
         {"Bare.MP3", "full.mp3", "future.mp3", "old.mp3", "plain.mp3", "deep.mp3"}},
    };
    for (const Case& c : cases) {
        // Each case starts from default settings, so no change carries over from one case to the
        // next.
        SearchSettings s;
        c.set(s);
        EXPECT_EQ(tree.Search(s), c.listed) << c.what;
    }
}

TEST(FileSearch, SizeBoundariesAreInclusive)
{
    TempDir dir;
    // Sizes on each side of 1 KiB (1024) and 3 MiB (3145728) show whether each bound includes the
    // value itself.
    for (const int64_t size : {1023, 1024, 1025, 3145727, 3145728, 3145729}) {
        const fs::path path = dir / (std::to_string(size) + ".bin");
        WriteText(path, "");
        fs::resize_file(path, static_cast<uintmax_t>(size));
    }
    // 2 GB and more are measured in 64 bits.
    WriteText(dir / "big.bin", "");
    // 3 GiB, so the AtLeast 2048 MB case (2^31 bytes) has a file that only a 64-bit size can
    // reach.
    fs::resize_file(dir / "big.bin", uintmax_t{3} << 30);

    struct Case {
        SizeRelation relation;
        int64_t value;
        SizeUnit unit;
        Names found;
    };
    const Case cases[] = {
        {SizeRelation::Equal, 3, SizeUnit::Megabyte, {"3145728.bin"}},
        {SizeRelation::AtLeast,
         1,
         SizeUnit::Kilobyte,
         {"1024.bin", "1025.bin", "3145727.bin", "3145728.bin", "3145729.bin", "big.bin"}},
        {SizeRelation::AtMost, 1, SizeUnit::Kilobyte, {"1023.bin", "1024.bin"}},
        {SizeRelation::AtLeast, 2048, SizeUnit::Megabyte, {"big.bin"}},
        {SizeRelation::Equal, 1025, SizeUnit::Byte, {"1025.bin"}},
    };
    for (const Case& c : cases) {
        SearchSettings s;
        s.location = dir.path().string();
        s.mask = "*.bin";
        s.bySize = true;
        s.sizeRelation = c.relation;
        s.sizeValue = c.value;
        s.sizeUnit = c.unit;
        Names found;
        // No ExamineFoundFile here, so size is checked by the walk itself. The lambda's comma
        // expression stores the name and then returns true.
        FindFiles(BuildSearchCriteria(s, Today()).walk,
                  [&](const FoundFile& f) { return found.push_back(f.name), true; });
        EXPECT_EQ(found, c.found) << c.value;
    }
}

TEST(FileSearch, AgesCountBackFromTheStartOfToday)
{
    // A fixed date in a leap year, so a year-long count crosses 29 February.
    const year_month_day day{std::chrono::year(2024), std::chrono::month(3), std::chrono::day(5)};
    auto from = [&](int count, AgeUnit unit) {
        SearchSettings s;
        s.notOlder = true;
        s.ageCount = count;
        s.ageUnit = unit;
        // Only modifiedFrom is read. An age sets a lower bound only.
        return *BuildSearchCriteria(s, day).walk.modifiedFrom;
    };
    auto local = [](int y, int m, int d, int h) {
        std::tm t{};
        t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = h, t.tm_isdst = -1;
        return std::mktime(&t);
    };
    EXPECT_EQ(from(1, AgeUnit::Hour), local(2024, 3, 4, 23));
    EXPECT_EQ(from(24, AgeUnit::Hour), local(2024, 3, 4, 0));
    EXPECT_EQ(from(1, AgeUnit::Day), local(2024, 3, 4, 0));
    // Two weeks are 14 days: 5 March minus 14 is 20 February.
    EXPECT_EQ(from(2, AgeUnit::Week), local(2024, 2, 20, 0));
    // Counting 31 days from 5 March in 2024: 5 days reach 29 February, and 26 more reach 3
    // February.
    EXPECT_EQ(from(1, AgeUnit::Month), local(2024, 2, 3, 0)); // 31 days
    EXPECT_EQ(from(1, AgeUnit::Year), local(2023, 3, 6, 0));  // 365 days across a leap day
    // 2000 years of 365 days each are counted the same way the code under test counts them. The
    // expected date comes from chrono, which goes far beyond what tm arithmetic alone would show.
    const year_month_day farBack{std::chrono::sys_days(day) - std::chrono::days(2000 * 365)};
    EXPECT_EQ(from(2000, AgeUnit::Year), local(static_cast<int>(farBack.year()),
                                               static_cast<int>(static_cast<unsigned>(farBack.month())),
                                               static_cast<int>(static_cast<unsigned>(farBack.day())), 0));

    SearchSettings none;
    const FileSearchCriteria c = BuildSearchCriteria(none, day);
    // With all boxes unticked, no bound, content or tag condition is set, and only the mask is
    // left.
    EXPECT_FALSE(c.walk.modifiedFrom || c.walk.modifiedThroughDay || c.walk.minSize || c.walk.maxSize ||
                 c.walk.content || c.mustHave || c.mustLack);
    EXPECT_EQ(c.walk.mask, "*.mp3");
}

TEST(FileInfoRow, ColumnsAsTheListShowsThem)
{
    TempDir dir;
    // A tag with a single non-ASCII byte in its title. The row text is expected to show it as a
    // two-byte UTF-8 sequence.
    Put(dir / "t.mp3", Audio(TagRecord("N\xE1zev", "A", "B", "2001", "C", 7, 17)), At(0, 1));
    Put(dir / "plain.mp3", Audio(TagRecord("T", "", "", "", "", 0, 200)), At(0, 1));
    // 100 zero bytes give no frames and no tag, so the last column shows the unknown-format text
    // instead of audio details.
    Put(dir / "none.mp3", Bytes(100, 0), At(0, 1));
    const std::string bad = "bad\xff.mp3";
    // A file name that is not valid UTF-8.
    Put(dir / bad, Audio(), At(0, 1));
    struct Case {
        const char* name;
        bool withPath;
        std::string text;
    };
    const std::string folder = dir.path().string();
    // The columns are tab-separated: name (with the folder when withPath is set), whether a tag
    // exists, title, artist, album, genre, year, track, comment, audio details. Genre 17 shows as
    // "Rock". Genre 200 and track 0 show as empty.
    const Case cases[] = {
        {"t.mp3", false, "t.mp3\tAno\tN\xC3\xA1zev\tA\tB\tRock\t2001\t7\tC\t128 kbps, 44100 Hz, Stereo  "},
        {"plain.mp3", true, folder + "/plain.mp3\tAno\tT\t\t\t\t\t\t\t128 kbps, 44100 Hz, Stereo  "},
        {"none.mp3", false, "none.mp3\tNe\t\t\t\t\t\t\t\tnezn\xC3\xA1m\xC3\xA1"},
        {bad.c_str(), false, "bad\xEF\xBF\xBD.mp3\tNe\t\t\t\t\t\t\t\t128 kbps, 44100 Hz, Stereo  "},
    };
    TAudioInfo info;
    for (const Case& c : cases) {
        // A null criteria pointer applies no filter, so each readable file is Listed.
        const ExaminedFile e = ExamineFoundFile(FoundFile{folder, c.name}, nullptr, c.withPath, info);
        ASSERT_EQ(e.outcome, ExamineOutcome::Listed) << c.name;
        EXPECT_EQ(FileInfoRowText(e.row), c.text);
    }
    const ExaminedFile raw = ExamineFoundFile(FoundFile{folder, bad}, nullptr, false, info);
    // The shown name replaces the bad byte with the UTF-8 replacement character, while NameBytes
    // keeps the original bytes so the file can still be opened.
    EXPECT_EQ(raw.row.NameBytes, bad);
    EXPECT_EQ(ExamineFoundFile(FoundFile{folder, "gone.mp3"}, nullptr, false, info).outcome,
              ExamineOutcome::Unreadable);
}

// The walk runs in a child without root's powers, so the refusals are real on CI too.
TEST(FileSearch, UnreadableFilesAndFoldersAreNamedAndTheWalkGoesOn)
{
    TempDir dir;
    Put(dir / "a.mp3", Audio(TagRecord("needle", "", "", "", "", 0, 0)), At(0, 1));
    Put(dir / "b.mp3", Audio(TagRecord("needle", "", "", "", "", 0, 0)), At(0, 1));
    Put(dir / "c.mp3", Audio(TagRecord("needle", "", "", "", "", 0, 0)), At(0, 1));
    Put(dir / "locked" / "d.mp3", Audio(), At(0, 1));
    Put(dir / "z" / "e.mp3", Audio(TagRecord("needle", "", "", "", "", 0, 0)), At(0, 1));
    // b.mp3 contains the searched text but cannot be opened, and the locked folder hides d.mp3, so
    // both must be reported without stopping the walk into z.
    fs::permissions(dir / "b.mp3", fs::perms::none);
    fs::permissions(dir / "locked", fs::perms::none);

    const std::string expected =
        "found a.mp3\nunreadable b.mp3\nfound c.mp3\nunreadable locked\nfound e.mp3\ncompleted";
    EXPECT_TRUE(korvan::test::RunWithoutRootPowers([&] {
        SearchSettings s;
        s.location = dir.path().string();
        s.byContent = true;
        s.content = "NEEDLE";
        FileSearchCriteria criteria = BuildSearchCriteria(s, Today());
        std::string log;
        criteria.walk.onUnreadable = [&](const std::string& path, std::error_code) {
            log += "unreadable " + fs::path(path).filename().string() + "\n";
        };
        // Folder refusals go to the same logger, so both kinds appear in one log in walk order.
        criteria.walk.onUnreadableFolder = criteria.walk.onUnreadable;
        const FileSearchEnd end = FindFiles(criteria.walk, [&](const FoundFile& f) {
            log += "found " + f.name + "\n";
            return true;
        });
        log += end == FileSearchEnd::Completed ? "completed" : "ended early";
        EXPECT_EQ(log, expected);
        // The bool returned here is what EXPECT_TRUE checks outside the child.
        return log == expected;
    }));
}
