/*
 * Tests the catalog text rules and the helpers built on them. CatalogLineReader splits text into
 * lines, and IsCatalogText and the streaming CatalogTextCheck decide whether text is a catalog.
 * CatalogTable loads records, and SplitCatalogLine cuts fields. Further helpers format paths,
 * sizes, checksums and packed file dates, and CompareCatalogText orders text. The central
 * table-driven test runs each sample through the one-shot check, through CatalogTextCheck fed in
 * two parts split at every offset and fed byte by byte, and through CatalogTable::Assign, and
 * requires the same verdict from all of them. The rules it fixes: CR or CR LF ends a line, a lone
 * LF is content, 0x1A ends the data, every line needs exactly thirteen separators, and no line may
 * be blank.
 */
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;

namespace {

// Unlike the other catalog tests, this header has no line end; cases append one where needed.
const std::string kHeader(kCatalogHeader);
// Fourteen fields with the last one empty, because the line ends with a separator.
const std::string kRecord1 =
    "E:\\Hudba\\Album\\01.mp3;CD 1;4000000;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;"
    "816937472;Song;Album;Artist;Rock;3;1999;";
const std::string kRecord2 = "E:\\02.mp3;CD 2;1536;;;;816937472;;;;;;;";

// Copies each line, because the reader hands out views into data.
std::vector<std::string> Lines(std::string_view data)
{
    std::vector<std::string> lines;
    CatalogLineReader reader(data);
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    return lines;
}

} // namespace

TEST(CatalogText, ReadingRulesAndRecognition)
{
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> lines;
        bool isCatalog;
        size_t records;
    };
    // Cases give the lines the reader must return, the verdict, and the record count, which
    // excludes the header and is 0 whenever the text is not a catalog.
    const std::vector<Case> cases{
        {"header only, no line end", kHeader, {kHeader}, true, 0},
        {"header only with CR LF", kHeader + "\r\n", {kHeader}, true, 0},
        {"empty file", "", {}, false, 0},
        {"two records, last without line end",
         kHeader + "\r\n" + kRecord1 + "\r\n" + kRecord2,
         {kHeader, kRecord1, kRecord2},
         true,
         2},
        {"blank line between records",
         kHeader + "\r\n" + kRecord1 + "\r\n\r\n" + kRecord2 + "\r\n",
         {kHeader, kRecord1, "", kRecord2},
         false,
         0},
        {"blank line at the end",
         kHeader + "\r\n" + kRecord1 + "\r\n\r\n",
         {kHeader, kRecord1, ""},
         false,
         0},
        {"CR alone ends a line", kHeader + "\r" + kRecord1 + "\r", {kHeader, kRecord1}, true, 1},
        {"LF-only lines read as one line",
         kHeader + "\n" + kRecord1 + "\n",
         {kHeader + "\n" + kRecord1 + "\n"},
         false,
         0},
        {"LF-only single line is a header", kHeader + "\n", {kHeader + "\n"}, true, 0},
        {"LF after CR LF belongs to the next line",
         kHeader + "\r\n\n" + kRecord1,
         {kHeader, "\n" + kRecord1},
         true,
         1},
        {"0x1A ends the file, the rest is never read",
         kHeader + "\r\n" + kRecord1 + "\x1A" + "garbage\r\n",
         {kHeader, kRecord1},
         true,
         1},
        {"0x1A in mid-line cuts the line short",
         kHeader + "\r\nE:\\a.mp3;CD\x1A;1;;;;1;;;;;;;\r\n",
         {kHeader, "E:\\a.mp3;CD"},
         false,
         0},
        {"0x1A right after CR LF", kHeader + "\r\n\x1A\r\n", {kHeader}, true, 0},
        {"0x1A first: no line at all", "\x1A" + kHeader, {}, false, 0},
        {"fourteen separators fail", kHeader + "\r\n" + kRecord2 + ";", {kHeader, kRecord2 + ";"}, false, 0},
        {"header text is not compared",
         "a;b;c;d;e;f;g;h;i;j;k;l;m;n\r\n" + kRecord2,
         {"a;b;c;d;e;f;g;h;i;j;k;l;m;n", kRecord2},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.data), c.lines);
        EXPECT_EQ(IsCatalogText(c.data), c.isCatalog);
        // Read as a stream the answer is the same wherever the blocks end (a CR LF or 0x1A split
        // across two reads included), and byte by byte.
        for (size_t split = 0; split <= c.data.size(); ++split) {
            CatalogTextCheck check;
            check.Feed(std::string_view(c.data).substr(0, split));
            check.Feed(std::string_view(c.data).substr(split));
            EXPECT_EQ(check.Finish(), c.isCatalog) << "split at " << split;
        }
        CatalogTextCheck bytewise;
        for (char byte : c.data)
            bytewise.Feed(std::string_view(&byte, 1));
        EXPECT_EQ(bytewise.Finish(), c.isCatalog);
        CatalogTable table;
        // Assign must agree with the check and fill no records for a rejected text.
        EXPECT_EQ(table.Assign(c.data), c.isCatalog);
        EXPECT_EQ(table.Count(), c.records);
    }
}

// Every line splits into fourteen views, whatever its separator count.
TEST(CatalogText, SplitGivesFourteenFieldsWithEmptyLastField)
{
    const CatalogFields f = SplitCatalogLine(kRecord1);
    EXPECT_EQ(f[0], "E:\\Hudba\\Album\\01.mp3");
    EXPECT_EQ(f[3], "128 kbps, 44100 Hz Joint Stereo ");
    EXPECT_EQ(f[4], "-1");
    EXPECT_EQ(f[12], "1999");
    EXPECT_EQ(f[13], "");

    // Thirteen separators give fourteen empty fields.
    const CatalogFields empty = SplitCatalogLine(";;;;;;;;;;;;;");
    for (std::string_view field : empty)
        EXPECT_EQ(field, "");
    // Not a catalog line: missing fields stay empty, surplus separators stay in the last field.
    EXPECT_EQ(SplitCatalogLine("a;b")[1], "b");
    // The fourteenth field takes the rest of the line, surplus separators included.
    EXPECT_EQ(SplitCatalogLine("0;1;2;3;4;5;6;7;8;9;10;11;12;13;14")[13], "13;14");
}

// Record numbers start at 1. AddLine appends one record line without a header and rejects a line
// whose separator count is wrong. A failed Assign empties the table but keeps CatalogPath.
TEST(CatalogText, TableRecordsMatchTheSplitLines)
{
    CatalogTable table;
    table.CatalogPath = "/tmp/x.kvk";
    ASSERT_TRUE(table.Assign(kHeader + "\r\n" + kRecord1 + "\r\n" + kRecord2 + "\r\n"));
    ASSERT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.Record(1).fields, SplitCatalogLine(kRecord1));
    EXPECT_EQ(table.Record(2).fields, SplitCatalogLine(kRecord2));
    EXPECT_EQ(table.Record(2).SizeBytes(), "1536");
    EXPECT_EQ(table.Line(1), kRecord1);
    EXPECT_EQ(table.Field(1, CatalogField::GenreName), "Rock");

    EXPECT_TRUE(table.AddLine(kRecord2));
    EXPECT_FALSE(table.AddLine("no;separators"));
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Record(3).fields, SplitCatalogLine(kRecord2));
    // The record's last field is empty, so Comment() is empty.
    EXPECT_EQ(table.Record(1).Comment(), "");

    EXPECT_FALSE(table.Assign("not a catalog"));
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.CatalogPath, "/tmp/x.kvk");
}

TEST(CatalogText, SemicolonsToCommas)
{
    EXPECT_EQ(SemicolonsToCommas("a;b;;c"), "a,b,,c");
    EXPECT_EQ(SemicolonsToCommas(""), "");
    // After conversion a full record holds no separator, so converted user text can no longer add
    // fields.
    EXPECT_EQ(CountSemicolons(SemicolonsToCommas(kRecord1)), 0u);
}

TEST(CatalogText, FileAndFolderNameOfPath)
{
    struct Case {
        std::string_view path, file, folder;
    };
    // Both separators are accepted. A trailing separator gives an empty file name and the folder
    // before it. A doubled separator gives an empty folder name.
    const Case cases[]{
        {"E:\\Hudba\\Album\\01.mp3", "01.mp3", "Album"},
        {"E:\\01.mp3", "01.mp3", ""},
        {"01.mp3", "01.mp3", ""},
        {"", "", ""},
        {"/home/user/Album/01.mp3", "01.mp3", "Album"},
        {"/01.mp3", "01.mp3", ""},
        {"E:\\Mixed/Album\\01.mp3", "01.mp3", "Album"},
        {"E:\\Album\\", "", "Album"},
        {"E:\\\\01.mp3", "01.mp3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOfPath(c.path), c.file);
        EXPECT_EQ(FolderNameOfPath(c.path), c.folder);
    }
}

TEST(CatalogText, KilobytesAndCrcTexts)
{
    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    };
    // Bytes to kilobytes, dividing by 1024 and rounding halves to even: 1536 is 1.5 and gives 2,
    // 2560 is 2.5 and gives 2, 3584 is 3.5 and gives 4. Only digits with at most one leading sign
    // parse.
    const Case kilobytes[]{
        {"1536", "2"},
        {"2560", "2"},
        {"1535", "1"},
        {"512", "0"},
        {"513", "1"},
        {"0", "0"},
        {"3584", "4"},
        {"-1536", "-2"},
        {"-100", "0"},
        {"+2048", "2"},
        {"5000000000", "4882812"}, // 4882812.5: beyond 32 bits, still halves to even
        {"", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
    };
    for (const Case& c : kilobytes) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(KilobytesText(c.in), c.out);
    }
    // The field is a signed 32-bit decimal, shown as eight upper-case hex digits of its two's
    // complement: -1 gives FFFFFFFF. 2147483648 is out of range and gives nothing.
    const Case crcs[]{
        {"-1", "FFFFFFFF"},          {"0", "00000000"},
        {"255", "000000FF"},         {"2147483647", "7FFFFFFF"},
        {"-2147483648", "80000000"}, {"-889275714", "CAFEBABE"},
        {"", std::nullopt},          {"2147483648", std::nullopt},
        {"0x10", std::nullopt},      {"1.5", std::nullopt},
    };
    for (const Case& c : crcs) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CrcHexText(c.in), c.out);
    }
}

TEST(CatalogText, FileDateText)
{
    // Builds the field text the way catalogs store it: the packed date and time cast to a signed
    // 32-bit decimal.
    const auto packed = [](int y, int mo, int d, int h, int mi, int s) {
        return std::to_string(static_cast<int32_t>(DosDateTime{y, mo, d, h, mi, s}.Pack()));
    };
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const std::vector<Case> cases{
        {packed(2004, 3, 15, 9, 5, 7), "15.3.2004 9:05:06"}, // two-second resolution
        {packed(1999, 12, 31, 23, 59, 58), "31.12.1999 23:59:58"},
        {packed(2001, 1, 2, 0, 0, 0), "2.1.2001"}, // midnight: date only
        {packed(2001, 1, 2, 0, 0, 2), "2.1.2001 0:00:02"},
        {packed(2050, 6, 1, 12, 0, 0), "1.6.2050 12:00:00"}, // written negative
        {packed(2000, 2, 29, 1, 0, 0), "29.2.2000 1:00:00"},
        {"807469056", "1.1.2004"},
        {packed(2001, 2, 29, 1, 0, 0), std::nullopt}, // no such day
        {"0", std::nullopt},                          // month 0
        {packed(2001, 1, 1, 24, 0, 0), std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FileDateText(c.in), c.out);
    }
    EXPECT_EQ(packed(2050, 6, 1, 12, 0, 0).front(), '-');

    // A DateTimeStyle holds two callables, one for the date part and one for the time part; the
    // result joins them with a space.
    const DateTimeStyle iso{
        [](const DosDateTime& d) { return std::to_string(d.year) + "-" + std::to_string(d.month); },
        [](const DosDateTime& d) { return std::to_string(d.hour) + "h"; },
    };
    EXPECT_EQ(FileDateText(packed(2004, 3, 15, 9, 0, 0), iso), "2004-3 9h");
}

TEST(CatalogText, CompareRuleFoldsOnlyAsciiLetters)
{
    struct Case {
        std::string_view a, b;
        int sign;
    };
    // ASCII letters compare as upper case and every other byte compares by its unsigned value: 'a'
    // folds to 'A' (0x41), which is below '_' (0x5F).
    const Case cases[]{
        {"abc", "ABC", 0},
        {"abc", "ABD", -1},
        {"Zeta", "alpha", 1},
        {"a", "_", -1},       // letters compare as upper case, and 'A' < '_'
        {"z", "\xE9", -1},    // bytes above 127 by value, no folding
        {"\xC9", "\xE9", -1}, // É and é stay different
        {"ab", "abc", -1},
        {"", "", 0},
        {"CD 10", "CD 2", -1},        // text, not numbers
        {"Album Xy", "ALBUM xZ", -1}, // folded bytes after an equal stretch
        {"long same prefix A", "LONG SAME PREFIX a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
        const int r = CompareCatalogText(c.a, c.b);
        // Only the sign is compared, and the reversed call must give the opposite sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        const int back = CompareCatalogText(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(CatalogFormat, SeparatorsAndControlsAreFoundAtEveryPositionOfLongLines)
{
    // The counts go sixteen bytes at a time: a byte in any block or in the rest must count.
    for (std::size_t size : {15u, 16u, 17u, 33u, 47u}) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string line(size, 'x');
            line[at] = ';';
            line[size - 1 - at] = ';';
            EXPECT_EQ(CountSemicolons(line), at == size - 1 - at ? 1u : 2u) << size << " " << at;
        }
    }
}
