// Finding in the loaded catalog, its statistics and its export.
#include "catalog/CatalogExport.h"
#include "catalog/CatalogFind.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "catalog/CatalogScan.h"
#include "catalog/CatalogStatistics.h"
#include "catalog/CatalogTable.h"

#include "catalog/TableOfLines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

// Copies the file's bytes unchanged into a string, so exports are compared byte for byte, CR LF
// and high bytes included.
std::string ReadString(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// 15.3.2004 9:05:06 and 1.1.2004 (midnight) as packed dates.
const std::string kDate1 = "812599459";
const std::string kDate2 = "807469056";

} // namespace

// ---- Finding ----

TEST(CatalogFind, MatchRule)
{
    // "č" is 0xE8 and "Č" 0xC8 in Windows-1250.
    const CatalogTable table = Table({
        "E:\\Hudba\\Album\\a.mp3;CD 1;4000000;128 kbps, 44100 Hz Joint Stereo ;17;0:04:10;" + kDate1 +
            ";ABC song;Alb;Art;Rock;3;1999;",
        "E:\\b.mp3;CD 2;1281;;;;" + kDate2 + ";;;;;;;",
        "E:\\c.mp3;CD 2;5;;-99128;;" + kDate2 +
            ";\xC8"
            "ech;;;;;;koment\xE1\xF8 abc",
        "E:\\d.mp3;CD 3;7;;;;" + kDate2 +
            ";\xE8"
            "esk\xFD;;;;;;",
    });
    // Expected results are 1-based record numbers in ascending order.
    const struct {
        const char* keyword;
        bool caseSensitive;
        std::vector<std::size_t> found;
    } cases[] = {
        // The bit rate in Quality, the size in bytes and the checksum as stored decimals.
        {"128", false, {1, 2, 3}},
        // Only the date holds these digits: FileDate is not searched.
        {"2599459", false, {}},
        {"abc", false, {1, 3}},
        {"abc", true, {3}},
        {"ABC", true, {1}},
        // Accented letters are never folded: "č" does not find "Č".
        {"\xE8", false, {4}},
        {"\xC8", false, {3}},
        {"", false, {}},
        // No field holds ";", so a keyword across two fields finds nothing.
        {"a.mp3;CD", false, {}},
        {"E:\\", false, {1, 2, 3, 4}},
        {"\xE1\xF8 ABC", false, {3}},
        {"cd 2", false, {2, 3}},
        {"cd 2", true, {}},
    };
    // Each keyword is tried twice: on the parsed table and on each raw line through
    // CatalogMatcher. Both must give the same numbers, so the line test must also skip the date
    // field and must not match across a ";".
    for (const auto& c : cases) {
        EXPECT_EQ(FindInCatalog(table, c.keyword, c.caseSensitive), c.found)
            << '"' << c.keyword << "\" " << c.caseSensitive;
        // The scan's test on the file's lines agrees with the table's.
        const CatalogMatcher matcher(c.keyword, c.caseSensitive);
        std::vector<std::size_t> byLine;
        // Record numbers run from 1 to Count inclusive.
        for (std::size_t number = 1; number <= table.Count(); ++number)
            if (matcher.MatchesLine(table.Line(number)))
                byLine.push_back(number);
        EXPECT_EQ(byLine, c.found) << '"' << c.keyword << "\" by line";
    }
    // A slice of the numbers, as the window asks for them.
    EXPECT_EQ(FindInCatalog(table, "E:", false, 2, 3), (std::vector<std::size_t>{2, 3}));
    // A last number beyond Count stops at the table's end: 4 to 99 in a four-record table gives
    // {4}.
    EXPECT_EQ(FindInCatalog(table, "E:", false, 4, 99), (std::vector<std::size_t>{4}));
}

TEST(CatalogScan, RecordsOnlyOfAWholeCatalog)
{
    TempDir dir;
    const std::string header(kCatalogHeader);
    // A header line, then two records, with the last record lacking a line end.
    const std::string good =
        header + "\r\n" + "E:\\a.mp3;CD 1;1;;;;0;;;;;;;\r\n" + "E:\\b.mp3;CD 2;2;;;;0;;;;;;;";
    WriteText(dir / "good.kvk", good);
    // Its first two records are valid; only the trailing line without separators spoils the file.
    WriteText(dir / "bad.kvk", good + "\r\nno separators\r\n");
    WriteText(dir / "empty.kvk", "");
    fs::create_directory(dir / "folder.kvk");
    // Opening a FIFO for reading blocks until a writer appears, so a scan that opened it plainly
    // would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.kvk").c_str(), 0600), 0);

    std::vector<std::pair<std::size_t, std::string>> seen;
    const auto visit = [&seen](std::size_t number, std::string_view line) {
        seen.emplace_back(number, line);
    };
    EXPECT_EQ(ScanCatalog(dir / "good.kvk", visit).status, CatalogLoadStatus::Loaded);
    // The header is not visited; the first record is number 1.
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::string>>{{1, "E:\\a.mp3;CD 1;1;;;;0;;;;;;;"},
                                                                      {2, "E:\\b.mp3;CD 2;2;;;;0;;;;;;;"}}));
    seen.clear();
    const std::pair<const char*, CatalogLoadStatus> failures[] = {
        {"bad.kvk", CatalogLoadStatus::NotCatalog},  {"empty.kvk", CatalogLoadStatus::NotCatalog},
        {"missing.kvk", CatalogLoadStatus::Missing}, {"folder.kvk", CatalogLoadStatus::Missing},
        {"fifo.kvk", CatalogLoadStatus::Unreadable}, // refused at once, never waited on
    };
    for (const auto& [name, status] : failures)
        EXPECT_EQ(ScanCatalog(dir / name, visit).status, status) << name;
    // The bad file's two valid records were never delivered either, so ScanCatalog rejects the
    // whole file before it calls visit for any line.
    EXPECT_TRUE(seen.empty());
}

TEST(CatalogScan, FieldsPassAgreesWithTheWholeCheckOnEveryEnding)
{
    // The one-pass scan for sums checks line by line; its answer must be the whole check's.
    const std::string header(kCatalogHeader);
    const std::string rec = "E:\\a.mp3;CD 1;10;;;0:01:00;0;;;;;;;";
    // The records count is checked only when the whole check loads the file; for the failing cases
    // the 0 is never compared.
    const struct {
        const char* what;
        std::string bytes;
        std::size_t records; // visited when the file passes
    } cases[] = {
        {"header only", header, 0},
        {"records, last without line end", header + "\r\n" + rec + "\r\n" + rec, 2},
        {"CR LF at the end", header + "\r\n" + rec + "\r\n", 1},
        {"junk after 0x1A", header + "\r\n" + rec + "\x1Ano;separators\r\n", 1},
        {"a bad last line", header + "\r\n" + rec + "\r\nbad", 0},
        {"one separator too many", header + "\r\n" + rec + ";", 0},
        {"an empty line between", header + "\r\n\r\n" + rec, 0},
        {"a first line with a separator too many", rec + ";\r\n", 0},
        {"empty", "", 0},
        {"0x1A first", "\x1A" + header, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir / "c.kvk", c.bytes);
        const CatalogLoadStatus whole =
            ScanCatalog(dir / "c.kvk", [](std::size_t, std::string_view) {}).status;
        std::size_t visited = 0;
        int64_t bytes = 0;
        const CatalogLoadStatus fields =
            ScanCatalogFields(dir / "c.kvk", [&](std::size_t number, const CatalogFields& f) {
                // Numbers run 1, 2, 3 without gaps, so the last number seen equals the count.
                visited = number;
                bytes += std::stoll(std::string(f[static_cast<std::size_t>(CatalogField::SizeBytes)]));
            }).status;
        EXPECT_EQ(fields, whole);
        if (whole == CatalogLoadStatus::Loaded) {
            EXPECT_EQ(visited, c.records);
            EXPECT_EQ(bytes, 10 * static_cast<int64_t>(c.records));
        }
    }
}

TEST(CatalogScan, AgreesWithTheLineRulesWhereverALineEndFalls)
{
    // The scans read the bytes in blocks: a line end, a separator or an end-of-file byte may stand
    // at any offset of a block, or straddle two. Records of 64 consecutive lengths after
    // the header put each of them at every offset; what the scans make of them must be what the
    // reading rules (CatalogLineReader, IsCatalogText) make of them.
    const std::string header(kCatalogHeader);
    // Only the path's length varies; the record always has 14 fields with size 7 and date 0.
    const auto record = [](std::size_t length) {
        std::string line = "E:\\" + std::string(length, 'x') + ";CD;7;;;0:00:02;0;;;;;;;";
        return line;
    };
    const struct {
        const char* what;
        std::string tail; // after header CR LF and a record of the varying length
    } endings[] = {
        {"CR LF and a record", "\r\n" + record(3)},
        {"CR alone and a record", "\r" + record(70)},
        {"a lone LF inside a field", "\n" + record(1) + "\r\n"},
        {"CR LF at the end", "\r\n"},
        {"CR and 0x1A", "\r\x1A;;;junk"},
        {"0x1A ends the last line", "\x1Ajunk\r\n"},
        {"an empty line", "\r\n\r\n" + record(2)},
        {"a separator too many", ";\r\n" + record(5)},
        {"a separator too many in a long tail", std::string(90, ';')},
    };
    TempDir dir;
    for (const auto& ending : endings) {
        for (std::size_t length = 0; length < 64; ++length) {
            SCOPED_TRACE(std::string(ending.what) + ", length " + std::to_string(length));
            // Each ending is joined with each of 64 path lengths, so the same tail bytes land at
            // 64 successive offsets of the file.
            const std::string bytes = header + "\r\n" + record(length) + ending.tail;
            WriteText(dir / "c.kvk", bytes);
            std::vector<std::string> expected;
            // The reference result: IsCatalogText judges the whole text, and CatalogLineReader
            // splits it into lines.
            if (IsCatalogText(bytes)) {
                CatalogLineReader reader(bytes);
                std::string_view line;
                // This first Next takes the header line, which the scans never visit.
                reader.Next(line);
                while (reader.Next(line))
                    expected.emplace_back(line);
            }
            std::vector<std::string> lines;
            const CatalogLoadStatus status =
                ScanCatalog(dir / "c.kvk", [&](std::size_t number, std::string_view line) {
                    // Each number must be one more than the count of lines seen so far.
                    EXPECT_EQ(number, lines.size() + 1);
                    lines.emplace_back(line);
                }).status;
            EXPECT_EQ(status,
                      IsCatalogText(bytes) ? CatalogLoadStatus::Loaded : CatalogLoadStatus::NotCatalog);
            EXPECT_EQ(lines, expected);
            std::vector<std::string> joined;
            const CatalogLoadStatus fieldsStatus =
                ScanCatalogFields(dir / "c.kvk", [&](std::size_t, const CatalogFields& fields) {
                    // Rejoining the fields with ";" must give back the reference line exactly;
                    // this holds because no field can hold a ";".
                    std::string line(fields[0]);
                    for (std::size_t k = 1; k < fields.size(); ++k)
                        line.append(";").append(fields[k]);
                    joined.push_back(line);
                }).status;
            EXPECT_EQ(fieldsStatus, status);
            if (status == CatalogLoadStatus::Loaded) {
                EXPECT_EQ(joined, expected);
            }
            // Asked for the first six fields only: those six, the same lines, the same answer.
            std::vector<std::string> firstSix;
            // The final argument 6 asks for the first six fields only. The status and the number
            // of lines must still equal those of the full scan.
            const CatalogLoadStatus sixStatus = ScanCatalogFields(
                                                    dir / "c.kvk",
                                                    [&](std::size_t, const CatalogFields& fields) {
                                                        std::string line(fields[0]);
                                                        for (std::size_t k = 1; k < 6; ++k)
                                                            line.append(";").append(fields[k]);
                                                        firstSix.push_back(line);
                                                    },
                                                    6)
                                                    .status;
            EXPECT_EQ(sixStatus, status);
            if (status == CatalogLoadStatus::Loaded) {
                ASSERT_EQ(firstSix.size(), expected.size());
                for (std::size_t i = 0; i < expected.size(); ++i)
                    EXPECT_EQ(firstSix[i], expected[i].substr(0, expected[i].find(";0;"))) << i;
            }
        }
    }
}

// ---- Statistics ----

TEST(CatalogStatistics, DisksAreDistinctLabelsByteForByte)
{
    const auto record = [](const std::string& label) { return "E:\\a.mp3;" + label + ";1;;;;0;;;;;;;"; };
    // Three equal labels count as one disk.
    EXPECT_EQ(CountDisks(Table({record("CD 1"), record("CD 1"), record("CD 1")})), 1u);
    // "CD 1", "cd 1", "CD 1 " and "CD 2" are four disks: labels are neither case-folded nor
    // trimmed.
    EXPECT_EQ(
        CountDisks(Table({record("CD 1"), record("cd 1"), record("CD 1 "), record("CD 2"), record("CD 1")})),
        4u);
    EXPECT_EQ(CountDisks(CatalogTable()), 0u);
}

TEST(CatalogStatistics, SizeTotals)
{
    // Up to and including 1024 MB, the total is shown in MB with one decimal; above that, it is
    // shown in GB. For example, 1610612736 bytes is 1.5 × 2^30, and 5 << 40 is 5120 GiB.
    const std::pair<int64_t, const char*> texts[] = {
        {0, "0.0 MB"},
        {5242880, "5.0 MB"},
        {1073741824, "1024.0 MB"}, // exactly 1 GiB still in megabytes
        {1073741825, "1.0 GB"},
        {1610612736, "1.5 GB"},
        {int64_t{5} << 40, "5120.0 GB"},
        {104805, "0.1 MB"}, // 0.09995 MB rounds up to a tenth
    };
    for (const auto& [bytes, text] : texts)
        EXPECT_EQ(SizeTotalText(bytes), text) << bytes;

    // Summed in 64 bits; a size that is not a number adds nothing.
    const auto record = [](const std::string& size) { return "E:\\a.mp3;CD;" + size + ";;;;0;;;;;;;"; };
    const CatalogTable table = Table(
        {record("4000000000"), record("2000000000"), record("x"), record(""), record("-1"), record("1.5")});
    // 4000000000 + 2000000000 − 1 = 5999999999: "-1" is a number and subtracts, while "x", "" and
    // "1.5" add nothing.
    EXPECT_EQ(TotalSizeBytes(table), int64_t{5999999999});
    // 5999999999 / 2^30 ≈ 5.59, shown as "5.6 GB".
    EXPECT_EQ(TotalSizeText(table), "5.6 GB");
}

TEST(CatalogStatistics, TimeTotals)
{
    // 93784 s = 86400 (1 d) + 7200 (2 h) + 180 (3 min) + 4 s. Zero units are left out, every unit
    // is followed by two spaces, and 0 gives an empty text.
    const std::pair<int64_t, const char*> texts[] = {
        {93784, "1 d  2 h  3 min  4 sec  "},
        {3600, "1 h  "},
        {86400, "1 d  "},
        {59, "59 sec  "},
        {0, ""},
        {3601, "1 h  1 sec  "},
    };
    for (const auto& [seconds, text] : texts)
        EXPECT_EQ(TimeTotalText(seconds), text) << seconds;

    const auto record = [](const std::string& length) { return "E:\\a.mp3;CD;1;;;" + length + ";0;;;;;;;"; };
    // 250 + 0 + 3600 + 65 (the hours are not a number) + 7200 (no ":") + 180 + 0
    const CatalogTable table = Table({record("0:04:10"), record(""), record("1:00:00"), record("x:01:05"),
                                      record("2"), record("0:3"), record("a:b:c")});
    // 11295 s = 10800 + 480 + 15, which is the "3 h  8 min  15 sec  " below.
    EXPECT_EQ(TotalSeconds(table), 11295);
    EXPECT_EQ(TotalTimeText(table), "3 h  8 min  15 sec  ");
}

TEST(CatalogStatistics, UnusualNumberTextsCountAsTheGeneralRuleSays)
{
    // Plain digits are read on a short path; every other text must come out as the general rule
    // for decimal integers has it (a sign, leading zeros, too many digits, more parts).
    const auto record = [](const std::string& size, const std::string& length) {
        return "E:\\a.mp3;CD;" + size + ";;;" + length + ";0;;;;;;;";
    };
    // "1:-1:00" gives 3600 − 60, so signs are read. "0:00:2147483648" and an 11-digit hour add
    // nothing, so each part must fit in 32 bits. An empty part counts 0, and a trailing space
    // spoils only the part it follows: "0:59:59 " gives 3540.
    const struct {
        const char* length;
        int64_t seconds;
    } lengths[] = {
        {"+1:00:00", 3600},
        {"1:-1:00", 3540},
        {"1:2:3:4", 3720}, // "3:4" is no number
        {"::", 0},
        {"0:00:0000000123", 123},
        {"0:00:1234567890", 1234567890},
        {"0:00:2147483648", 0},
        {"12345678901:00:05", 5},
        {"1:01:", 3660},
        {"1", 3600},
        {"0:59:59 ", 3540},
    };
    for (const auto& [length, seconds] : lengths)
        EXPECT_EQ(TotalSeconds(Table({record("1", length)})), seconds) << length;
    // The sizes are read as 64-bit integers: 2^63 no longer fits and adds 0. A trailing space
    // spoils the number, while a plus sign and leading zeros are accepted.
    const struct {
        const char* size;
        int64_t bytes;
    } sizes[] = {
        {"+5", 5},
        {"-5", -5},
        {"000000000000000000007", 7},
        {"123456789012345678", 123456789012345678},
        {"9223372036854775808", 0},
        {"5 ", 0},
        {"", 0},
    };
    for (const auto& [size, bytes] : sizes)
        EXPECT_EQ(TotalSizeBytes(Table({record(size, "")})), bytes) << size;
}

TEST(CatalogStatistics, ModificationTimeOfTheFile)
{
    TempDir dir;
    const fs::path path = dir / "cd.kvk";
    WriteText(path, std::string(kCatalogHeader));
    // The time is set in local time with tm_isdst = -1, so mktime decides whether daylight saving
    // applies.
    std::tm local{};
    local.tm_year = 2004 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 15;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const utimbuf times{when, when};
    // Sets both the access and the modification time to that moment.
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    // Two-second steps, as a record's date.
    EXPECT_EQ(FileModifiedText(path), std::optional<std::string>("15.3.2004 9:05:06"));
    fs::remove(path);
    // Both a removed file and an empty path give no text.
    EXPECT_EQ(FileModifiedText(path), std::nullopt);
    EXPECT_EQ(FileModifiedText({}), std::nullopt);
}

// ---- Export ----

namespace {

// A tag text with markup and commas, a path with quotes; a record without tag, CRC or audio data.
const std::string kFull = "E:\\Hudba\\<Best> & \"Co\",1\\b.mp3;CD 1;1536;128 kbps, 44100 Hz Joint Stereo ;-1;"
                          "0:04:10;" +
                          kDate1 + ";P\xEDse\xF2 <b>;Alb, Vol 1;A&B;Rock;3;1999;kom";
// kBare has no quality, CRC or length, and its date is kDate2, which has no time of day.
const std::string kBare = "E:\\A.mp3;CD 2;2560;;;;" + kDate2 + ";;;;;;;";

// The expected HTML row: each cell wrapped in the same font tag, with CR LF after every tag line.
std::string HtmlRow(const std::vector<std::string>& cells)
{
    std::string row = "<tr align=\"center\">\r\n";
    for (const std::string& cell : cells)
        row += "<td><font face=\"Verdana\" size=\"2\" color=\"#ffffff\">" + cell + "</font></td>\r\n";
    return row + "</tr>\r\n";
}

// The expected page frame: a heading row of 14 names, four empty rows, the given rows, and the
// closing tags. With no rows it is the frame alone.
std::string ExpectedHtml(const std::vector<std::string>& rows)
{
    std::string page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
                       "<html>\r\n"
                       "<head>\r\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n"
                       "   <title>Katalog MP3</title>\r\n"
                       "</head>\r\n"
                       "<body alink=\"Aqua\" bgcolor=\"#122E6A\" link=\"#00ffff\" text=\"#13A8F5\" "
                       "vlink=\"Fuchsia\">\r\n"
                       "<table bgcolor=\"#0000FF\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
                       "align=\"center\">\r\n"
                       "<tr align=\"center\">\r\n";
    for (const char* heading : {"Cesta", "Disk", "Velikost", "Kvalita", "CRC", "D\xE9lka", "Datum", "Title",
                                "Album", "Artist", "Genre", "Track", "Year", "Comment"})
        page += std::string("<td><font face=\"Arial\" size=\"2\" color=\"#ffffff\">") + heading +
                "</font></td>\r\n";
    page += "</tr>\r\n";
    for (int i = 0; i < 4; ++i)
        page += "<tr align=\"center\"></tr>\r\n";
    for (const std::string& row : rows)
        page += row;
    return page + "</table>\r\n</body>\r\n</html>\r\n";
}

// In HTML, <, >, & and " in any field become entities, while commas stay. The CRC -1 is shown as
// FFFFFFFF, and 1536 bytes is shown as "2 kB".
const std::string kFullHtml =
    HtmlRow({"E:\\Hudba\\&lt;Best&gt; &amp; &quot;Co&quot;,1\\b.mp3", "CD 1", "2 kB",
             "128 kbps, 44100 Hz Joint Stereo ", "FFFFFFFF", "0:04:10", "15.3.2004 9:05:06",
             "P\xEDse\xF2 &lt;b&gt;", "Alb, Vol 1", "A&amp;B", "Rock", "3", "1999", "kom"});
// Empty fields become &nbsp;, but an empty CRC gets its own fixed text. A midnight date is shown
// without a time.
const std::string kBareHtml =
    HtmlRow({"E:\\A.mp3", "CD 2", "2 kB", "&nbsp;", "nezn\xE1m\xE9", "&nbsp;", "1.1.2004", "&nbsp;", "&nbsp;",
             "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;"});
// 14 headings and 13 commas.
const std::string kCsvHead =
    "Cesta,Disk,Velikost,Kvalita,CRC,D\xE9lka,Datum,Title,Album,Artist,Genre,Track,Year,"
    "Comment\r\n";
// In CSV each comma inside a field becomes a space, so "kbps, 44100" turns into "kbps  44100" with
// two spaces. Quotes, markup and & stay as they are.
const std::string kFullCsv =
    "E:\\Hudba\\<Best> & \"Co\" 1\\b.mp3,CD 1,2 kB,128 kbps  44100 Hz Joint Stereo ,"
    "FFFFFFFF,0:04:10,15.3.2004 9:05:06,P\xEDse\xF2 <b>,Alb  Vol 1,A&B,Rock,3,1999,kom\r\n";
// Empty fields stay empty in CSV, the CRC included, unlike in HTML.
const std::string kBareCsv = "E:\\A.mp3,CD 2,2 kB,,,,1.1.2004,,,,,,,\r\n";

} // namespace

TEST(CatalogExport, FileNames)
{
    // Only the last extension of the file name is replaced. A name with no "." gets the new
    // extension appended, even when a folder name holds a dot.
    const struct {
        const char* catalog;
        ExportFormat format;
        const char* output;
    } cases[] = {
        {"/mp3/cd.kvk", ExportFormat::Html, "/mp3/cd.html"},
        {"/mp3/cd.kvk", ExportFormat::Csv, "/mp3/cd.csv"},
        {"/x/catalog.txt", ExportFormat::Html, "/x/catalog.html"},
        {"/x/cd.2004.kvk", ExportFormat::Csv, "/x/cd.2004.csv"},
        // Only a "." in the file name counts.
        {"/a.b/cd", ExportFormat::Html, "/a.b/cd.html"},
        {"cd", ExportFormat::Csv, "cd.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFileName(c.catalog, c.format).string(), c.output) << c.catalog;
}

TEST(CatalogExport, HtmlAndCsvByteForByte)
{
    const CatalogTable table = Table({kFull, kBare});
    TempDir dir;
    // The writers return an error value that tests false on success and compares equal to a
    // std::errc on failure.
    EXPECT_FALSE(WriteCatalogHtml(dir / "cd.html", table, {1, 2}));
    EXPECT_EQ(ReadString(dir / "cd.html"), ExpectedHtml({kFullHtml, kBareHtml}));
    EXPECT_FALSE(WriteCatalogCsv(dir / "cd.csv", table, {1, 2}));
    const std::string csv = ReadString(dir / "cd.csv");
    EXPECT_EQ(csv, kCsvHead + kFullCsv + kBareCsv);
    // Every line keeps its 14 fields.
    for (const std::string& line : {kCsvHead, kFullCsv, kBareCsv})
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 13) << line;

    // The given records in the given order, and progress after each; no record gives the frame alone.
    std::vector<std::size_t> progress;
    EXPECT_FALSE(WriteCatalogHtml(dir / "cd.html", table, {2, 1},
                                  [&](std::size_t written) { progress.push_back(written); }));
    EXPECT_EQ(ReadString(dir / "cd.html"), ExpectedHtml({kBareHtml, kFullHtml}));
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2}));
    // No record numbers: the CSV is the header line alone.
    EXPECT_FALSE(WriteCatalogCsv(dir / "cd.csv", table, {}));
    EXPECT_EQ(ReadString(dir / "cd.csv"), kCsvHead);
}

TEST(CatalogExport, OddNumbersExportEmptyCells)
{
    // A size, checksum and date that are not numbers.
    const CatalogTable table = Table({"E:\\x.mp3;CD;big;;0x1;;soon;T;;;;;;"});
    EXPECT_EQ(CsvRecord(table.Record(1)), "E:\\x.mp3,CD,,,,,,T,,,,,,\r\n");
    EXPECT_EQ(HtmlRecord(table.Record(1)),
              HtmlRow({"E:\\x.mp3", "CD", "&nbsp;", "&nbsp;", "nezn\xE1m\xE9", "&nbsp;", "&nbsp;", "T",
                       "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;"}));
}

TEST(CatalogExport, FailureLeavesTheOldFile)
{
    const CatalogTable table = Table({kFull});
    TempDir dir;
    // The whole temporary folder is made writable; "ro" is then left readable and searchable only,
    // so nothing in it can be created, removed or written.
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directory(dir / "ro");
    WriteText(dir / "ro" / "cd.html", "old page");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root ignores permission bits, so the write is run without root powers to make it fail. The
    // true result means an error was returned.
    EXPECT_TRUE(RunWithoutRootPowers(
        [&] { return static_cast<bool>(WriteCatalogHtml(dir / "ro" / "cd.html", table, {1})); }));
    // The failed write left the old page's bytes as they were.
    EXPECT_EQ(ReadString(dir / "ro" / "cd.html"), "old page");

    // A record number outside the table is refused, and nothing replaces the old file.
    WriteText(dir / "cd.csv", "old");
    // The table has one record, so number 2 is refused with invalid_argument.
    EXPECT_EQ(WriteCatalogCsv(dir / "cd.csv", table, {1, 2}), std::errc::invalid_argument);
    EXPECT_EQ(ReadString(dir / "cd.csv"), "old");
}

// The catalog itself is never an export's output: by its own name, through a link or a second hard
// link, in either format; another file is replaced as before.
TEST(CatalogExport, RefusesToReplaceTheCatalog)
{
    TempDir dir;
    CatalogTable table = Table({kFull});
    // CatalogPath is what the writers compare their output against.
    table.CatalogPath = dir / "cd.csv";
    const std::string catalog = "catalog bytes";
    WriteText(table.CatalogPath, catalog);
    fs::create_symlink(table.CatalogPath, dir / "link.html");
    fs::create_hard_link(table.CatalogPath, dir / "hard.csv");
    // The symlink and the hard link have other names than the catalog but are the same file, so a
    // check on the path text alone would not catch them.
    for (const char* name : {"cd.csv", "link.html", "hard.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteCatalogCsv(dir / name, table, {1}), OutputIsCatalogError());
        EXPECT_EQ(WriteCatalogHtml(dir / name, table, {1}), OutputIsCatalogError());
    }
    // No write touched the catalog's bytes.
    EXPECT_EQ(ReadString(table.CatalogPath), catalog);
    // A file that is not the catalog is written as usual.
    EXPECT_FALSE(WriteCatalogCsv(dir / "other.csv", table, {1}));
}
