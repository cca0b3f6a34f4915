// Three batches over 500 files, the third killed with SIGKILL in the middle, and three undos give
// back the tree as it was: names, bytes, modification times to the nanosecond, modes.
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace korvan::test;

namespace {

constexpr int kFiles = 500;

struct FileState {
    Bytes bytes;
    int64_t mtimeNs = 0;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};
using Tree = std::map<std::string, FileState>;

Tree Snapshot(const fs::path& dir)
{
    Tree tree;
    for (const std::string& name : NamesIn(dir)) {
        struct stat st {};
        EXPECT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        tree[name] = {ReadBytes(dir / name), st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                      st.st_mode & 07777};
    }
    return tree;
}

// 500 small files: two silent frames, a tag on every other one, mixed modes and old mtimes with
// nanoseconds, so that a restore that loses any of them shows.
void MakeTree(const fs::path& dir)
{
    const Bytes audio = Frames(FrameHeader(1, 9, 0), 417, 2);
    for (int i = 0; i < kFiles; ++i) {
        const fs::path path = dir / ("track " + std::to_string(1000 + i) + ".mp3");
        Bytes bytes = audio;
        if (i % 2 == 0)
            Append(bytes,
                   TagRecord("Title " + std::to_string(i), "Artist", "Album", "2001", "", i % 20 + 1, 17));
        WriteBytes(path, bytes);
        ASSERT_EQ(::chmod(path.c_str(), i % 3 == 0 ? 0600 : 0644), 0);
        const timespec times[2] = {{1'000'000'000 + i, 123'456'789}, {1'000'000'000 + i, 987'654'321 - i}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
}

std::vector<std::string> Paths(const fs::path& dir)
{
    std::vector<std::string> paths;
    for (const std::string& name : NamesIn(dir))
        paths.push_back((dir / name).string());
    return paths;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Runs the built binary on args and kills it with SIGKILL once the newest batch of the journal
// records some files after their change but before the end line. True when it was killed there.
std::vector<std::string> Batches(const fs::path& journal)
{
    std::vector<std::string> names = NamesIn(journal);
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".jsonl"); });
    return names;
}

bool RunAndKillMidway(const std::vector<std::string>& args, const fs::path& journal)
{
    const std::size_t batchesBefore = Batches(journal).size();
    std::vector<char*> argv{const_cast<char*>(KORVAN_CLI_BINARY)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(KORVAN_CLI_BINARY, argv.data());
        ::_exit(127);
    }
    bool killed = false;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return false; // finished before it could be caught
        const std::vector<std::string> names = Batches(journal);
        if (names.size() > batchesBefore) {
            const std::string batch = ReadAll(journal / names.back());
            if (Count(batch, "\"type\":\"after\"") >= 20 &&
                batch.find("\"type\":\"end\"") == std::string::npos) {
                ::kill(child, SIGKILL);
                killed = true;
                break;
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

TEST(UndoEndToEnd, ThreeBatchesOneKilledAreUndoneToTheSnapshot)
{
    TempDir dir, journal, errors;
    MakeTree(dir.path());
    const Tree snapshot = Snapshot(dir.path());
    ASSERT_EQ(snapshot.size(), std::size_t{kFiles});
    const ScopedJournalDir env(journal.path());
    const std::string err = (errors / "err").string();

    CliResult r = RunCliBinary(
        Concat({"replace", "--names", "--find", "track", "--with", "song"}, Paths(dir.path())), err);
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunCliBinary(Concat({"tag", "set", "--title", "X"}, Paths(dir.path())), err);
    ASSERT_EQ(r.code, 0) << r.err;
    const Tree afterTwo = Snapshot(dir.path());

    // The third batch is caught in the middle; a run that finished before it could be caught is
    // undone and tried again.
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        killed = RunAndKillMidway(
            Concat({"tag", "set", "--title", "Y" + std::to_string(attempt)}, Paths(dir.path())),
            journal.path());
        if (!killed) {
            r = RunCliBinary({"undo"}, err);
            ASSERT_EQ(r.code, 0) << r.err;
            ASSERT_EQ(Snapshot(dir.path()), afterTwo);
        }
    }
    ASSERT_TRUE(killed) << "the third batch always finished before it could be killed";
    ASSERT_NE(Snapshot(dir.path()), afterTwo);

    for (int undo = 0; undo < 3; ++undo) {
        r = RunCliBinary({"undo"}, err);
        ASSERT_EQ(r.code, 0) << "undo " << undo + 1 << ": " << r.err;
    }
    const Tree restored = Snapshot(dir.path());
    ASSERT_EQ(restored.size(), snapshot.size());
    for (const auto& [name, state] : snapshot) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(restored.contains(name));
        EXPECT_EQ(restored.at(name).bytes, state.bytes);
        EXPECT_EQ(restored.at(name).mtimeNs, state.mtimeNs);
        EXPECT_EQ(restored.at(name).mode, state.mode);
    }
}
