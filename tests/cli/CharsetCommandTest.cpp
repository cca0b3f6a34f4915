/*
 * Runs the charset, tag number and replace commands in process on MP3 files built in temporary
 * folders, then reads the tags back to check what they hold. MakeMp3 writes a few audio frames and
 * a tag from TagTextBytes. JsonRows parses the one-object-per-line output in key order. Snapshot
 * maps each file name in a folder to its bytes, so whole folders can be compared before and after
 * a run. The checks cover code page detection and conversion, dry runs and usage errors that must
 * leave every byte alone, track numbering in name order, and case conversion of names and tags.
 */
#include "cli/CliRunner.h"

#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "support/CzechTags.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// Tag text goes in as raw bytes, so a test can write any code page; the year is always "2001" and
// the track defaults to 0.
void MakeMp3(const fs::path& path, const TagTextBytes& text, int track = 0)
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
    Append(bytes, TagRecord(text.field[cfTitle], text.field[cfArtist], text.field[cfAlbum], "2001",
                            text.field[cfComment], track, 17));
    WriteBytes(path, bytes);
}

// ordered_json keeps each row's keys in output order for Keys; a line that is not JSON throws and
// fails the test.
std::vector<nlohmann::ordered_json> JsonRows(const std::string& out)
{
    std::vector<nlohmann::ordered_json> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(nlohmann::ordered_json::parse(line));
    return rows;
}

// Keyed by file name, so a renamed, added, removed or rewritten file makes two snapshots unequal.
std::map<std::string, Bytes> Snapshot(const fs::path& dir)
{
    std::map<std::string, Bytes> tree;
    for (const std::string& name : NamesIn(dir))
        tree[name] = ReadBytes(dir / name);
    return tree;
}

std::vector<std::string> Keys(const nlohmann::ordered_json& row)
{
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// One generated file: its path, the code page its tag bytes were made in, and the UTF-8 text each
// tag field is meant to show.
struct Generated {
    fs::path path;
    Charset charset;
    std::array<std::string, cfCount> meant;
};

} // namespace

// The 40 tags of every code page as files: --detect names a reading that gives the meant text for
// at least 38 of them, --convert makes them read so, and Windows-1250 files keep every byte.
TEST(CharsetCommand, DetectsAndConvertsGeneratedTags)
{
    TempDir dir, journal;
    ScopedJournalDir journalDir(journal.path());
    std::vector<Generated> files;
    std::vector<std::string> args;
    // files and args fill in the same order, so row i of the output must describe files[i]. The
    // counter restarts for each code page, and the code page name keeps the file names apart.
    for (const Charset charset : kCharsets) {
        int i = 0;
        for (const GeneratedTag& tag : GenerateTags(charset, 40)) {
            const fs::path path =
                dir / (std::string(CharsetName(charset)) + "-" + std::to_string(i++) + ".mp3");
            MakeMp3(path, tag.bytes);
            files.push_back({path, charset, tag.meant});
            args.push_back(path.string());
        }
    }
    const auto before = Snapshot(dir.path());

    std::vector<std::string> detect = {"charset", "--detect", "--json"};
    detect.insert(detect.end(), args.begin(), args.end());
    const CliResult detected = RunCliInProcess(detect);
    ASSERT_EQ(detected.code, 0) << detected.err;
    const std::vector<nlohmann::ordered_json> rows = JsonRows(detected.out);
    ASSERT_EQ(rows.size(), files.size());
    EXPECT_EQ(Keys(rows[0]),
              (std::vector<std::string>{"path", "verdict", "best", "confidence", "candidates"}));
    EXPECT_EQ(Keys(rows[0]["candidates"][0]),
              (std::vector<std::string>{"charset", "score", "title", "artist", "album", "comment"}));
    std::map<Charset, int> right;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const nlohmann::ordered_json& row = rows[i];
        ASSERT_EQ(row["path"], files[i].path.string());
        ASSERT_EQ(row["candidates"].size(), kCharsets.size());
        // When the verdict is not "detected", the file would stay as Windows-1250, so that
        // candidate is the reading counted for it.
        const std::string reading = row["verdict"] == "detected" ? row["best"] : "windows-1250";
        // A file counts as right only when the chosen candidate gives all four meant fields.
        for (const nlohmann::ordered_json& c : row["candidates"])
            if (c["charset"] == reading && c["title"] == files[i].meant[cfTitle] &&
                c["artist"] == files[i].meant[cfArtist] && c["album"] == files[i].meant[cfAlbum] &&
                c["comment"] == files[i].meant[cfComment])
                ++right[files[i].charset];
    }
    for (const Charset charset : kCharsets)
        EXPECT_GE(right[charset], 38) << CharsetName(charset);
    EXPECT_EQ(Snapshot(dir.path()), before) << "--detect wrote";

    std::vector<std::string> convert = {"charset", "--convert", "--json"};
    convert.insert(convert.end(), args.begin(), args.end());
    const CliResult converted = RunCliInProcess(convert);
    ASSERT_EQ(converted.code, 0) << converted.err;
    std::map<Charset, int> readsRight;
    for (const Generated& file : files) {
        // After conversion the tag bytes are read as Windows-1250, so a file counts as right when
        // they show the meant text.
        const TID3v1Tag tag = ReadTag(file.path);
        const std::array<std::string, cfCount> shown = {Cp1250ToUtf8(tag.Title), Cp1250ToUtf8(tag.Artist),
                                                        Cp1250ToUtf8(tag.Album), Cp1250ToUtf8(tag.Comment)};
        // Cyrillic has no Windows-1250 letters: its conversion is all "?" and said so.
        if (file.charset != Charset::Cp1251 && shown == file.meant)
            ++readsRight[file.charset];
        if (file.charset == Charset::Cp1250) {
            EXPECT_EQ(ReadBytes(file.path), before.at(file.path.filename().string())) << file.path;
        }
    }
    for (const Charset charset : kCharsets)
        if (charset != Charset::Cp1251) {
            EXPECT_GE(readsRight[charset], 38) << CharsetName(charset);
        }
    // Only converted rows of the Cyrillic files are checked; rows with another action are passed
    // over.
    for (const nlohmann::ordered_json& row : JsonRows(converted.out))
        if (row["path"].get<std::string>().find("cp1251") != std::string::npos &&
            row["action"] == "convert") {
            EXPECT_EQ(row["replaced"].size(), 3u) << row.dump(); // title, artist, album
        }
}

// --dry-run prints the plan and changes no byte; usage errors change nothing either.
TEST(CharsetCommand, DryRunAndUsage)
{
    TempDir dir;
    TagTextBytes text;
    // The literal is split because 'e' is a hex digit and would otherwise continue the \xBE
    // escape.
    text.field[cfTitle] = "Dvo\xC5\x99\xC3\xA1k a \xC5\xBE"
                          "ena";
    const fs::path file = dir / "a.mp3";
    MakeMp3(file, text, 3);
    const Bytes before = ReadBytes(file);

    const CliResult dry = RunCliInProcess({"charset", "--convert", "--dry-run", file.string()});
    ASSERT_EQ(dry.code, 0) << dry.err;
    // The text dry run first shows the tag as those bytes read in Windows-1250, then the converted
    // text after "=>".
    EXPECT_NE(dry.out.find("a.mp3 => převod z utf-8 ("), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("title: DvoĹ™Ăˇk a Ĺľena => title: Dvořák a žena"), std::string::npos) << dry.out;
    const CliResult json = RunCliInProcess({"charset", "--convert", "--dry-run", "--json", file.string()});
    ASSERT_EQ(json.code, 0) << json.err;
    const std::vector<nlohmann::ordered_json> rows = JsonRows(json.out);
    ASSERT_EQ(rows.size(), 1u);
    // Conversion rows carry nine keys in this order, including what was cut and what was replaced.
    EXPECT_EQ(Keys(rows[0]), (std::vector<std::string>{"path", "verdict", "from", "action", "problem",
                                                       "tag_before", "tag_after", "cut", "replaced"}));
    EXPECT_EQ(rows[0]["from"], "utf-8");
    EXPECT_EQ(rows[0]["action"], "convert");
    EXPECT_EQ(rows[0]["tag_after"]["title"], "Dvořák a žena");
    // Neither dry run changes a byte.
    EXPECT_EQ(ReadBytes(file), before);

    // Each of these combinations is rejected as a usage error: exit 2 and a message prefixed with
    // the program and command name, with the file left untouched.
    const std::vector<std::vector<std::string>> usage = {
        {"charset", file.string()},
        {"charset", "--detect", "--convert", file.string()},
        {"charset", "--convert", "--from", "koi8-r", file.string()},
        {"charset", "--detect", "--from", "cp852", file.string()},
        {"charset", "--detect", "--dry-run", file.string()},
    };
    for (const auto& args : usage) {
        const CliResult r = RunCliInProcess(args);
        EXPECT_EQ(r.code, 2) << args[1] << " " << r.err;
        EXPECT_NE(r.err.find("korvan2-cli: charset: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(file), before);
}

// Unclear files are left alone and named; --from decides for them.
TEST(CharsetCommand, CannotTellAndFrom)
{
    TempDir dir, journal;
    ScopedJournalDir journalDir(journal.path());
    TagTextBytes text; // an ISO-8859-2 title and a CP852 artist
    text.field[cfTitle] = "\xAElu\xBBou\xE8k\xFD k\xF9\xF2 \xFA\xBE\x61sn\xFD";
    text.field[cfArtist] = "Zden\xD8k R\x85\xA7i\x9Fka";
    const fs::path file = dir / "a.mp3";
    MakeMp3(file, text);
    const Bytes before = ReadBytes(file);
    // With two code pages in one tag, --convert leaves the file as it is, warns on standard error
    // and still exits 0.
    const CliResult left = RunCliInProcess({"charset", "--convert", file.string()});
    EXPECT_EQ(left.code, 0) << left.err;
    EXPECT_NE(left.err.find("cannot tell the code page; left as it is"), std::string::npos) << left.err;
    EXPECT_EQ(ReadBytes(file), before);

    // With --from the file is converted from CP852 although detection could not decide, and the
    // upper-case name is accepted. Only the artist, the field written in CP852, is checked.
    const CliResult forced = RunCliInProcess({"charset", "--convert", "--from", "CP852", file.string()});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(Cp1250ToUtf8(ReadTag(file).Artist), "Zdeněk Růžička");
}

TEST(TagNumberCommand, NumbersInNameOrderAndRefusesPast255)
{
    TempDir dir, journal;
    ScopedJournalDir journalDir(journal.path());
    TagTextBytes text;
    text.field[cfTitle] = "Song";
    // The comment is exactly 30 characters, the full ID3v1 comment field. Once a track number is
    // set, ID3v1.1 keeps the field's last two bytes for it, which leaves 28.
    text.field[cfComment] = "A comment of thirty characters";
    // The files are created and passed in the order b, a, then the third name, so the command must
    // sort them itself.
    for (const char* name : {"b.mp3", "a.mp3", "\xC4\x8D.mp3"})
        MakeMp3(dir / name, text);
    const auto before = Snapshot(dir.path());
    const std::vector<std::string> files = {(dir / "b.mp3").string(), (dir / "a.mp3").string(),
                                            (dir / "\xC4\x8D.mp3").string()};

    std::vector<std::string> dry = {"tag", "number", "--start", "4", "--dry-run", "--json"};
    dry.insert(dry.end(), files.begin(), files.end());
    const CliResult planned = RunCliInProcess(dry);
    ASSERT_EQ(planned.code, 0) << planned.err;
    const std::vector<nlohmann::ordered_json> rows = JsonRows(planned.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Keys(rows[0]), (std::vector<std::string>{"path", "track_before", "track_after", "problem",
                                                       "cut", "replaced"}));
    // Rows come out in name order, a.mp3 first and the name whose first byte is 0xC4 last,
    // whatever the argument order; with --start 4 the third gets 6.
    EXPECT_EQ(rows[0]["path"], (dir / "a.mp3").string());
    EXPECT_EQ(rows[2]["path"], (dir / "\xC4\x8D.mp3").string());
    EXPECT_EQ(rows[2]["track_after"], 6);
    EXPECT_EQ(rows[0]["cut"], nlohmann::ordered_json::array({"comment"}));
    EXPECT_NE(planned.err.find("comment: cut to 28 characters"), std::string::npos) << planned.err;
    EXPECT_EQ(Snapshot(dir.path()), before);

    std::vector<std::string> run = {"tag", "number", "--start", "4"};
    run.insert(run.end(), files.begin(), files.end());
    const CliResult numbered = RunCliInProcess(run);
    ASSERT_EQ(numbered.code, 0) << numbered.err;
    EXPECT_EQ(ReadTag(dir / "a.mp3").Track, 4);
    EXPECT_EQ(ReadTag(dir / "b.mp3").Track, 5);
    EXPECT_EQ(ReadTag(dir / "\xC4\x8D.mp3").Track, 6);

    const auto numberedBytes = Snapshot(dir.path());
    // Starting at 254, three files would need 254, 255 and 256. 256 does not fit the one-byte
    // ID3v1.1 track, so the whole run is refused and no file is written.
    std::vector<std::string> tooMany = {"tag", "number", "--start", "254"};
    tooMany.insert(tooMany.end(), files.begin(), files.end());
    const CliResult refused = RunCliInProcess(tooMany);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    // --start 0 is a usage error, exit 2, unlike the exit 1 of the refused run.
    EXPECT_EQ(RunCliInProcess({"tag", "number", "--start", "0", files[0]}).code, 2);
    // Neither refusal changed the numbered files.
    EXPECT_EQ(Snapshot(dir.path()), numberedBytes);
}

TEST(ReplaceCommand, CaseConversionOfNamesAndTags)
{
    TempDir dir, journal;
    ScopedJournalDir journalDir(journal.path());
    TagTextBytes text;
    // Tag text is stored in Windows-1250, converted from the UTF-8 source text.
    text.field[cfTitle] = Utf8ToCp1250("ŽLUŤOUČKÝ KŮŇ");
    text.field[cfArtist] = Utf8ToCp1250("ľubomír");
    const fs::path file = dir / "píseň o lásce.mp3";
    MakeMp3(file, text);
    // --case title applies to the file name and to the title and artist tags. The name changes but
    // keeps its lower-case ".mp3", and the file is renamed on disk, as reading the tag from the
    // new path shows.
    const CliResult r = RunCliInProcess(
        {"replace", "--names", "--tags=title,artist", "--case", "title", "--json", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<nlohmann::ordered_json> rows = JsonRows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["new_name"], "Píseň O Lásce.mp3");
    EXPECT_EQ(rows[0]["tag_after"]["title"], "Žluťoučký Kůň");
    EXPECT_EQ(rows[0]["tag_after"]["artist"], "Ľubomír");
    EXPECT_EQ(Cp1250ToUtf8(ReadTag(dir / "Píseň O Lásce.mp3").Title), "Žluťoučký Kůň");
    // "sentence" is not an accepted case mode and gives a usage error.
    EXPECT_EQ(RunCliInProcess({"replace", "--case", "sentence", (dir / "Píseň O Lásce.mp3").string()}).code,
              2);
}
