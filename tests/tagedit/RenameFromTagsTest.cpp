/*
 * Tests for planning and carrying out renames of MP3 files from their ID3v1 tag fields. Each test
 * writes small MP3 files into a temporary folder and passes them to PlanRename as ticked BatchFile
 * entries. PlanRename only computes: it returns entries sorted by old name, each with a new name
 * and a NameProblem, and leaves the disk alone. CarryOutRename then applies a plan and returns
 * done and failed counts. The tests also change the disk between the two calls to check what a run
 * does with files that have changed. Field orders are digit strings (1 track, 2 title, 3 album, 4
 * artist) that UpdateFieldOrder edits and BuildPatternText shows.
 */
#include "tagedit/RenameFromTags.h"

#include "formats/AudioInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// The ID3v1 fields a test chooses; MakeMp3 fixes the year, an empty comment and the last record
// value.
struct Tag {
    std::string title, artist, album;
    int track = 0;
};

// A small real MP3: three MPEG-1 Layer III frames, with an ID3v1 tag unless tag is null.
void MakeMp3(const fs::path& path, const Tag* tag)
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    // The tag record goes after the frames; with a null tag the file has no tag, and PlanRename
    // then keeps its old name.
    if (tag != nullptr)
        Append(bytes, TagRecord(tag->title, tag->artist, tag->album, "2001", "", tag->track, 17));
    WriteBytes(path, bytes);
}

// Ticks every listed name by setting the BatchFile flag to true; an entry with false is left out
// of the plan, as the 105-file test shows.
std::vector<BatchFile> Checked(const fs::path& dir, const std::vector<std::string>& names)
{
    std::vector<BatchFile> files;
    for (const std::string& name : names)
        files.push_back({dir / name, true});
    return files;
}

// Each call uses a fresh TAudioInfo, so nothing read for one case can carry into the next.
RenamePlan Plan(const std::vector<BatchFile>& files, const RenameOptions& options)
{
    TAudioInfo info;
    return PlanRename(files, options, info);
}

// Returns the new names in plan order, which is sorted by old name, not by the order of the list.
std::vector<std::string> NewNames(const RenamePlan& plan)
{
    std::vector<std::string> names;
    for (const RenameEntry& entry : plan.entries)
        names.push_back(entry.newName);
    return names;
}

} // namespace

// Unticking removes every copy of the digit, so "2424" without artist becomes "22". Ticking
// appends the digit, so after track is ticked again "24" shows track last. The pattern joins one
// placeholder per digit with the separator and adds ".mp3"; an empty order leaves only ".mp3".
TEST(FieldOrder, FollowsTheTickOrderAndShowsItsPattern)
{
    std::string order(kStartFieldOrder);
    EXPECT_EQ(BuildPatternText(order, " "), "<track> <title>.mp3");
    order = UpdateFieldOrder(order, kTrackDigit, false);
    order = UpdateFieldOrder(order, kArtistDigit, true);
    EXPECT_EQ(order, "24");
    EXPECT_EQ(BuildPatternText(order, " "), "<title> <artist>.mp3");
    order = UpdateFieldOrder(order, kTrackDigit, true);
    EXPECT_EQ(BuildPatternText(order, " "), "<title> <artist> <track>.mp3");
    EXPECT_EQ(BuildPatternText("3", " - "), "<album>.mp3");
    EXPECT_EQ(BuildPatternText("", " "), ".mp3");
    EXPECT_EQ(UpdateFieldOrder("2424", kArtistDigit, false), "22");
}

// Automatic pads k to the number of digits in n, with at least two: n = 5 gives "05", n = 12 gives
// "01", n = 105 gives "001". FromTag pads the tag's track to two digits, leaves 255 at three, and
// gives "00" when the file has no track.
TEST(TrackPart, NumbersAutomaticallyOrFromTheTag)
{
    struct Case {
        TrackSource source;
        int k, n;
        bool noTrack;
        int tagTrack;
        const char* text;
    };
    const Case cases[] = {
        {TrackSource::Automatic, 1, 5, true, 0, "01"},    {TrackSource::Automatic, 5, 5, true, 0, "05"},
        {TrackSource::Automatic, 1, 12, true, 0, "01"},   {TrackSource::Automatic, 12, 12, true, 0, "12"},
        {TrackSource::Automatic, 1, 105, true, 0, "001"}, {TrackSource::Automatic, 105, 105, true, 0, "105"},
        {TrackSource::FromTag, 3, 5, false, 7, "07"},     {TrackSource::FromTag, 3, 5, false, 12, "12"},
        {TrackSource::FromTag, 3, 5, false, 255, "255"},  {TrackSource::FromTag, 3, 5, true, 0, "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackPart(c.source, c.k, c.n, c.noTrack, c.tagTrack), c.text) << c.k << "/" << c.n;
}

// Each case creates its files in list order and then checks the plan order of the old names and
// the new names.
TEST(PlanRename, BuildsNamesInByteOrderOfTheOldNames)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::optional<Tag>>> files; // in list order
        RenameOptions options;
        std::vector<std::string> oldNames; // in plan order
        std::vector<std::string> newNames;
    };
    // With order "14", separator " - " and FromTag, track 7 becomes "07" and the artist follows:
    // "07 - Band.mp3".
    const Tag band{"Song", "Band", "Album", 7};
    // Numbers follow the sorted order. "C.mp3" comes before "a.mp3" because byte 0x43 sorts below
    // 0x61, so C gets 01 although it is listed last. The third case compares names in
    // Windows-1250, where Ž (0x8E) sorts before Á (0xC1) and č (0xE8), and a name that is not
    // valid UTF-8 sorts after all of them.
    const Case cases[] = {
        {"track from the tag, then the artist",
         {{"x.mp3", band}},
         {"14", " - ", TrackSource::FromTag},
         {"x.mp3"},
         {"07 - Band.mp3"}},
        {"byte order: upper case first, numbered in that order",
         {{"b.mp3", Tag{"B", "", "", 0}}, {"a.mp3", Tag{"A", "", "", 0}}, {"C.mp3", Tag{"C", "", "", 0}}},
         {"12", " ", TrackSource::Automatic},
         {"C.mp3", "a.mp3", "b.mp3"},
         {"01 C.mp3", "02 A.mp3", "03 B.mp3"}},
        {"Windows-1250 order: \u017d 0x8E, \u00c1 0xC1, \u010d 0xE8; a name not UTF-8 last",
         {{"\xFF.mp3", Tag{"X", "", "", 0}},
          {"č.mp3", Tag{"C", "", "", 0}},
          {"Á.mp3", Tag{"A", "", "", 0}},
          {"Ž.mp3", Tag{"Z", "", "", 0}}},
         {"12", " ", TrackSource::Automatic},
         {"Ž.mp3", "Á.mp3", "č.mp3", "\xFF.mp3"},
         {"01 Z.mp3", "02 A.mp3", "03 C.mp3", "04 X.mp3"}},
        {"a file without a tag keeps its name but takes its number",
         {{"1.mp3", Tag{"One", "", "", 0}}, {"2.mp3", std::nullopt}, {"3.mp3", Tag{"Three", "", "", 0}}},
         {"12", " ", TrackSource::Automatic},
         {"1.mp3", "2.mp3", "3.mp3"},
         {"01 One.mp3", "2.mp3", "03 Three.mp3"}},
        {"the extension stays as it is on disk",
         {{"LOUD.MP3", Tag{"Quiet", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {"LOUD.MP3"},
         {"Quiet.MP3"}},
        {"tag text goes through the Windows-1250 codec; unassigned bytes become ?",
         {{"t.mp3", Tag{"\xE8\x9A\xF8 \x8A\xC8 \x81\x98", "", "", 0}}},
         {"2", "_", TrackSource::Automatic},
         {"t.mp3"},
         {"čšř ŠČ ??.mp3"}},
        {"an empty separator and every field",
         {{"e.mp3", Tag{"T", "Ar", "Al", 3}}},
         {"4321", "", TrackSource::FromTag},
         {"e.mp3"},
         {"ArAlT03.mp3"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> listed;
        for (const auto& [name, tag] : c.files) {
            MakeMp3(dir / name, tag ? &*tag : nullptr);
            listed.push_back(name);
        }
        const RenamePlan plan = Plan(Checked(dir.path(), listed), c.options);
        std::vector<std::string> oldNames;
        for (const RenameEntry& entry : plan.entries) {
            oldNames.push_back(entry.oldName);
            EXPECT_EQ(entry.problem, NameProblem::None) << c.what << ": " << entry.newName;
        }
        EXPECT_EQ(oldNames, c.oldNames) << c.what;
        EXPECT_EQ(NewNames(plan), c.newNames) << c.what;
    }
}

// The 105 files are created in reverse name order, so the plan must sort them, and three-digit
// numbers are needed. The unticked file is never created, yet the plan still holds only the 105
// ticked entries.
TEST(PlanRename, NumbersOnlyTheCheckedFilesAndTouchesNothing)
{
    TempDir dir;
    std::vector<BatchFile> files;
    for (int i = 0; i < 105; ++i) {
        char name[16];
        // i = 0 gives f104 and i = 104 gives f000.
        std::snprintf(name, sizeof name, "f%03d.mp3", 104 - i);
        const Tag tag{"T", "", "", 0};
        MakeMp3(dir / name, &tag);
        files.push_back({dir / name, true});
    }
    files.push_back({dir / "unchecked.mp3", false});
    // The listing taken before planning shows that PlanRename renames nothing on disk.
    const std::vector<std::string> before = NamesIn(dir.path());
    std::vector<int> positions;
    TAudioInfo info;
    BatchRunOptions run;
    run.progress.setPosition = [&positions](int position) { positions.push_back(position); };
    const RenamePlan plan = PlanRename(files, {"1", " ", TrackSource::Automatic}, info, run);
    ASSERT_EQ(plan.entries.size(), 105U);
    EXPECT_EQ(plan.entries.front().oldName, "f000.mp3");
    EXPECT_EQ(plan.entries.front().newName, "001.mp3");
    EXPECT_EQ(plan.entries.back().newName, "105.mp3");
    // 106 progress reports for 105 files, and the last one is 100.
    EXPECT_EQ(positions.size(), 106U);
    EXPECT_EQ(positions.back(), 100);
    EXPECT_EQ(NamesIn(dir.path()), before);
}

TEST(PlanRename, RefusesNamesThatWouldLoseOrMoveAFile)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Tag>> files;
        RenameOptions options;
        std::vector<std::string> bystanders; // other files in the folder
        std::vector<NameProblem> problems;   // in plan order
    };
    const std::string wide(30, '\xE8'); // 30 letters, 60 bytes in UTF-8
    const std::string longSeparator(70, '-');
    // The name would be 3 × 60 bytes of fields, plus 2 × 70 bytes of separators, plus 4 bytes of
    // extension: 324 bytes, which PlanRename refuses as TooLong. In the last case a.mp3 becomes
    // x.mp3 first, so b.mp3 may take the freed name a.mp3.
    const Case cases[] = {
        {"the name belongs to a file outside the run",
         {{"a.mp3", Tag{"Taken", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {"Taken.mp3"},
         {NameProblem::Exists}},
        {"two files of the run get the same name: the first wins",
         {{"a.mp3", Tag{"Same", "", "", 0}}, {"b.mp3", Tag{"Same", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {},
         {NameProblem::None, NameProblem::DuplicateTarget}},
        {"a slash would move the file into another folder",
         {{"a.mp3", Tag{"AC/DC", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {},
         {NameProblem::InvalidName}},
        {"a name from a tag never starts with a dot (a hidden file)",
         {{"a.mp3", Tag{".", "", "", 0}}, {"b.mp3", Tag{"..", "", "", 0}}, {"c.mp3", Tag{".x", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {},
         {NameProblem::InvalidName, NameProblem::InvalidName, NameProblem::InvalidName}},
        {"control characters from a tag",
         {{"a.mp3", Tag{"two\nlines", "", "", 0}}, {"b.mp3", Tag{"\x1B[2J", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {},
         {NameProblem::InvalidName, NameProblem::InvalidName}},
        {"a title of blanks leaves no stem",
         {{"a.mp3", Tag{"   ", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {},
         {NameProblem::EmptyName}},
        {"longer than a name may be",
         {{"a.mp3", Tag{wide, wide, wide, 0}}},
         {"234", longSeparator, TrackSource::Automatic},
         {},
         {NameProblem::TooLong}},
        {"a name freed earlier in the run may be taken",
         {{"a.mp3", Tag{"x", "", "", 0}}, {"b.mp3", Tag{"a", "", "", 0}}},
         {"2", " ", TrackSource::Automatic},
         {},
         {NameProblem::None, NameProblem::None}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> listed;
        for (const auto& [name, tag] : c.files) {
            MakeMp3(dir / name, &tag);
            listed.push_back(name);
        }
        for (const std::string& name : c.bystanders)
            WriteText(dir / name, "keep me");
        // Not const because CarryOutRename can record problems found during the run in the plan's
        // entries.
        RenamePlan plan = Plan(Checked(dir.path(), listed), c.options);
        std::vector<NameProblem> problems;
        for (const RenameEntry& entry : plan.entries)
            problems.push_back(entry.problem);
        EXPECT_EQ(problems, c.problems) << c.what;

        // Every row shows "=>". A row is flagged and has a reason exactly when its entry has a
        // problem.
        const std::vector<PreviewRow> rows = RenamePreviewRows(plan);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].marker, "=>");
            EXPECT_EQ(rows[i].Flagged(), c.problems[i] != NameProblem::None) << c.what;
            EXPECT_EQ(rows[i].reason.empty(), c.problems[i] == NameProblem::None) << c.what;
        }

        // Carried out, a refused row is counted and nothing else is harmed.
        const RenameReport report = CarryOutRename(plan);
        // Each refused entry counts as failed, and done plus failed covers every file.
        const auto refused = std::count_if(c.problems.begin(), c.problems.end(),
                                           [](NameProblem p) { return p != NameProblem::None; });
        EXPECT_EQ(report.failed, refused) << c.what;
        EXPECT_EQ(report.done + report.failed, static_cast<int>(c.files.size())) << c.what;
        for (const std::string& name : c.bystanders)
            EXPECT_EQ(ReadBytes(dir / name), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'})) << c.what;
        // The entry count of the folder stays the same, so no file was lost or added.
        EXPECT_EQ(
            static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator())),
            c.files.size() + c.bystanders.size())
            << c.what;
    }
}

TEST(CarryOutRename, RenamesOnDiskAndCountsWhatFailsOnTheWay)
{
    TempDir dir;
    const Tag a{"Alpha", "", "", 0}, b{"Beta", "", "", 0}, c{"Gamma", "", "", 0}, d{"Delta", "", "", 0};
    MakeMp3(dir / "a.mp3", &a);
    MakeMp3(dir / "b.mp3", &b);
    MakeMp3(dir / "c.mp3", &c);
    MakeMp3(dir / "d.mp3", &d);
    MakeMp3(dir / "e.mp3", nullptr);
    // A name that is not valid UTF-8 still sorts last and gets number 06 from its tag.
    const std::string notUtf8 = "\xff\xfe.mp3"; // renamed from its bytes
    MakeMp3(dir / notUtf8, &a);
    const Bytes betaBytes = ReadBytes(dir / "b.mp3");
    RenamePlan plan = Plan(Checked(dir.path(), {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", notUtf8}),
                           {"12", " ", TrackSource::Automatic});
    ASSERT_EQ(plan.entries.size(), 6U);
    EXPECT_EQ(plan.entries.back().newName, "06 Alpha.mp3");

    // These changes happen after the plan is made, so they only show up during the run.
    fs::remove(dir / "c.mp3");              // deleted between the preview and the run
    ::chmod((dir / "d.mp3").c_str(), 0444); // write-protected, the setting off
    // The file system refuses one rename (a read-only folder, say).
    RenameOps ops = SystemRenameOps();
    // Fails with EACCES only for a.mp3; every other file goes through the normal system rename.
    ops.renameNoReplace = [](const fs::path& from, const fs::path& to) {
        return from.filename() == "a.mp3" ? EACCES : SystemRenameOps().renameNoReplace(from, to);
    };
    std::vector<int> positions;
    BatchRunOptions run;
    run.progress.setPosition = [&positions](int position) { positions.push_back(position); };
    const RenameReport report = CarryOutRename(plan, run, ops);

    // e.mp3 has no tag, so its "rename" to the same name counts as done.
    EXPECT_EQ(report.done, 3);   // b, e (kept), the non-UTF-8 one
    EXPECT_EQ(report.failed, 3); // a refused, c gone, d write-protected
    // The test expects each of the three failures, including the deleted c.mp3, to be recorded as
    // WriteProtected.
    EXPECT_EQ(plan.entries[0].problem, NameProblem::WriteProtected);
    EXPECT_EQ(plan.entries[2].problem, NameProblem::WriteProtected);
    EXPECT_EQ(plan.entries[3].problem, NameProblem::WriteProtected);
    // Each of the six files reports 100 × k / 6, rounded: 16.7 → 17, 33.3 → 33, 50, 66.7 → 67,
    // 83.3 → 83, 100.
    EXPECT_EQ(positions, (std::vector<int>{17, 33, 50, 67, 83, 100}));
    // a.mp3 and d.mp3 keep their names, e.mp3 is unchanged, and c.mp3 no longer exists.
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{"02 Beta.mp3", "06 Alpha.mp3", "a.mp3", "d.mp3", "e.mp3"}));
    EXPECT_EQ(ReadBytes(dir / "02 Beta.mp3"), betaBytes);
}

TEST(CarryOutRename, RacesWithTheFileSystemRenameNeitherAFolderNorALinkWithItsTarget)
{
    TempDir dir;
    const Tag a{"Alpha", "", "", 0}, b{"Beta", "", "", 0};
    MakeMp3(dir / "a.mp3", &a);
    MakeMp3(dir / "b.mp3", &b);
    fs::create_symlink("a.mp3", dir / "link.mp3");
    RenamePlan plan =
        Plan(Checked(dir.path(), {"a.mp3", "b.mp3", "link.mp3"}), {"2", " ", TrackSource::Automatic});
    ASSERT_EQ(plan.entries.size(), 3U);
    // The link would dangle once its target is renamed: refused, the target itself is not.
    EXPECT_EQ(plan.entries[0].problem, NameProblem::None);
    EXPECT_EQ(plan.entries[2].problem, NameProblem::LinkedInRun);
    EXPECT_EQ(NameProblemCode(plan.entries[2].problem), "link-in-run");

    // Between the plan and the run, b.mp3 becomes a folder.
    fs::remove(dir / "b.mp3");
    fs::create_directory(dir / "b.mp3");
    const RenameReport report = CarryOutRename(plan);
    EXPECT_EQ(report.done, 1);
    EXPECT_EQ(report.failed, 2);
    EXPECT_TRUE(fs::is_directory(dir / "b.mp3"));
    EXPECT_FALSE(fs::exists(dir / "Beta.mp3"));
    EXPECT_TRUE(fs::is_regular_file(dir / "Alpha.mp3"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.mp3"));
}

// With changeAttributes on, a 0444 file is renamed all the same, and afterwards it still has the
// same permission bits.
TEST(CarryOutRename, WriteProtectedFileIsRenamedWithTheSettingOnAndKeepsItsMode)
{
    TempDir dir;
    const Tag t{"Title", "", "", 0};
    MakeMp3(dir / "a.mp3", &t);
    ::chmod((dir / "a.mp3").c_str(), 0444);
    RenamePlan plan = Plan(Checked(dir.path(), {"a.mp3"}), {"2", " ", TrackSource::Automatic});
    BatchRunOptions run;
    run.changeAttributes = true;
    const RenameReport report = CarryOutRename(plan, run);
    EXPECT_EQ(report.done, 1);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "Title.mp3").c_str(), &st), 0);
    // Masks off the file type bits and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0444U);
}
