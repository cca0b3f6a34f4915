// The ID3v2 tag on the command line: never changed unless asked (--also-v2, tag to-v2), and what
// is written there is read back by another tagger, mutagen, with the rest of the tag and the
// audio untouched.
#include "cli/CliRunner.h"

#include "shell/Journal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace fs = std::filesystem;
using namespace korvan::test;

namespace {

// Copies the byte vector into a std::string so file contents can be sliced with substr and
// compared with ==; the iterator-range constructor takes its length from the range, so zero bytes
// inside the data are kept.
std::string Str(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Returns the leading ID3v2 bytes of the file. Id3v2HeadLength gets the whole content and its size
// and yields how many leading bytes the head takes; substr(0, n) cuts them off. The tests rely on
// a file with no ID3v2 tag giving an empty string here.
std::string HeadOf(const fs::path& path)
{
    const std::string bytes = Str(ReadBytes(path));
    return bytes.substr(0, korvan::Id3v2HeadLength(bytes, bytes.size()));
}

// Returns everything after the ID3v2 head, which is the audio and any ID3v1 trailer. Comparing
// this with the file as it was before a tag was written shows that the writer only touched the
// head.
std::string AfterHeadOf(const fs::path& path)
{
    const std::string bytes = Str(ReadBytes(path));
    return bytes.substr(korvan::Id3v2HeadLength(bytes, bytes.size()));
}

// A python with mutagen (Debian's lives with /usr/bin/python3, which another python3 may hide);
// empty when there is none.
std::string MutagenPython()
{
    // Tries the python3 found on PATH first, then the system one, and returns the first whose
    // `import mutagen` exits with status 0.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        // stderr is discarded, so a missing module shows only as a nonzero exit status.
        const std::string command = std::string(python) + " -c 'import mutagen' 2>/dev/null";
        if (std::system(command.c_str()) == 0)
            return python;
    }
    // An empty name means no usable mutagen; REQUIRE_MUTAGEN turns that into a skipped test.
    return {};
}

// Runs a python script with mutagen on the file; its stdout.
std::string Mutagen(const std::string& python, const std::string& script, const fs::path& file)
{
    // The script and the path are shell-quoted separately, so a multi-line script with quotes and
    // a name with spaces or non-ASCII bytes each reach python as one argument; the file is
    // sys.argv[1] inside the script.
    const std::string command = python + " -c " + ShellQuote(script) + " " + ShellQuote(file.string());
    std::string out;
    // Only stdout is captured. If popen fails, the result is an empty string, so the caller's
    // EXPECT_EQ fails rather than the test crashing.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Appends exactly n bytes per read, so a short final chunk is kept whole; the loop ends
        // when fread returns 0.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Declares a local string named by the argument and skips the rest of the test when it is empty.
// GTEST_SKIP returns from the test body, so any checks placed before the macro still run without
// mutagen.
#define REQUIRE_MUTAGEN(python)                                                                              \
    const std::string python = MutagenPython();                                                              \
    if (python.empty())                                                                                      \
    GTEST_SKIP() << "mutagen (python3-mutagen) is not installed: the ID3v2 read-back is not checked"

// Each test gets a fresh temporary folder, a journal redirected into dir/journal for the fixture's
// lifetime, and an empty music folder. dir is declared first because journal and music are built
// from it.
class Id3v2WriteCommands : public ::testing::Test {
protected:
    TempDir dir;
    ScopedJournalDir journal{dir / "journal"};
    fs::path music = dir / "music";
    void SetUp() override { fs::create_directories(music); }
};

} // namespace

// Runs every writing command in turn on the same file and checks after each one that the ID3v2
// head is byte-identical to the fixture's.
TEST_F(Id3v2WriteCommands, NoOtherWriteChangesTheId3v2Bytes)
{
    const fs::path first = CopyFixture("id3v2/both-tags.mp3", music, "Stara verze.mp3");
    const std::string head = HeadOf(first);
    ASSERT_FALSE(head.empty());
    const std::string catalog = (dir / "c.kvk").string();
    // The list also holds the catalog commands and undo --last. undo comes last, so it acts on
    // what the journal recorded from the earlier runs, and the head must survive that too.
    const std::vector<std::vector<std::string>> commands = {
        {"tag", "set", "--title", "Nova", "--artist", "Čtyřlístek", "--track", "5", "--genre", "Rock",
         "FILE"},
        {"fill", "--fields", "title", "FILE"},
        {"replace", "--find", "a", "--with", "e", "--tags", "--names", "FILE"},
        {"rename", "--fields", "title", "FILE"},
        {"tag", "remove", "FILE"},
        {"tag", "from-v2", "FILE"},
        {"tag", "set", "--comment", "zpět", "FILE"},
        {"catalog", "add", catalog, music.string(), "--label", "L"},
        {"catalog", "delete", catalog, "--disk", "L"},
        {"undo", "--last"},
    };
    // args is taken by value because the FILE placeholder is replaced in this copy.
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // rename and replace --names change the file's name, so the one file in music is looked up
        // again for each command; catalog add writes c.kvk in dir, not in music.
        const std::vector<std::string> names = NamesIn(music);
        ASSERT_EQ(names.size(), 1u);
        const fs::path file = music / names[0];
        std::replace(args.begin(), args.end(), std::string("FILE"), file.string());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // The file is read under its current name, because this command may just have renamed it.
        EXPECT_EQ(HeadOf(music / NamesIn(music).at(0)), head);
    }
}

TEST_F(Id3v2WriteCommands, ToV2WritesUtf8ThatMutagenReadsAndLeavesTheAudio)
{
    REQUIRE_MUTAGEN(python);
    // This fixture has no ID3v2 tag, so tag set writes only the ID3v1 fields.
    const fs::path plain = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", music, "plain.mp3");
    ASSERT_EQ(RunCliInProcess({"tag", "set", "--artist", "Čtyřlístek", "--title", "Píseň", "--track", "3",
                               "--genre", "Rock", plain.string()})
                  .code,
              0);
    // The whole file is kept to prove that the dry run changes nothing and that the real run only
    // adds bytes in front.
    const std::string whole = Str(ReadBytes(plain));
    // What every Latin-1 reader makes of the ID3v1 bytes.
    EXPECT_EQ(Mutagen(python, "import sys,mutagen.id3 as m;print(m.ID3(sys.argv[1]).get('TPE1'))", plain),
              "Ètyølístek\n");

    // A dry run with --json reports action "create", because no ID3v2 tag exists yet, and gives
    // the artist as UTF-8 text.
    const CliResult dry = RunCliInProcess({"tag", "to-v2", "--dry-run", "--json", plain.string()});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(Str(ReadBytes(plain)), whole);
    const auto row = nlohmann::json::parse(dry.out);
    EXPECT_EQ(row["action"], "create");
    EXPECT_EQ(row["values"]["artist"], "Čtyřlístek");

    const CliResult run = RunCliInProcess({"tag", "to-v2", plain.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    // Everything after the new head equals the file from before, so the tag was only prepended.
    EXPECT_EQ(AfterHeadOf(plain), whole); // the audio and the ID3v1 tag byte for byte
    // The tag must be version 2.4 with TPE1 in text encoding 3, which is UTF-8 in ID3v2.4, and
    // each of the four frames must hold the value that was set.
    EXPECT_EQ(
        Mutagen(python,
                "import sys,mutagen.id3 as m\n"
                "t=m.ID3(sys.argv[1]);print(t.version);print(int(t['TPE1'].encoding),t['TPE1'],t['TIT2'],"
                "t['TRCK'],t['TCON'])",
                plain),
        "(2, 4, 0)\n3 Čtyřlístek Píseň 3 Rock\n");
}

TEST_F(Id3v2WriteCommands, ToV2LeavesAnExistingTagUnlessOverwrite)
{
    // The fixture already carries an ID3v2.3 tag (see v2_before below). whole keeps that original
    // so its head length can be measured later.
    const fs::path both = CopyFixture("id3v2/both-tags.mp3", music, "both.mp3");
    const std::string whole = Str(ReadBytes(both));
    // Only the ID3v1 title changes, so ID3v1 and ID3v2 now disagree.
    ASSERT_EQ(RunCliInProcess({"tag", "set", "--title", "Z ID3v1", both.string()}).code, 0);
    const std::string withNewV1 = Str(ReadBytes(both));

    // Without --overwrite, the existing tag is reported as has_v2, stderr points to --overwrite,
    // and the file is left exactly as tag set wrote it.
    const CliResult left = RunCliInProcess({"tag", "to-v2", "--json", both.string()});
    EXPECT_EQ(left.code, 0) << left.err;
    EXPECT_EQ(nlohmann::json::parse(left.out)["action"], "has_v2");
    EXPECT_NE(left.err.find("--overwrite"), std::string::npos);
    EXPECT_EQ(Str(ReadBytes(both)), withNewV1);

    const CliResult over = RunCliInProcess({"tag", "to-v2", "--overwrite", "--json", both.string()});
    EXPECT_EQ(over.code, 0) << over.err;
    const auto row = nlohmann::json::parse(over.out);
    EXPECT_EQ(row["action"], "overwrite");
    EXPECT_EQ(row["v2_before"], "2.3");
    EXPECT_EQ(row["result"], "written");
    // The bytes after the new head must equal the post-set file minus the original head's length.
    // This shows that the old ID3v2 tag was replaced and the audio and ID3v1 tag were kept.
    EXPECT_EQ(AfterHeadOf(both), withNewV1.substr(korvan::Id3v2HeadLength(whole, whole.size())));

    // Placed after the command-line checks so that those run even when mutagen is missing.
    REQUIRE_MUTAGEN(python);
    EXPECT_EQ(
        Mutagen(python, "import sys,mutagen.id3 as m\nt=m.ID3(sys.argv[1]);print(t.version,t['TIT2'])", both),
        "(2, 4, 0) Z ID3v1\n");
}

// --also-v2 on every command that sets ID3v1 fields: the frames mutagen reads get the same values,
// a picture and a frame of another program stay, and a file without ID3v2 gets none.
TEST_F(Id3v2WriteCommands, AlsoV2KeepsTheId3v2TagInStep)
{
    REQUIRE_MUTAGEN(python);
    // name labels the trace, args is the command without its files, and title is the TIT2 text
    // mutagen must then read.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* title;
    };
    // fill takes the title from the base name "Old_title". replace turns the ID3v1 title "Stará
    // verze" into "Nová verze".
    const Case cases[] = {
        {"tag set", {"tag", "set", "--also-v2", "--title", "Nová verze"}, "Nová verze"},
        {"fill", {"fill", "--also-v2", "--fields", "title"}, "Old_title"},
        {"replace",
         {"replace", "--also-v2", "--tags=title", "--find", "Stará", "--with", "Nová"},
         "Nová verze"},
    };
    // Builds an ID3v2.3 tag with a UTF-16 title (encoding 1), a TXXX frame of its own, and a
    // 10240-byte picture (256 × 40). padding returns 0, so the saved tag has no spare room.
    const std::string makeTagged =
        "import sys,mutagen.id3 as m\n"
        "t=m.ID3()\n"
        "t.add(m.TIT2(encoding=1,text='Stará verze'))\n"
        "t.add(m.TXXX(encoding=3,desc='mine',text='keep me'))\n"
        "t.add(m.APIC(encoding=0,mime='image/png',type=3,desc='',data=bytes(range(256))*40))\n"
        "t.save(sys.argv[1],v2_version=3,padding=lambda info:0)\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path tagged = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", folder.path(), "Old_title.mp3");
        // The script prints nothing; the next line checks that a head was actually written.
        Mutagen(python, makeTagged, tagged);
        ASSERT_FALSE(HeadOf(tagged).empty());
        // The ID3v1 title the replace works on.
        ASSERT_EQ(RunCliInProcess({"tag", "set", "--title", "Stará verze", tagged.string()}).code, 0);
        // A second file with no ID3v2 tag goes through the same run.
        const fs::path plain = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", folder.path(), "Plain.mp3");
        const std::string audio = Str(ReadBytes(plain));

        std::vector<std::string> args = c.args;
        args.push_back(tagged.string());
        args.push_back(plain.string());
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // The version stays 2.3, TIT2 takes the case's title, and the TXXX text and the picture
        // bytes come back unchanged.
        EXPECT_EQ(Mutagen(python,
                          "import sys,hashlib,mutagen.id3 as m\n"
                          "t=m.ID3(sys.argv[1]);print(t.version,t['TIT2'],t['TXXX:mine'],"
                          "t.getall('APIC')[0].data==bytes(range(256))*40)",
                          tagged),
                  std::string("(2, 3, 0) ") + c.title + " keep me True\n");
        // The file that had no ID3v2 tag still has none.
        EXPECT_EQ(HeadOf(plain), "");
        // Only the original length is compared, since setting ID3v1 fields may add or change bytes
        // at the end of the file.
        EXPECT_EQ(Str(ReadBytes(plain)).substr(0, audio.size()), audio);
    }
}
