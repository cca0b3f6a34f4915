/*
 * Tests RenameNoReplace, which gives a file a new name only when that name is free, together with
 * LinksIntoRun, CheckNameText and NewNameChecker, which vet a run of renames before it starts.
 * Tests on real folders use SystemRenameOps. The others build a RenameOps whose callables
 * (identify, renameNoReplace, link, unlink, rename) are swapped out to simulate a system without
 * the no-replace rename, a case-insensitive folder without hard links, or a file that turns into a
 * folder between the check and the rename. The in-memory CaseInsensitiveFs counts its successful
 * renames, so tests can tell how many steps a rename took.
 */
#include "shell/SafeRename.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <utility>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// A case-insensitive folder (vfat, exFAT, NTFS) in memory: names compare without letter case, keep
// the spelling they were given, and hard links are missing, as on vfat.
class CaseInsensitiveFs {
public:
    // Entries are keyed by the lower-cased path, so lookups ignore case, while the value keeps the
    // spelling last given and the inode number that identify reports.
    std::map<std::string, std::pair<std::string, uint64_t>> files; // folded -> (spelling, inode)
    // Counts successful renames; rename is the same callable as renameNoReplace, so both add to
    // it.
    int renames = 0;

    static std::string Fold(const fs::path& path)
    {
        std::string text = path.string();
        // Each char is cast to unsigned char before tolower, so bytes above 0x7F are valid
        // arguments.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    }
    void Add(const std::string& name, uint64_t inode) { files[Fold(name)] = {name, inode}; }

    RenameOps Ops()
    {
        RenameOps ops;
        // Every file gets the same first FileId field and its stored inode, so two paths count as
        // one file exactly when they fold to the same key.
        ops.identify = [this](const fs::path& p) -> std::optional<FileId> {
            const auto it = files.find(Fold(p));
            if (it == files.end())
                return std::nullopt;
            return FileId{1, it->second.second};
        };
        ops.renameNoReplace = [this](const fs::path& from, const fs::path& to) {
            const auto it = files.find(Fold(from));
            if (it == files.end())
                return ENOENT;
            // A target that folds to an existing key is refused even when it is the source itself,
            // so "a.mp3" to "A.mp3" cannot happen in one step.
            if (files.contains(Fold(to)))
                return EEXIST;
            const uint64_t inode = it->second.second;
            files.erase(it);
            files[Fold(to)] = {to.string(), inode};
            ++renames;
            return 0;
        };
        // Always EPERM, as on vfat, so a fallback through a hard link cannot work on this fake.
        ops.link = [](const fs::path&, const fs::path&) { return EPERM; };
        ops.unlink = [this](const fs::path& p) { return files.erase(Fold(p)) ? 0 : ENOENT; };
        // Plain rename here never overwrites either, so no path through the ops can replace a
        // file.
        ops.rename = ops.renameNoReplace;
        return ops;
    }
};

} // namespace

TEST(RenameNoReplace, RenamesOnlyToFreeNamesOnARealFolder)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "A");
    WriteText(dir / "b.mp3", "B");
    // b.mp3 and b-link.mp3 are two names of one inode.
    fs::create_hard_link(dir / "b.mp3", dir / "b-link.mp3");

    // Success returns an empty error_code, so EXPECT_FALSE means the rename went through.
    EXPECT_FALSE(RenameNoReplace(dir / "a.mp3", dir / "c.mp3"));
    EXPECT_EQ(RenameNoReplace(dir / "c.mp3", dir / "b.mp3"), std::errc::file_exists);
    // Two names of one file on a case-sensitive folder: the temporary step must not lose either.
    EXPECT_EQ(RenameNoReplace(dir / "b.mp3", dir / "b-link.mp3"), std::errc::file_exists);
    EXPECT_EQ(RenameNoReplace(dir / "gone.mp3", dir / "d.mp3"), std::errc::no_such_file_or_directory);
    // Renaming a file to its own name succeeds and leaves it where it was.
    EXPECT_FALSE(RenameNoReplace(dir / "b.mp3", dir / "b.mp3"));

    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"b-link.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(ReadBytes(dir / "c.mp3"), (Bytes{'A'}));
    EXPECT_EQ(ReadBytes(dir / "b.mp3"), (Bytes{'B'}));
}

TEST(RenameNoReplace, FallsBackToLinkAndUnlinkWhereNoReplaceIsMissing)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "A");
    WriteText(dir / "b.mp3", "B");
    RenameOps ops = SystemRenameOps();
    int noReplaceCalls = 0;
    // EINVAL stands for a system without the no-replace rename; plain rename fails the test if it
    // is reached, which shows that link and unlink are used when hard links work.
    ops.renameNoReplace = [&noReplaceCalls](const fs::path&, const fs::path&) {
        ++noReplaceCalls;
        return EINVAL;
    };
    ops.rename = [](const fs::path&, const fs::path&) {
        ADD_FAILURE() << "plain rename used although hard links work";
        return EIO;
    };

    EXPECT_EQ(RenameNoReplace(dir / "a.mp3", dir / "b.mp3", ops), std::errc::file_exists);
    EXPECT_FALSE(RenameNoReplace(dir / "a.mp3", dir / "c.mp3", ops));
    // The no-replace rename is tried afresh on each call: two calls, two attempts.
    EXPECT_EQ(noReplaceCalls, 2);
    // a.mp3 now exists only as c.mp3, and b.mp3 was not overwritten.
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"b.mp3", "c.mp3"}));
    EXPECT_EQ(ReadBytes(dir / "b.mp3"), (Bytes{'B'}));
}

TEST(RenameNoReplace, CaseOnlyRenameOnACaseInsensitiveFolderGoesThroughATemporaryName)
{
    CaseInsensitiveFs fake;
    fake.Add("/m/a.mp3", 7);
    fake.Add("/m/b.mp3", 8);
    const RenameOps ops = fake.Ops();

    // The fake refuses a rename to the same folded name, so the case-only change takes two
    // renames, through a temporary name; the key keeps inode 7 under the new spelling.
    EXPECT_FALSE(RenameNoReplace("/m/a.mp3", "/m/A.mp3", ops));
    EXPECT_EQ(fake.renames, 2);
    ASSERT_EQ(fake.files.size(), 2U);
    EXPECT_EQ(fake.files.at("/m/a.mp3"), (std::pair<std::string, uint64_t>{"/m/A.mp3", 7}));
    // Another file that differs only in case is another file: refused, nothing moves.
    EXPECT_EQ(RenameNoReplace("/m/A.mp3", "/m/B.mp3", ops), std::errc::file_exists);
    EXPECT_EQ(fake.files.at("/m/b.mp3").first, "/m/b.mp3");
    EXPECT_EQ(fake.files.at("/m/a.mp3").first, "/m/A.mp3");
}

TEST(RenameNoReplace, WithoutNoReplaceAndHardLinksItStillRefusesAnExistingName)
{
    CaseInsensitiveFs fake;
    fake.Add("/m/a.mp3", 7);
    fake.Add("/m/b.mp3", 8);
    RenameOps ops = fake.Ops();
    // Only renameNoReplace is replaced; rename is still the refusing callable copied inside Ops,
    // and link still fails.
    ops.renameNoReplace = [](const fs::path&, const fs::path&) { return EINVAL; };

    // "B.MP3" folds to the existing b.mp3, so it is refused and inode 8 stays under that name.
    EXPECT_EQ(RenameNoReplace("/m/a.mp3", "/m/B.MP3", ops), std::errc::file_exists);
    EXPECT_FALSE(RenameNoReplace("/m/a.mp3", "/m/c.mp3", ops));
    EXPECT_EQ(fake.files.at("/m/b.mp3").second, 8U);
    EXPECT_EQ(fake.files.at("/m/c.mp3").second, 7U);
}

TEST(RenameNoReplace, AFolderNeverTakesTheNewName)
{
    TempDir dir;
    fs::create_directory(dir / "folder.mp3");
    // A folder as the source is refused before anything moves.
    EXPECT_EQ(RenameNoReplace(dir / "folder.mp3", dir / "x.mp3"), std::errc::is_a_directory);

    // The file is checked, then replaced by a folder just before the rename itself.
    WriteText(dir / "a.mp3", "A");
    RenameOps ops = SystemRenameOps();
    bool swapped = false;
    ops.renameNoReplace = [&swapped](const fs::path& from, const fs::path& to) {
        // std::exchange makes the swap happen on the first call only; the folder gets a subfolder
        // so it is not empty.
        if (!std::exchange(swapped, true)) {
            fs::remove(from);
            fs::create_directory(from);
            fs::create_directory(from / "inside");
        }
        return SystemRenameOps().renameNoReplace(from, to);
    };
    EXPECT_EQ(RenameNoReplace(dir / "a.mp3", dir / "b.mp3", ops), std::errc::is_a_directory);
    // The folder that appeared in place of a.mp3 keeps its name and contents, and no b.mp3 is
    // left.
    EXPECT_TRUE(fs::is_directory(dir / "a.mp3" / "inside"));
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.mp3", "folder.mp3"}));
}

TEST(LinksIntoRun, MarksOnlyLinksWhoseTargetIsInTheRun)
{
    TempDir dir;
    WriteText(dir / "a.mp3", "A");
    WriteText(dir / "outside.mp3", "O");
    fs::create_symlink("a.mp3", dir / "to-a.mp3");
    // to-to-a.mp3 resolves through to-a.mp3 to a.mp3, a member of the run, so it is marked.
    fs::create_symlink("to-a.mp3", dir / "to-to-a.mp3"); // followed to the end
    fs::create_symlink("outside.mp3", dir / "to-outside.mp3");
    fs::create_symlink("missing.mp3", dir / "dangling.mp3");
    const std::vector<fs::path> run = {dir / "to-a.mp3", dir / "a.mp3", dir / "to-to-a.mp3",
                                       dir / "to-outside.mp3", dir / "dangling.mp3"};
    // One flag per input, in order: a.mp3 is no link, to-outside.mp3 points outside the run, and
    // the dangling link has no target.
    EXPECT_EQ(LinksIntoRun(run), (std::vector<bool>{true, false, true, false, false}));
    // Without the target in the run, the link is an ordinary member.
    EXPECT_EQ(LinksIntoRun({dir / "to-a.mp3"}), (std::vector<bool>{false}));
}

TEST(CheckNameText, RefusesNamesThatCannotBeAFileInItsFolder)
{
    struct Case {
        std::string name;
        size_t stem;
        NameProblem problem;
    };
    // The number is the length of the stem before the extension: a stem of length 0 or of spaces
    // only is empty, and 251 plus ".mp3" (255 bytes) passes while 252 is too long.
    const Case cases[] = {
        {"01 Song.mp3", 7, NameProblem::None},
        {"AC/DC.mp3", 5, NameProblem::InvalidName},
        {"../x.mp3", 4, NameProblem::InvalidName},
        {std::string("a\0b.mp3", 7), 3, NameProblem::InvalidName},
        {"two\nlines.mp3", 9, NameProblem::InvalidName},
        {"\x1B[31mred.mp3", 10, NameProblem::InvalidName},
        {"a\x01.mp3", 2, NameProblem::InvalidName},
        {"del\x7F.mp3", 4, NameProblem::InvalidName},
        {"\t.mp3", 1, NameProblem::InvalidName},
        {"caf\xC3\xA9 \x80.mp3", 7, NameProblem::None}, // bytes past 0x7F are no control characters
        {".", 1, NameProblem::InvalidName},
        {"..", 2, NameProblem::InvalidName},
        {".mp3", 0, NameProblem::EmptyName},
        {"   .mp3", 3, NameProblem::EmptyName},
        {std::string(251, 'x') + ".mp3", 251, NameProblem::None},
        {std::string(252, 'x') + ".mp3", 252, NameProblem::TooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNameText(c.name, c.stem), c.problem) << c.name;
}

TEST(NewNameChecker, FollowsTheRunInItsOrder)
{
    TempDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "taken.mp3"})
        WriteText(dir / name, name);
    // The checker remembers the names claimed and freed by earlier calls, so the order of calls
    // matters.
    NewNameChecker checker;
    const fs::path& d = dir.path();
    // taken.mp3 exists on disk; the refusal claims nothing, so a.mp3 can still take x.mp3 next.
    EXPECT_EQ(checker.Check(d, "a.mp3", "taken.mp3", 5), NameProblem::Exists);
    EXPECT_EQ(checker.Check(d, "a.mp3", "x.mp3", 1), NameProblem::None);
    EXPECT_EQ(checker.Check(d, "b.mp3", "x.mp3", 1), NameProblem::DuplicateTarget);
    // a.mp3 was renamed away earlier in the run, so its name is free for a later file.
    EXPECT_EQ(checker.Check(d, "b.mp3", "a.mp3", 1), NameProblem::None);
    // Keeping the current name is no conflict.
    EXPECT_EQ(checker.Check(d, "c.mp3", "c.mp3", 1), NameProblem::None);
    // The text rules apply here too: the slash makes the name invalid.
    EXPECT_EQ(checker.Check(d, "c.mp3", "/c.mp3", 2), NameProblem::InvalidName);
    // The same name in another folder is no conflict.
    TempDir other;
    WriteText(other / "c.mp3", "c");
    // Claims are kept per folder, so x.mp3 claimed in the first folder does not block it here.
    EXPECT_EQ(checker.Check(other.path(), "c.mp3", "x.mp3", 1), NameProblem::None);
}

TEST(NewNameChecker, ACaseOnlyChangeOfTheSameFileIsNoConflict)
{
    CaseInsensitiveFs fake;
    fake.Add("/m/song.mp3", 7);
    fake.Add("/m/other.mp3", 8);
    const RenameOps ops = fake.Ops();
    // With the fake ops, "Song.mp3" identifies as inode 7, the file being renamed itself, while
    // "SONG.mp3" for other.mp3 (inode 8) names a different file.
    NewNameChecker checker(ops);
    EXPECT_EQ(checker.Check("/m", "song.mp3", "Song.mp3", 4), NameProblem::None);
    // Another file taking the same name in another case is caught on disk.
    EXPECT_EQ(checker.Check("/m", "other.mp3", "SONG.mp3", 4), NameProblem::Exists);
}
