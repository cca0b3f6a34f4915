// What the command line does with ID3v2 tags: shows them beside the ID3v1 tag with the fields a
// player shows otherwise, fills the ID3v1 tag from them (tag from-v2), and reads through them
// where a file has no ID3v1 tag (--v2-fallback).
#include "cli/CliRunner.h"

#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Journal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;
using json = nlohmann::ordered_json;

namespace {

// Parses each line of out as ordered_json, so the expected objects compared below must list their
// keys in the printed order.
std::vector<json> JsonLines(const std::string& out)
{
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// A folder of files with ID3v2 tags and no ID3v1 tag, and one with both tags.
void MakeFolder(const fs::path& dir)
{
    // The fixed names a, b and c let later tests find rows by name; c.mp3 is the one with both
    // tags.
    CopyFixture("id3v2/v23-utf16-eyed3.mp3", dir, "a.mp3");
    CopyFixture("id3v2/v24-mutagen.mp3", dir, "b.mp3");
    CopyFixture("id3v2/both-tags.mp3", dir, "c.mp3");
}

} // namespace

TEST(Id3v2Commands, InfoShowsTheId3v2TagAndWhatItShadows)
{
    TempDir dir;
    MakeFolder(dir.path());
    // Rows come in argument order: c with both tags, a with ID3v2 only, then an ID3v1-only
    // fixture.
    const CliResult r = RunCliInProcess({"info", "--json", (dir / "c.mp3").string(), (dir / "a.mp3").string(),
                                         (DataDir() / "tag-v11-id3tool.mp3").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    // The ID3v2 block gives version and byte size, then the seven fields, with track and genre as
    // text.
    EXPECT_EQ(lines[0]["id3v2"], json({{"version", "2.3"},
                                       {"size", 1824},
                                       {"title", "Stará verze"},
                                       {"artist", "Kapela"},
                                       {"album", "Album"},
                                       {"year", "2001"},
                                       {"comment", ""},
                                       {"track", "4"},
                                       {"genre", "17"}}));
    EXPECT_EQ(lines[0]["tag"]["title"], "Nová verze");
    // shadowed lists the fields whose ID3v2 value differs from the ID3v1 one: only title for c,
    // all seven for a, which has no ID3v1 tag, and none for a file with no ID3v2 tag.
    EXPECT_EQ(lines[0]["shadowed"], json({"title"}));
    EXPECT_TRUE(lines[1]["tag"].is_null());
    EXPECT_EQ(lines[1]["shadowed"], json({"title", "artist", "album", "year", "comment", "track", "genre"}));
    EXPECT_TRUE(lines[2]["id3v2"].is_null());
    EXPECT_EQ(lines[2]["shadowed"], json::array());

    const CliResult text = RunCliInProcess({"info", (dir / "c.mp3").string()});
    EXPECT_NE(text.out.find("  ID3v2:   2.3, 1824 bytes\n"), std::string::npos) << text.out;
    // In the text form a differing ID3v2 value follows in brackets, while Artist, which is the
    // same in both, shows once.
    EXPECT_NE(text.out.find("  Title:   Nová verze  [ID3v2: Stará verze]\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Artist:  Kapela\n"), std::string::npos) << text.out;
}

TEST(Id3v2Commands, ListAndSearchMarkTheTagColumnAndFallBackOnRequest)
{
    TempDir dir;
    MakeFolder(dir.path());
    CopyFixture("tag-v11-id3tool.mp3", dir.path(), "d.mp3");

    const CliResult plain = RunCliInProcess({"list", dir.path().string()});
    ASSERT_EQ(plain.code, 0) << plain.err;
    // name -> tag column and title column
    std::map<std::string, std::pair<std::string, std::string>> columns;
    std::istringstream in(plain.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream cols(line);
        std::string name, tag, title;
        std::getline(cols, name, '\t');
        std::getline(cols, tag, '\t');
        std::getline(cols, title, '\t');
        columns[name] = {tag, title};
    }
    // The tag column is yes or no for the ID3v1 tag, with +v2! added when an ID3v2 tag is present;
    // without the fallback, ID3v2-only files show an empty title.
    EXPECT_EQ(columns, (std::map<std::string, std::pair<std::string, std::string>>{
                           {"a.mp3", {"no+v2!", ""}},
                           {"b.mp3", {"no+v2!", ""}},
                           {"c.mp3", {"yes+v2!", "Nová verze"}},
                           {"d.mp3", {"yes", "Title with exactly 30 chars..."}}}));

    std::map<std::string, json> rows;
    // --v2-fallback reads fields from ID3v2 only where a file has no ID3v1 tag; it changes the
    // values shown, not the tag flag.
    const CliResult fallback = RunCliInProcess({"list", "--json", "--v2-fallback", dir.path().string()});
    for (const json& row : JsonLines(fallback.out))
        rows[row["name"]] = row;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows["a.mp3"]["title"], "Čtyřlístek");
    EXPECT_EQ(rows["a.mp3"]["tag"], false) << "the file still has no ID3v1 tag";
    EXPECT_EQ(rows["a.mp3"]["id3v2"]["version"], "2.3");
    EXPECT_EQ(rows["b.mp3"]["title"], "Večerníček");
    EXPECT_EQ(rows["c.mp3"]["title"], "Nová verze") << "a file's own ID3v1 tag stays first";
    EXPECT_EQ(rows["c.mp3"]["shadowed"], json({"title"}));

    // search --has title finds the ID3v2-only files only with the fallback.
    const CliResult without = RunCliInProcess({"search", dir.path().string(), "--has", "title", "--json"});
    // Without the fallback only c and d, which have ID3v1 titles, match; with it all four do.
    EXPECT_EQ(JsonLines(without.out).size(), 2u);
    const CliResult with =
        RunCliInProcess({"search", dir.path().string(), "--has", "title", "--json", "--v2-fallback"});
    EXPECT_EQ(JsonLines(with.out).size(), 4u);
}

TEST(Id3v2Commands, TagFromV2FillsTheId3v1TagAndSaysWhatDoesNotFit)
{
    TempDir dir, journal;
    // Journal batches of this test go to their own temporary folder, which is checked after the
    // real run.
    ScopedJournalDir journalDir(journal.path());
    const fs::path v24 = CopyFixture("id3v2/v24-utf8-eyed3.mp3", dir.path(), "v24-utf8-eyed3.mp3");
    const fs::path v1only = CopyFixture("tag-v11-id3tool.mp3", dir.path());
    const Bytes before = ReadBytes(v24);

    const CliResult dry =
        RunCliInProcess({"tag", "from-v2", "--dry-run", "--json", v24.string(), v1only.string()});
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(ReadBytes(v24), before);
    const auto rows = JsonLines(dry.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["action"], "write");
    // The dry run shows what would be written: the title cut at 30 characters, artist and album
    // with "?" for letters Windows-1250 lacks, and track and genre as numbers.
    EXPECT_EQ(rows[0]["tag"]["title"], "Píseň o dlouhém názvu, který s");
    EXPECT_EQ(rows[0]["tag"]["artist"], "Hudba ??");
    EXPECT_EQ(rows[0]["tag"]["track"], 7);
    EXPECT_EQ(rows[0]["tag"]["genre"], 8);
    EXPECT_EQ(rows[0]["cut"], json({"title"}));
    EXPECT_EQ(rows[0]["replaced"], json({"artist", "album"})) << "Å is not in Windows-1250";
    // A file with no ID3v2 tag is reported as no_id3v2 and does not fail the run.
    EXPECT_EQ(rows[1]["action"], "no_id3v2");
    EXPECT_NE(dry.err.find("title: cut to 30 characters"), std::string::npos) << dry.err;
    EXPECT_NE(dry.err.find("artist: no Windows-1250 letter for \"日本\""), std::string::npos) << dry.err;

    // A field that is not among the tag fields, here lyrics, is a usage error with exit 2.
    const CliResult bad = RunCliInProcess({"tag", "from-v2", "--fields", "title,lyrics", v24.string()});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("no such field: lyrics"), std::string::npos) << bad.err;

    const CliResult run = RunCliInProcess({"tag", "from-v2", "--fields", "title,track", v24.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const Bytes after = ReadBytes(v24);
    // The write adds a 128-byte ID3v1 tag after the existing bytes, which stay the same byte for
    // byte.
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()))
        << "ID3v2 tag and audio byte for byte";
    TID3v1Tag tag;
    ASSERT_FALSE(tag.LoadFromFile(v24));
    EXPECT_EQ(Cp1250ToUtf8(tag.Title), "Píseň o dlouhém názvu, který s");
    // Only title and track were asked for, so artist stays empty.
    EXPECT_EQ(tag.Artist, "");
    EXPECT_EQ(tag.Track, 7);
    EXPECT_FALSE(JournalBatchFiles(journal.path()).empty());

    // Now in step: nothing to shadow, nothing more to write.
    const CliResult info = RunCliInProcess({"info", "--json", v24.string()});
    // title and track now match their ID3v2 values, so only the fields not copied are still
    // shadowed.
    EXPECT_EQ(JsonLines(info.out)[0]["shadowed"], json({"artist", "album", "year", "comment", "genre"}));
}

TEST(Id3v2Commands, RenameAndCatalogAddReadId3v2OnlyFilesWithTheFallback)
{
    TempDir dir;
    CopyFixture("id3v2/v23-utf16-eyed3.mp3", dir.path(), "x1.mp3");
    CopyFixture("id3v2/v24-mutagen.mp3", dir.path(), "x2.mp3");

    const CliResult without = RunCliInProcess({"rename", "--fields", "artist,title", "--separator", " - ",
                                               "--no-journal", "-r", dir.path().string()});
    // Without the fallback these files give no artist or title, so neither is renamed.
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"x1.mp3", "x2.mp3"})) << without.out;

    const CliResult with = RunCliInProcess({"rename", "--fields", "artist,title", "--separator", " - ",
                                            "--no-journal", "--v2-fallback", "-r", dir.path().string()});
    ASSERT_EQ(with.code, 0) << with.err;
    // With --v2-fallback the names are built from the ID3v2 artist and title of each file.
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"Ladislav Čapek - Večerníček.mp3",
                                                             "Žluťoučký kůň - Čtyřlístek.mp3"}));

    const fs::path catalog = dir / "disk.kvk";
    // This catalog is made without the fallback and is checked at the end.
    ASSERT_EQ(RunCliInProcess({"catalog", "add", catalog.string(), dir.path().string(), "--label", "A"}).code,
              0);
    const fs::path withV2 = dir / "disk2.kvk";
    // Both with and without checksums, the fallback record must hold the ID3v2 fields; the file is
    // read as Windows-1250 and turned into UTF-8 before the search.
    for (const bool crc : {true, false}) {
        SCOPED_TRACE(crc ? "with checksums" : "without");
        fs::remove(withV2);
        std::vector<std::string> args{"catalog", "add", withV2.string(), dir.path().string(),
                                      "--label", "A",   "--v2-fallback"};
        if (!crc)
            args.push_back("--no-crc");
        ASSERT_EQ(RunCliInProcess(args).code, 0);
        const Bytes bytes = ReadBytes(withV2);
        const std::string text = Cp1250ToUtf8(std::string(bytes.begin(), bytes.end()));
        EXPECT_NE(text.find(";Čtyřlístek;Úpěl ďábelské ódy;Žluťoučký kůň;Rock;3;1999;komentář"),
                  std::string::npos)
            << text;
    }
    const Bytes plainCatalog = ReadBytes(catalog);
    const std::string plainText(plainCatalog.begin(), plainCatalog.end());
    // The catalog made without the fallback must not contain "Pohádky", a text that only the
    // fallback brings in.
    EXPECT_EQ(plainText.find(Utf8ToCp1250("Pohádky")), std::string::npos) << "off by default";
}
