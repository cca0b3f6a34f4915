#pragma once
// The one bridge between Windows-1250 and UTF-8.
//
// Text read from or written to MP3 tags and catalogs is std::string holding Windows-1250 bytes.
// The program's own messages are UTF-8 literals. Conversion happens at the edges only: display,
// file names, the command line, JSON.

#include <string>
#include <string_view>

namespace korvan {

// Bytes without a character in Windows-1250 (0x81, 0x83, 0x88, 0x90, 0x98) become "?".
std::string Cp1250ToUtf8(std::string_view cp1250);

// Characters that Windows-1250 lacks, and malformed UTF-8 bytes, become "?".
std::string Utf8ToCp1250(std::string_view utf8);

// One Windows-1250 byte as a Unicode code point; 0 for the five unassigned bytes.
char32_t Cp1250ToUnicode(unsigned char byte);

// The Windows-1250 byte of a code point, or 0 when it has none (0 itself maps to 0).
unsigned char UnicodeToCp1250(char32_t codePoint);

// The code page's upper-case mapping of one byte: a-z and the lower-case letters with diacritics
// (č -> Č, ů -> Ů, š -> Š, ł -> Ł ...); every other byte, ß included, maps to itself.
unsigned char Cp1250Upper(unsigned char byte);

// Upper and lower case of a code point among the letters the code page holds (a-z, Latin-1 and
// Latin Extended-A); every other code point maps to itself. One table for both directions.
char32_t UpperLetter(char32_t codePoint);
char32_t LowerLetter(char32_t codePoint);

// The order names take in a run and a playlist: as sequences of Windows-1250 character codes
// ("Ž" 0x8E before "Á" 0xC1 before "č" 0xE8). A name that is not valid UTF-8, or holds a character
// the code page lacks, sorts after every convertible name, and such names among themselves by
// their own bytes.
bool Cp1250NameLess(std::string_view a, std::string_view b);

} // namespace korvan
