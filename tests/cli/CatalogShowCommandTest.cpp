/*
 * Runs the "catalog show" command in process and as the built program against small catalogs
 * written to temporary folders, and checks both of its outputs: numbered text lines, and one JSON
 * object per record. Each record of the Windows-1250 file must come out in UTF-8. The JSON form
 * must keep each field's raw text in a fixed key order. Every failing input must leave standard
 * output empty and give a message that names the file. A byte sweep checks that the converted text
 * is the same at every alignment of the input.
 */
#include "cli/CliRunner.h"

#include "catalog/CatalogFormat.h"
#include "cli/TextEscape.h"
#include "shell/Cp1250.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

using namespace korvan::test;
using korvan::cli::kExitFailed;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;

namespace {

// Every catalog in these tests starts with this header line and a CRLF; a file holding only the
// header is accepted as a catalog of no records.
const std::string kHeader(korvan::kCatalogHeader);
// "Píseň" and "Žluťoučký" in Windows-1250; a record without tag, CRC or audio data.
const std::string kCatalog =
    kHeader + "\r\n" +
    "E:\\Hudba\\Album\\01.mp3;CD 1;4000000;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;"
    "807469056;P\xED\x73\x65\xF2;\x8Eluou\xE8k\xFD;Artist;Rock;3;1999;\r\n"
    "E:\\02.mp3;CD 2;1536;;;;807469056;;;;;;;\r\n";

// Splits on '\n'; getline drops the final newline, so output ending in one yields no empty last
// element.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(CatalogShowCommand, TextListsEveryRecordWithItsNumber)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", kCatalog);
    const CliResult r = RunCliInProcess({"catalog", "show", (dir / "cd.kvk").string()});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // Each line is the 1-based record number, a tab, then the stored record without its CRLF,
    // converted to UTF-8; empty fields stay as empty runs between semicolons.
    EXPECT_EQ(SplitLines(r.out),
              (std::vector<std::string>{
                  "1\tE:\\Hudba\\Album\\01.mp3;CD 1;4000000;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;"
                  "807469056;Píseň;Žluoučký;Artist;Rock;3;1999;",
                  "2\tE:\\02.mp3;CD 2;1536;;;;807469056;;;;;;;"}));
}

TEST(CatalogShowCommand, JsonLinesCarryTheRawFieldsInUtf8)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", kCatalog);
    const CliResult r = RunCliInProcess({"catalog", "show", "--json", (dir / "cd.kvk").string()});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::vector<std::string> lines = SplitLines(r.out);
    ASSERT_EQ(lines.size(), 2u);

    // ordered_json keeps the keys in the order the command wrote them, so the key list checks the
    // output order rather than an alphabetical one.
    const nlohmann::ordered_json first = nlohmann::ordered_json::parse(lines[0]);
    std::vector<std::string> keys;
    for (const auto& item : first.items())
        keys.push_back(item.key());
    // Fifteen keys: the record number, then the fourteen fields of a record in file order, with
    // the comment last.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"number", "path", "disk", "size", "quality", "crc", "length", "date",
                                        "title", "album", "artist", "genre", "track", "year", "comment"}));
    EXPECT_EQ(first["number"], 1);
    EXPECT_EQ(first["path"], "E:\\Hudba\\Album\\01.mp3");
    EXPECT_EQ(first["crc"], "-1"); // raw text, not converted to hexadecimal
    EXPECT_EQ(first["date"], "807469056");
    EXPECT_EQ(first["title"], "Píseň");
    EXPECT_EQ(first["album"], "Žluoučký");
    // The first record ends in a semicolon, so its last field, the comment, is present but empty.
    EXPECT_EQ(first["comment"], "");

    // Plain json keeps its keys sorted, which does not matter here because only values are
    // checked.
    const nlohmann::json second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second["number"], 2);
    EXPECT_EQ(second["disk"], "CD 2");
    EXPECT_EQ(second["quality"], "");
}

TEST(CatalogShowCommand, EveryByteAtEveryOffsetConvertsAsTheOneByteRule)
{
    // Text is converted sixteen bytes at a time where it can be: every byte a field may hold
    // (all but ";", CR and 0x1A), shifted through every offset of such a block, must come out as
    // the conversion of the whole text says, in the text form and in JSON.
    std::string all;
    // Collects 253 of the 256 byte values, in ascending order.
    for (int byte = 0; byte < 256; ++byte)
        if (byte != ';' && byte != '\r' && byte != 0x1A)
            all += static_cast<char>(byte);
    std::string catalog = kHeader + "\r\n";
    std::vector<std::string> titles;
    for (std::size_t shift = 0; shift < 16; ++shift) {
        // Title i is i 'a' bytes, then the 253 test bytes, then 40 'b' bytes, so the tested run
        // starts i bytes into the field; for example, shift 3 gives a 296-byte title.
        titles.push_back(std::string(shift, 'a') + all + std::string(40, 'b'));
        // Each record sets only the path, disk, size, date and title; the other nine fields are
        // empty.
        catalog += "E:\\x.mp3;CD;1;;;;0;" + titles.back() + ";;;;;;\r\n";
    }
    TempDir dir;
    WriteText(dir / "cd.kvk", catalog);

    const CliResult text = RunCliInProcess({"catalog", "show", (dir / "cd.kvk").string()});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    // The expected text applies EscapeControls to the raw record first and converts it to UTF-8
    // after that; the title holds bytes below 0x20, so the escaping takes effect here.
    std::string expected;
    for (std::size_t i = 0; i < titles.size(); ++i)
        expected +=
            std::to_string(i + 1) + "\t" +
            korvan::Cp1250ToUtf8(korvan::cli::EscapeControls("E:\\x.mp3;CD;1;;;;0;" + titles[i] + ";;;;;;")) +
            "\n";
    EXPECT_EQ(text.out, expected);

    const CliResult json = RunCliInProcess({"catalog", "show", "--json", (dir / "cd.kvk").string()});
    ASSERT_EQ(json.code, kExitOk) << json.err;
    const std::vector<std::string> lines = SplitLines(json.out);
    ASSERT_EQ(lines.size(), titles.size());
    // After parsing, the JSON title must equal the plain conversion with no EscapeControls step,
    // so control bytes travel as JSON string escapes rather than as the text form's escapes.
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(lines[i])["title"], korvan::Cp1250ToUtf8(titles[i])) << "shift " << i;
}

TEST(CatalogShowCommand, FailuresAndEmptyCatalogs)
{
    TempDir dir;
    WriteText(dir / "header.kvk", kHeader + "\r\n");
    // A blank line after the records makes the whole file rejected, rather than only that line
    // being skipped.
    WriteText(dir / "blank-line.kvk", kCatalog + "\r\n");
    WriteText(dir / "empty.kvk", "");
    // A directory and a FIFO carrying the .kvk name must each be refused with their own message.
    std::filesystem::create_directory(dir / "folder.kvk");
    ASSERT_EQ(::mkfifo((dir / "fifo.kvk").c_str(), 0600), 0);
    struct Case {
        std::string file;
        int code;
        std::string errPart;
    };
    // Only the header-only file succeeds, and it prints nothing; every other case exits
    // kExitFailed. errPart is matched as a substring, so the message may carry the full path
    // before it.
    const Case cases[]{
        {"header.kvk", kExitOk, ""},
        {"blank-line.kvk", kExitFailed, "blank-line.kvk: not a catalog file"},
        {"empty.kvk", kExitFailed, "empty.kvk: not a catalog file"},
        {"missing.kvk", kExitFailed, "missing.kvk: No such file or directory"},
        {"folder.kvk", kExitFailed, "folder.kvk: Is a directory"},
        {"fifo.kvk", kExitFailed, "fifo.kvk: Not a regular file"},
    };
    // A FIFO without a writer would block the load for ever.
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10), {dir / "fifo.kvk"}, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            for (bool json : {false, true}) {
                std::vector<std::string> args{"catalog", "show", (dir / c.file).string()};
                // Each case runs twice, the second time with --json after "show"; standard output
                // must stay empty both times, so nothing is printed before the failure is known.
                if (json)
                    args.insert(args.begin() + 2, "--json");
                const CliResult r = RunCliInProcess(args);
                EXPECT_EQ(r.code, c.code);
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
            }
        }
    }));
    // Without a file argument the command fails as a usage error rather than as a load failure.
    EXPECT_EQ(RunCliInProcess({"catalog", "show"}).code, kExitUsage);
}

TEST(CatalogShowCommand, BinaryPrintsTheRecords)
{
    TempDir dir;
    WriteText(dir / "cd.kvk", kCatalog);
    // Runs the built executable instead of the in-process runner; it must print the same two
    // record lines, and its help text must list --json.
    const CliResult r = RunCliBinary({"catalog", "show", (dir / "cd.kvk").string()}, (dir / "err").string());
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(SplitLines(r.out).size(), 2u);
    const CliResult help = RunCliBinary({"catalog", "show", "--help"}, (dir / "err").string());
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
}
