/*
 * Converts between Windows-1250 bytes and Unicode code points, and derives letter case from one
 * table of case ranges. Cp1250ToUnicode reads bytes below 0x80 as they are and looks up the rest
 * in a 128-entry table, which UnicodeToCp1250 searches to go the other way. UpperLetter and
 * LowerLetter walk kCasePairs. The byte and text case changes map through Unicode and back, so a
 * letter changes only when its partner also exists in the code page. Word starts for title case
 * are carried from character to character through each loop.
 */
#include "shell/Cp1250.h"

#include "shell/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvan {

namespace {

// Entry i is the code point of byte 0x80 + i; a 0 entry marks a byte with no character, and both
// lookup functions rely on that.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

} // namespace

char32_t Cp1250ToUnicode(unsigned char byte)
{
    // For example, byte 0x80 reads kHighHalf[0], while byte 0x41 is returned unchanged.
    return byte < 0x80 ? byte : kHighHalf[byte - 0x80];
}

unsigned char UnicodeToCp1250(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<unsigned char>(codePoint);
    // A linear search of at most 128 slots, where the first matching slot gives the byte.
    for (size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] != 0 && kHighHalf[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    // 0 means "no byte". Callers tell this apart from a real NUL by also checking whether the code
    // point was 0.
    return 0;
}

namespace {

// Every case pair of the letters the code page holds: upper case first..last (each stride-th
// code point) and its lower case distance above.
struct CasePairs {
    char32_t first, last;
    int distance;
    int stride;
};

// Row {0x100, 0x136, 1, 2} pairs every even code point from 0x100 with the odd one above it.
// LowerLetter(0x104) finds (0x104 - 0x100) % 2 == 0 and returns 0x105. UpperLetter(0x105) tests
// the shifted range 0x101..0x137 and returns 0x104.
constexpr CasePairs kCasePairs[] = {
    {U'A', U'Z', 32, 1},  {0xC0, 0xD6, 0x20, 1}, {0xD8, 0xDE, 0x20, 1}, {0x100, 0x136, 1, 2},
    {0x139, 0x147, 1, 2}, {0x14A, 0x176, 1, 2},  {0x179, 0x17D, 1, 2},  {0x178, 0x178, 0xFF - 0x178, 1},
};

bool InPairs(char32_t c, char32_t first, char32_t last, int stride)
{
    // c - first is evaluated only after c >= first holds, so the unsigned subtraction cannot wrap.
    return c >= first && c <= last && (c - first) % static_cast<char32_t>(stride) == 0;
}

unsigned char MapByte(unsigned char byte, char32_t (*map)(char32_t))
{
    const char32_t c = Cp1250ToUnicode(byte);
    const char32_t mapped = map(c);
    // The byte is kept when the mapping changes nothing or when the new code point has no byte in
    // the code page.
    const unsigned char b = mapped == c ? 0 : UnicodeToCp1250(mapped);
    return b != 0 ? b : byte;
}

} // namespace

char32_t UpperLetter(char32_t c)
{
    // Matches c against each row's lower-case range (first..last shifted up by distance); the
    // first row that matches decides the result.
    for (const CasePairs& p : kCasePairs)
        if (InPairs(c, p.first + p.distance, p.last + p.distance, p.stride))
            return c - p.distance;
    return c;
}

char32_t LowerLetter(char32_t c)
{
    for (const CasePairs& p : kCasePairs)
        if (InPairs(c, p.first, p.last, p.stride))
            return c + p.distance;
    return c;
}

unsigned char Cp1250Upper(unsigned char byte)
{
    return MapByte(byte, UpperLetter);
}

unsigned char Cp1250Lower(unsigned char byte)
{
    return MapByte(byte, LowerLetter);
}

char32_t Cp1250CaseKey(char32_t c)
{
    const unsigned char byte = UnicodeToCp1250(c);
    // A code point outside the code page keys as itself, so it compares case-sensitively.
    if (byte == 0)
        return c;
    // Otherwise the key goes through Cp1250Upper, so only case partners that the code page holds
    // fold together.
    return Cp1250ToUnicode(Cp1250Upper(byte));
}

bool IsCasedLetter(char32_t c)
{
    // 0xDF counts as a letter even though it has no partner in the table, so it does not end a
    // word.
    return c == 0xDF || UpperLetter(c) != c || LowerLetter(c) != c;
}

namespace {

bool InWord(char32_t c)
{
    // Digits and both apostrophe forms keep a word going. With Title, "don't" becomes "Don't"
    // rather than "Don'T".
    return IsCasedLetter(c) || (c >= U'0' && c <= U'9') || c == U'\'' || c == 0x2019;
}

// The case of one character at a place in a word; the caller knows whether a word starts there.
char32_t CaseAt(char32_t c, LetterCase letterCase, bool wordStart)
{
    switch (letterCase) {
    case LetterCase::Keep:
        return c;
    case LetterCase::Upper:
        return UpperLetter(c);
    case LetterCase::Lower:
        return LowerLetter(c);
    case LetterCase::Title:
        return wordStart ? UpperLetter(c) : LowerLetter(c);
    }
    // Reached only for a value outside the four enumerators.
    return c;
}

} // namespace

std::string ChangeCaseCp1250(std::string_view cp1250, LetterCase letterCase)
{
    std::string out(cp1250);
    bool wordStart = true;
    for (char& ch : out) {
        const auto byte = static_cast<unsigned char>(ch);
        const char32_t c = Cp1250ToUnicode(byte);
        // Byte 0 legitimately maps to code point 0, so only a 0 code point from a nonzero byte
        // means the byte is unassigned.
        if (c == 0 && byte != 0) {
            wordStart = true; // an unassigned byte is no letter
            continue;
        }
        const char32_t mapped = CaseAt(c, letterCase, wordStart);
        // Only pairs the code page holds on both sides change (ÿ has no upper case here).
        const unsigned char b = mapped == c ? 0 : UnicodeToCp1250(mapped);
        if (b != 0)
            ch = static_cast<char>(b);
        // Whether the next character starts a word depends on this character before its case was
        // changed.
        wordStart = !InWord(c);
    }
    return out;
}

std::string ChangeCaseUtf8(std::string_view utf8, LetterCase letterCase)
{
    std::string out;
    out.reserve(utf8.size());
    bool wordStart = true;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(utf8, i, c);
        // For a malformed sequence, one raw byte is copied, a new word starts, and decoding
        // resumes at the next byte.
        if (length == 0) {
            out += utf8[i++];
            wordStart = true;
            continue;
        }
        // Letters the code page lacks keep their case, as in a tag.
        const char32_t mapped = UnicodeToCp1250(c) == 0 && c != 0 ? c : CaseAt(c, letterCase, wordStart);
        // When the new case has no Windows-1250 byte, the original UTF-8 bytes are copied
        // unchanged.
        if (mapped != c && UnicodeToCp1250(mapped) != 0)
            AppendUtf8(out, mapped);
        else
            out.append(utf8.substr(i, length));
        wordStart = !InWord(c);
        i += length;
    }
    return out;
}

bool Cp1250NameLess(std::string_view a, std::string_view b)
{
    // Bytes compare as unsigned; an unconvertible name keeps its own bytes and sorts last.
    auto key = [](std::string_view name) {
        std::string bytes;
        bytes.reserve(name.size());
        for (size_t i = 0; i < name.size();) {
            char32_t cp = 0;
            const size_t length = DecodeUtf8(name, i, cp);
            // A malformed byte, or a character the code page lacks, makes the key the raw name,
            // flagged to sort last.
            const unsigned char byte = length == 0 ? 0 : UnicodeToCp1250(cp);
            if (length == 0 || (byte == 0 && cp != 0))
                return std::pair{true, std::string(name)};
            bytes += static_cast<char>(byte);
            i += length;
        }
        return std::pair{false, std::move(bytes)};
    };
    const auto [aLast, aBytes] = key(a);
    const auto [bLast, bBytes] = key(b);
    // When exactly one name is flagged, a sorts first only if b is the flagged one.
    if (aLast != bLast)
        return bLast;
    // The comparison is unsigned, so high bytes sort after ASCII; signed char would put them
    // first.
    return std::lexicographical_compare(
        aBytes.begin(), aBytes.end(), bBytes.begin(), bBytes.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

std::string Cp1250ToUtf8(std::string_view cp1250)
{
    std::string out;
    // Bytes of 0x80 and above grow to two or three UTF-8 bytes, so a quarter extra space is
    // reserved.
    out.reserve(cp1250.size() + cp1250.size() / 4);
    for (char c : cp1250) {
        const char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(c));
        // A NUL byte is passed through as code point 0; only unassigned bytes become '?'.
        if (cp == 0 && c != 0)
            out += '?';
        else
            AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToCp1250(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(utf8, i, cp);
        // Each malformed byte gives one '?', and decoding resumes at the following byte.
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += length;
        const unsigned char b = UnicodeToCp1250(cp);
        out += (b == 0 && cp != 0) ? '?' : static_cast<char>(b);
    }
    return out;
}

} // namespace korvan
