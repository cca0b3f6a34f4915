/*
 * Tests for the shell's small helpers: megabyte and CRC text, space collapsing, path and blank
 * trimming, comma lists, the Windows-1250 code page, packed DOS dates, half-even rounding, file
 * attributes, and UTF-8 and Base64. Each test walks a table of inputs against expected outputs,
 * streaming or tracing the input so a failure names its case. Converters are checked against their
 * inverses: Cp1250ToUtf8 with Utf8ToCp1250, Pack with Unpack, and Cp1250Upper with LowerLetter. A
 * wrong table entry therefore shows in both directions. Only the file attribute test touches the
 * disk, inside its own temporary directory.
 */
#include "shell/TextHelpers.h"
#include "shell/Cp1250.h"
#include "shell/DosDate.h"
#include "shell/FileAttributes.h"
#include "shell/Rounding.h"
#include "shell/Utf8.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::test;

TEST(TextHelpers, FormatMegabytesRoundsTheDecimalHalfUp)
{
    // A megabyte here is 1048576 bytes and one decimal is kept. 262144 is exactly 0.25, and "0.3"
    // shows that half goes up, not to the even 0.2. 52428 lies just under 0.05 and 52429 just over
    // it, so they land either side. 1048575 rounds up to a whole "1.0", and the sign of a negative
    // count is kept.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0.0"},       {262144, "0.3"}, {1048576, "1.0"},   {4362746, "4.2"},
        {52428, "0.0"},   {52429, "0.1"},  {-1048576, "-1.0"}, {int64_t{3} << 30, "3072.0"},
        {1048575, "1.0"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatMegabytes(bytes), text) << bytes;
}

TEST(TextHelpers, CollapseSpaces)
{
    const std::pair<std::string, std::string> cases[] = {
        {"one   two  three", "one two three"},
        {"a", "a"},
        {"word x", "word x"},
        {"", ""},
        {"  lead and trail  ", " lead and trail "},
        {"tab\t\tstays", "tab\t\tstays"},
    };
    // The pair is copied by value because CollapseSpaces edits its argument in place, so each case
    // starts from a fresh string.
    for (auto [text, expected] : cases) {
        // Only runs of plain spaces shrink to one. Tabs are left alone, and leading or trailing
        // runs are collapsed to one space rather than trimmed.
        CollapseSpaces(text);
        EXPECT_EQ(text, expected);
    }
}

TEST(TextHelpers, LomitkoPrycAndTrim)
{
    // In these cases only the two-character drive root and the lone "/" lose their final
    // separator. A longer path ending in a backslash, and a lone backslash, come back unchanged.
    EXPECT_EQ(LomitkoPryc("C:\\"), "C:");
    EXPECT_EQ(LomitkoPryc("C:\\Music\\"), "C:\\Music\\");
    EXPECT_EQ(LomitkoPryc("\\"), "\\");
    EXPECT_EQ(LomitkoPryc("C:\\Music"), "C:\\Music");
    EXPECT_EQ(LomitkoPryc("/"), "");
    EXPECT_EQ(LomitkoPryc("/home/music"), "/home/music");
    // '/' sits just below '0' in ASCII, so it checks the lower bound of the digit range.
    EXPECT_TRUE(IsDigitChar('0') && IsDigitChar('9') && !IsDigitChar('a') && !IsDigitChar('/'));
    // Spaces, tabs, CR and LF go from both ends, while the inner space stays.
    EXPECT_EQ(TrimBlanks(" \t x y\r\n"), "x y");
}

TEST(TextHelpers, CrcAsEightHexDigitsAndCommaLists)
{
    // The output is always eight upper-case hex digits, padded with leading zeros.
    EXPECT_EQ(CrcHex8(0), "00000000");
    EXPECT_EQ(CrcHex8(0xABCD), "0000ABCD");
    EXPECT_EQ(CrcHex8(0xCBF43926), "CBF43926");
    EXPECT_EQ(CrcHex8(0xFFFFFFFF), "FFFFFFFF");

    // Empty fields are kept, so an empty list gives one empty field and a trailing or leading
    // comma gives an empty field at that end. Spaces inside a field are not trimmed.
    const std::pair<const char*, std::vector<std::string>> lists[] = {
        {"a,b,c", {"a", "b", "c"}}, {"", {""}},       {"a,", {"a", ""}},
        {",a", {"", "a"}},          {"one", {"one"}}, {"a b,c", {"a b", "c"}},
    };
    for (const auto& [list, parts] : lists)
        EXPECT_EQ(SplitCommaList(list), parts) << list;
}

TEST(Cp1250, RoundTripsEveryAssignedByte)
{
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Cp1250ToUtf8(one);
        // Bytes the code page leaves unassigned map to code point 0 and come out of Cp1250ToUtf8
        // as a single "?", so they have no round trip to check.
        if (Cp1250ToUnicode(static_cast<unsigned char>(b)) == 0) {
            EXPECT_EQ(utf8, "?") << b;
            continue;
        }
        EXPECT_EQ(Utf8ToCp1250(utf8), one) << b;
    }
}

TEST(Cp1250, ConvertsCzechTextAndReplacesWhatItLacks)
{
    const std::string czech = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";
    // The same sentence is checked in both directions, so a wrong entry in either conversion table
    // fails one of these two lines.
    EXPECT_EQ(Cp1250ToUtf8(czech), "Příliš žluťoučký kůň");
    EXPECT_EQ(Utf8ToCp1250("Příliš žluťoučký kůň"), czech);
    EXPECT_EQ(Utf8ToCp1250("日本 ñ €"), "?? ? \x80");
    // Malformed input gives one "?" per offending byte: the cut two-byte lead gives one, the
    // overlong form two, and the surrogate three. The valid four-byte emoji gives a single "?".
    EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a?");         // cut sequence
    EXPECT_EQ(Utf8ToCp1250("\xC0\xAF"), "??");      // overlong form
    EXPECT_EQ(Utf8ToCp1250("\xED\xA0\x80"), "???"); // surrogate
    EXPECT_EQ(Utf8ToCp1250("🎵"), "?");
}

TEST(Cp1250, UpperCaseMappingCoversCzechAndLeavesTheRest)
{
    // Besides the Czech letters, the lists cover other Central European letters the code page
    // holds, each lower-case byte paired with its upper-case byte.
    const std::string lower = Utf8ToCp1250("abcz áčďéěíňóřšťúůýž ąćęłńśźżľĺŕőű");
    const std::string upper = Utf8ToCp1250("ABCZ ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ ĄĆĘŁŃŚŹŻĽĹŔŐŰ");
    std::string mapped;
    for (char c : lower)
        mapped += static_cast<char>(Cp1250Upper(static_cast<unsigned char>(c)));
    EXPECT_EQ(mapped, upper);
    // Upper-case letters, digits, signs, ß, µ, ÷, ˙ and the unassigned bytes stay as they are.
    const std::string same = upper + Utf8ToCp1250("09 -_.!?ßµ÷˙") + "\x81\x83\x88\x90\x98";
    for (char c : same)
        EXPECT_EQ(Cp1250Upper(static_cast<unsigned char>(c)), static_cast<unsigned char>(c)) << int(c);
}

TEST(Cp1250, LowerCaseIsTheInverseOfUpperCase)
{
    // One table serves both directions: every letter of the code page comes back from its upper case.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // Only bytes that Cp1250Upper changes have a case pair. For each, lowering the upper
        // case's code point must give back the byte's own code point.
        if (Cp1250Upper(byte) != byte) {
            EXPECT_EQ(LowerLetter(Cp1250ToUnicode(Cp1250Upper(byte))), Cp1250ToUnicode(byte)) << b;
        }
    }
    // LowerLetter and UpperLetter take code points, so these letters are folded without going
    // through the code page. ß has no single-letter upper case and × is no letter, so both stay as
    // they are.
    std::u32string folded;
    for (const char32_t c : std::u32string(U"ABCZ ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ ĄĆĘŁŃŚŹŻĽĹŔŐŰ 09ß Ÿ Æ ×"))
        folded += LowerLetter(c);
    EXPECT_EQ(folded, U"abcz áčďéěíňóřšťúůýž ąćęłńśźżľĺŕőű 09ß ÿ æ ×");
    EXPECT_EQ(UpperLetter(U'ÿ'), U'Ÿ');
    EXPECT_EQ(UpperLetter(U'ž'), U'Ž');
}

TEST(Cp1250, NamesSortByTheirWindows1250Bytes)
{
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        // Ž 0x8E, Á 0xC1, č 0xE8; upper case (Š 0x8A) before lower case (ž 0x9E).
        {{"č.mp3", "Á.mp3", "Ž.mp3"}, {"Ž.mp3", "Á.mp3", "č.mp3"}},
        {{"ča", "ža", "Ša"}, {"Ša", "ža", "ča"}},
        {{"b", "B", "a", "ab", ""}, {"", "B", "a", "ab", "b"}},
        // Not UTF-8, or a letter Windows-1250 lacks: after every convertible name, by own bytes.
        {{"\xFF.mp3", "日.mp3", "ž.mp3", "\xC3.mp3", "z.mp3"},
         {"z.mp3", "ž.mp3", "\xC3.mp3", "日.mp3", "\xFF.mp3"}},
    };
    // The empty name sorts first and "B" comes before "a", so the order is plain byte order of the
    // converted names, with no case folding.
    for (const auto& [input, sorted] : cases) {
        std::vector<std::string> names = input;
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return Cp1250NameLess(a, b); });
        EXPECT_EQ(names, sorted);
    }
}

TEST(FileAttributes, PackedDosDateTime)
{
    std::tm t{};
    t.tm_year = 2004 - 1900, t.tm_mon = 4, t.tm_mday = 6, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 11;
    // A tm_isdst of -1 lets mktime decide on daylight time, so the local hour stays 7 in any time
    // zone.
    t.tm_isdst = -1;
    const uint32_t packed = DosDateTime::FromTime(std::mktime(&t)).Pack();
    // The date sits in the high 16 bits as years since 1980 shifted by 9, the month shifted by 5,
    // then the day, so 2004-05-06 packs as 24, 5, 6. tm_mon 4 is May because tm months count from
    // 0.
    EXPECT_EQ(packed >> 16, (24u << 9) | (5u << 5) | 6u);
    EXPECT_EQ(packed & 0xFFFF, (7u << 11) | (8u << 5) | 5u); // seconds halved
    // Unpacking doubles the stored 5 back to 10, so an odd second comes back one lower: 11 becomes
    // 10.
    const std::optional<DosDateTime> back = DosDateTime::Unpack(packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->year, t.tm_year + 1900);
    EXPECT_EQ(back->day, 6);
    EXPECT_EQ(back->second, 10);
}

TEST(DosDateTime, YearsOutsideThePackedRangeAreClampedNotWrapped)
{
    const auto localTime = [](int year, int month, int day) {
        std::tm t{};
        // Noon keeps any daylight-saving hour added or taken by mktime from moving the date to
        // another day.
        t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = 12;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    struct Case {
        int year, month, day;
        int packedYear;
    };
    // The packed year runs from 1980 to 2107, so 1975 clamps to 1980 and 2150 to 2107 while the
    // month, day and hour survive. A wrapped year would also land inside the range but be wrong.
    const Case cases[] = {{1975, 6, 1, 1980}, {1980, 1, 1, 1980}, {2107, 12, 31, 2107}, {2150, 3, 4, 2107}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const uint32_t packed = DosDateTime::FromTime(localTime(c.year, c.month, c.day)).Pack();
        const std::optional<DosDateTime> back = DosDateTime::Unpack(packed);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->year, c.packedYear);
        EXPECT_EQ(back->month, c.month);
        EXPECT_EQ(back->day, c.day);
        EXPECT_EQ(back->hour, 12);
    }
}

TEST(DosDateTime, UnpackRefusesPartsThatNameNoMoment)
{
    // 2000 is a leap year, so 29 February is valid, and 23:59:58 is the last valid moment of a day
    // at two-second resolution.
    const DosDateTime valid{2000, 2, 29, 23, 59, 58};
    ASSERT_TRUE(DosDateTime::Unpack(valid.Pack()));
    // Each entry breaks one field: 29 February in a non-leap year, month 0 or 13, 31 April, day 0,
    // hour 24, minute 60, second 60. The test relies on Pack carrying these into the bits so that
    // Unpack has something to refuse.
    const DosDateTime invalid[] = {
        {2001, 2, 29, 0, 0, 0}, {2004, 0, 1, 0, 0, 0},  {2004, 13, 1, 0, 0, 0}, {2004, 4, 31, 0, 0, 0},
        {2004, 1, 0, 0, 0, 0},  {2004, 1, 1, 24, 0, 0}, {2004, 1, 1, 0, 60, 0}, {2004, 1, 1, 0, 0, 60},
    };
    for (const DosDateTime& d : invalid) {
        SCOPED_TRACE(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day));
        EXPECT_FALSE(DosDateTime::Unpack(d.Pack()));
    }
    // A packed zero means month 0 and day 0, so it is refused too.
    EXPECT_FALSE(DosDateTime::Unpack(0));
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Case {
        uint64_t numerator, denominator, rounded;
    };
    // Exact halves go to the even neighbour: 5/2 gives 2, 7/2 gives 4, 1536/1024 (1.5) gives 2 and
    // 2560/1024 (2.5) gives 2, while 2561/1024, just past the half, gives 3. The UINT64_MAX rows
    // put the halfway test at the edge of the type: (UINT64_MAX-1)/UINT64_MAX rounds to 1, and
    // UINT64_MAX/2 over UINT64_MAX, just under a half, rounds to 0.
    const Case cases[] = {
        {0, 7, 0},
        {5, 2, 2},
        {7, 2, 4},
        {3, 2, 2},
        {1, 2, 0},
        {2, 3, 1},
        {1, 3, 0},
        {1536, 1024, 2},
        {2560, 1024, 2},
        {2561, 1024, 3},
        {UINT64_MAX, UINT64_MAX, 1},
        {UINT64_MAX - 1, UINT64_MAX, 1},
        {UINT64_MAX / 2, UINT64_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        EXPECT_EQ(RoundHalfEven(c.numerator, c.denominator), c.rounded);
    }
    // The signed form mirrors the halves around zero. INT64_MIN over 1 must come back whole,
    // although its magnitude has no positive int64_t.
    EXPECT_EQ(RoundHalfEvenSigned(-1536, 1024), -2);
    EXPECT_EQ(RoundHalfEvenSigned(-2560, 1024), -2);
    EXPECT_EQ(RoundHalfEvenSigned(-2561, 1024), -3);
    EXPECT_EQ(RoundHalfEvenSigned(INT64_MIN, 1), INT64_MIN);
    // PercentHalfEven rounds the ratio times 100 the same way, so 12.5 goes down to the even 12
    // and 37.5 up to the even 38.
    EXPECT_EQ(PercentHalfEven(1, 8), 12); // 12.5
    EXPECT_EQ(PercentHalfEven(3, 8), 38); // 37.5
    EXPECT_EQ(PercentHalfEven(2, 3), 67);
    // The double overload sends -0.5 to the even 0. Values a ten-thousandth off a half simply go
    // to the nearer whole number.
    const double halves[][2] = {{0.5, 0},   {1.5, 2},    {2.5, 2},   {-0.5, 0},
                                {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (const auto& h : halves)
        EXPECT_EQ(RoundHalfEven(h[0]), h[1]) << h[0];
}

TEST(FileAttributes, ReadOnlyFollowsTheWriteBit)
{
    TempDir dir;
    const auto file = dir / "a.mp3";
    WriteText(file, "x");
    EXPECT_FALSE(IsReadOnlyFile(file));
    // A file that does not exist counts as read-only.
    EXPECT_TRUE(IsReadOnlyFile(dir / "missing.mp3"));

    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(IsReadOnlyFile(file));
    // The file is now mode 0444, and each ToggleReadOnly call flips the write bit, which
    // IsReadOnlyFile then reports.
    EXPECT_TRUE(ToggleReadOnly(file)); // clears it
    EXPECT_FALSE(IsReadOnlyFile(file));
    EXPECT_FALSE(ToggleReadOnly(file)); // sets it again
    EXPECT_TRUE(IsReadOnlyFile(file));

    FileStatus status;
    // A false result is what the test takes as success. The status maps the cleared write bit to
    // faReadOnly, and a regular file also carries faArchive.
    ASSERT_FALSE(GetFileStatus(file, status));
    EXPECT_TRUE(status.attributes & faReadOnly);
    EXPECT_TRUE(status.attributes & faArchive);
    EXPECT_TRUE(status.isRegular);
    WriteText(dir / ".hidden", "");
    // A name starting with a dot is reported with faHidden.
    ASSERT_FALSE(GetFileStatus(dir / ".hidden", status));
    EXPECT_TRUE(status.attributes & faHidden);
}

namespace {

// One UTF-8 check: the input bytes, whether IsValidUtf8 must accept them, and what ToValidUtf8
// must turn them into.
struct Utf8Case {
    std::string bytes;
    bool valid;
    std::string repaired;
};

TEST(Utf8Test, ValidityRepairAndBase64)
{
    // Repair replaces each bad byte with the same three-byte replacement sequence. The overlong
    // form therefore gets two copies, the surrogate three, and the cut-short lead byte one, while
    // valid text comes back unchanged.
    const std::vector<Utf8Case> cases = {
        {"abc", true, "abc"},
        {"\xc4\x8d", true, "\xc4\x8d"}, // č
        {"a\xff"
         "b",
         false,
         "a\xef\xbf\xbd"
         "b"},                                                           // stray byte
        {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                 // overlong "/"
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // surrogate
        {"\xf0\x9f\x8e\xb5", true, "\xf0\x9f\x8e\xb5"},                  // U+1F3B5
        {"\xc4", false, "\xef\xbf\xbd"},                                 // cut short
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(korvan::IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(korvan::ToValidUtf8(c.bytes), c.repaired) << c.bytes;
    }
    // Base64 pads to a multiple of four characters: one input byte gives "==", two give "=", three
    // give none. A byte above 0x7F encodes like any other.
    EXPECT_EQ(korvan::Base64(""), "");
    EXPECT_EQ(korvan::Base64("f"), "Zg==");
    EXPECT_EQ(korvan::Base64("fo"), "Zm8=");
    EXPECT_EQ(korvan::Base64("foo"), "Zm9v");
    EXPECT_EQ(korvan::Base64("a\xff.mp3"), "Yf8ubXAz");
}

} // namespace
