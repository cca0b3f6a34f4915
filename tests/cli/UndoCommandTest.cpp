// korvan2-cli undo: the list of batches, a dry run that changes nothing, the exit codes, and the
// order in which plain "undo" takes batches back.
#include "cli/CliRunner.h"

#include "formats/ID3Tags.h"
#include "shell/Journal.h"
#include "shell/SafeRename.h"
#include "shell/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

std::string Text(const fs::path& path)
{
    // The whole file is copied byte for byte into a string, so contents compare exactly whatever
    // their encoding.
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Only the folder's own entries are read, not subfolders; native() keeps a name's raw bytes, so a
// name that is not UTF-8 remains its own key.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::directory_iterator(folder))
        tree[entry.path().filename().native()] = Text(entry.path());
    return tree;
}

std::vector<nlohmann::json> JsonRows(const std::string& out)
{
    std::vector<nlohmann::json> rows;
    std::istringstream lines(out);
    // Each line of --json output must be one JSON object; parse throws on any other line, and the
    // exception fails the test.
    for (std::string line; std::getline(lines, line);)
        rows.push_back(nlohmann::json::parse(line));
    return rows;
}

// A journaled run giving each file a title and, where given, a new name.
void Retitle(const fs::path& journal, const std::vector<std::pair<fs::path, std::string>>& files,
             const std::string& title, const std::string& operation = "tag set")
{
    // The steps follow a real command's order: Begin, Plan, then BeforeTouch, the change and
    // AfterTouch for each file, and finally End, so undo finds a complete batch.
    JournalBatch batch(JournalOptions{.folder = journal});
    JournalHeader header;
    header.operation = operation;
    header.source = "cli";
    // These calls return an error value that must be false; a failing ASSERT here returns only
    // from Retitle, not from the calling test.
    ASSERT_FALSE(batch.Begin(header));
    std::vector<JournalPlannedFile> planned;
    for (const auto& [path, newName] : files)
        planned.push_back(
            {path, newName.empty() ? JournalChange::Tail : JournalChange::TailAndName, newName});
    batch.Plan(planned);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_FALSE(batch.BeforeTouch(i));
        TID3v1Tag tag;
        tag.HasTag = true;
        tag.Title = title;
        ASSERT_FALSE(tag.SaveToFile(files[i].first));
        fs::path now = files[i].first;
        if (!files[i].second.empty()) {
            // The new name is placed in the file's own folder, and AfterTouch is given that path
            // instead of the old one.
            now = now.parent_path() / files[i].second;
            ASSERT_FALSE(RenameNoReplace(files[i].first, now));
        }
        ASSERT_FALSE(batch.AfterTouch(i, now));
    }
    ASSERT_FALSE(batch.End(false, files.size(), 0));
}

} // namespace

TEST(UndoCommand, DryRunShowsWhatWouldHappenAndChangesNothing)
{
    TempDir dir;
    const fs::path music = dir / "music";
    const fs::path journal = dir / "journal";
    fs::create_directories(music);
    const std::string odd = "n\xe1zev.mp3"; // not UTF-8
    WriteText(music / odd, std::string(300, 'a'));
    WriteText(music / "b.mp3", std::string(300, 'b'));
    // The odd-named file is renamed to renamed.mp3 and retitled; b.mp3 is only retitled.
    Retitle(journal, {{music / odd, "renamed.mp3"}, {music / "b.mp3", ""}}, "New");
    // Rewriting b.mp3 after the batch makes it differ from what the batch left, so undo must
    // refuse it and exit with 1.
    WriteText(music / "b.mp3", "edited since");
    // The snapshot is taken after the edit, so any change made by the dry runs below shows.
    const auto tree = Tree(music);

    const CliResult text = RunCliInProcess({"undo", "--dry-run", "--journal-dir", journal.string()});
    EXPECT_EQ(text.code, 1);
    // In text mode only the restorable file is listed, as "current => original"; the refused file
    // goes to stderr with its reason.
    EXPECT_EQ(text.out, (music / "renamed.mp3").string() + " => " + (music / odd).string() + "\n");
    EXPECT_EQ(text.err, "korvan2-cli: undo: " + (music / "b.mp3").string() + ": changed since\n");

    const CliResult json =
        RunCliInProcess({"undo", "--dry-run", "--json", "--journal-dir", journal.string()});
    EXPECT_EQ(json.code, 1);
    const auto rows = JsonRows(json.out);
    ASSERT_EQ(rows.size(), 2u);
    // Rows come in reverse batch order: b.mp3 was planned second and is listed first.
    EXPECT_EQ(rows[0]["path"], (music / "b.mp3").string()); // the batch backwards
    EXPECT_EQ(rows[0]["action"], "restore");
    EXPECT_EQ(rows[0]["result"], "changed since");
    EXPECT_EQ(rows[1]["path"], (music / "renamed.mp3").string());
    // The "to" text cannot carry the invalid byte, so it shows a replacement there, while
    // "to_bytes" keeps the exact original path in Base64.
    EXPECT_EQ(rows[1]["to"], (music / "n\xef\xbf\xbdzev.mp3").string());
    EXPECT_EQ(rows[1]["to_bytes"], Base64((music / odd).string()));
    EXPECT_EQ(rows[1]["action"], "restore and rename");
    EXPECT_EQ(rows[1]["result"], "would restore");

    EXPECT_EQ(Tree(music), tree);
    // Besides leaving the tree alone, neither dry run adds a batch; only Retitle's one remains.
    EXPECT_EQ(JournalBatchFiles(journal).size(), 1u) << "a dry run journals nothing";
}

TEST(UndoCommand, PlainUndoTakesTheBatchesBackNewestFirstAndTheListShowsThem)
{
    TempDir dir;
    const fs::path music = dir / "music";
    const fs::path journal = dir / "journal";
    fs::create_directories(music);
    WriteText(music / "a.mp3", std::string(300, 'a'));
    const auto original = Tree(music);
    // The first batch renames a.mp3 to b.mp3; the second retitles b.mp3 in place.
    Retitle(journal, {{music / "a.mp3", "b.mp3"}}, "One", "rename");
    const auto afterFirst = Tree(music);
    Retitle(journal, {{music / "b.mp3", ""}}, "Two");

    // Plain undo takes the newest batch, the retitle, and prints the path followed by the counts.
    const CliResult first = RunCliInProcess({"undo", "--journal-dir", journal.string()});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, (music / "b.mp3").string() + "\nrestored: 1, skipped: 0\n");
    EXPECT_EQ(Tree(music), afterFirst);
    // With the retitle undone, --last reaches the rename batch, and the tree returns to its
    // original state.
    const CliResult second = RunCliInProcess({"undo", "--last", "--journal-dir", journal.string()});
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(Tree(music), original);

    // Each undo is journaled as its own batch, so four rows appear: the two undos newest first,
    // then the two originals marked undone.
    const CliResult list = RunCliInProcess({"undo", "--list", "--journal-dir", journal.string()});
    EXPECT_EQ(list.code, 0);
    std::vector<std::string> shapes;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // "ID  STARTED  OPERATION  N file(s)  STATE"; the id and time vary.
        const std::size_t afterId = line.find("  ");
        const std::size_t afterTime = line.find("  ", afterId + 2);
        ASSERT_NE(afterTime, std::string::npos) << line;
        EXPECT_EQ(line.substr(afterId + 2, 4), line.substr(0, 4)) << "the time begins with the id's year";
        shapes.push_back(line.substr(afterTime + 2));
    }
    EXPECT_EQ(shapes, (std::vector<std::string>{"undo  1 file  done", "undo  1 file  done",
                                                "tag set  1 file  undone", "rename  1 file  undone"}));

    const CliResult json = RunCliInProcess({"undo", "--list", "--json", "--journal-dir", journal.string()});
    const auto rows = JsonRows(json.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3]["operation"], "rename");
    EXPECT_EQ(rows[3]["state"], "undone");
    EXPECT_EQ(rows[3]["files"], 1);
    // The newest row, the undo of the rename, names the rename batch's id (rows[3]) in its action.
    EXPECT_EQ(rows[0]["action"], "korvan2-cli undo " + rows[3]["id"].get<std::string>());
    for (const char* key : {"id", "started", "operation", "source", "action", "files", "state"})
        EXPECT_TRUE(rows[0].contains(key)) << key;

    // Both undone: nothing is left for a plain undo; an undo by id takes an undo back.
    const CliResult nothing = RunCliInProcess({"undo", "--journal-dir", journal.string()});
    // Both original batches are undone and the undo batches are not taken by a plain undo, so it
    // exits with 1 and names the journal folder.
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, "korvan2-cli: undo: nothing to undo in " + journal.string() + "\n");
    // Undoing rows[0], the undo that reverted the rename, brings the renamed state back.
    const CliResult redo =
        RunCliInProcess({"undo", rows[0]["id"].get<std::string>(), "--journal-dir", journal.string()});
    EXPECT_EQ(redo.code, 0) << redo.err;
    EXPECT_EQ(Tree(music), afterFirst);
}

TEST(UndoCommand, UsageErrors)
{
    TempDir dir;
    // The cases: --list with --last, --list with --dry-run, --last with an id, and an id that is a
    // path.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"undo", "--list", "--last"},
                                                 {"undo", "--list", "--dry-run"},
                                                 {"undo", "--last", "20261215-101010-000000"},
                                                 {"undo", "../../etc/passwd"}}) {
        std::vector<std::string> withDir = args;
        // --journal-dir is appended to each case, so a run that parsed anyway could only reach the
        // temporary folder.
        withDir.insert(withDir.end(), {"--journal-dir", (dir / "journal").string()});
        const CliResult r = RunCliInProcess(withDir);
        EXPECT_EQ(r.code, 2) << args.back();
        // rfind(prefix, 0) == 0 checks that stderr starts with the prefix.
        EXPECT_EQ(r.err.rfind("korvan2-cli: undo: ", 0), 0u) << r.err;
    }
}
