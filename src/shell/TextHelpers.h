#pragma once
// Small text helpers every page uses. They work on bytes, so they serve Windows-1250 data and
// UTF-8 program texts alike.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// Removes the trailing separator of a drive root ("X:\" -> "X:"); on this platform the root "/"
// becomes "" so that folder + "/" + name still gives "/name".
std::string LomitkoPryc(std::string_view path);

// Megabytes with exactly one decimal, a point as separator, half rounded up: 262144 -> "0.3".
std::string FormatMegabytes(int64_t bytes);
// FormatMegabytes and the unit: "0.3 MB".
std::string MegabytesText(int64_t bytes);
// value / unit with exactly one decimal, a point as separator, half rounded away from zero
// (FormatMegabytes is FormatTenths(bytes, 1048576)). unit must lie in 1..2^58.
std::string FormatTenths(int64_t value, uint64_t unit);

constexpr bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

// A-Z become a-z; every other byte stays (no code-page letters: for ASCII names and keywords).
constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "a,b,c" cut at every comma, empty parts kept: "" gives one empty part, "a," gives "a" and "".
// The command line's lists of fields and masks.
std::vector<std::string> SplitCommaList(std::string_view list);

// A CRC-32 as the program shows it everywhere: 8 upper-case hex digits, 0x0000ABCD -> "0000ABCD".
std::string CrcHex8(uint32_t crc);

// Every run of two or more spaces (code 32) becomes one space; nothing else changes.
void CollapseSpaces(std::string& text);

// Leading and trailing characters of code 32 or less removed (blanks and control characters).
std::string TrimBlanks(std::string_view text);

} // namespace korvan
