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

// Letter case has one table, in Cp1250.cpp: every function below, the case-insensitive replace
// and search, and the case conversion of names and tags read it.

// The code page's upper-case mapping of one byte: a-z and the lower-case letters with diacritics
// (č -> Č, ů -> Ů, š -> Š, ł -> Ł ...); every other byte, ß included, maps to itself.
unsigned char Cp1250Upper(unsigned char byte);
// The reverse: Č -> č, Ů -> ů, Ľ -> ľ ...; every other byte maps to itself.
unsigned char Cp1250Lower(unsigned char byte);

// Upper and lower case of a code point among the letters the code page holds (a-z, Latin-1 and
// Latin Extended-A); every other code point maps to itself. One table for both directions.
char32_t UpperLetter(char32_t codePoint);
char32_t LowerLetter(char32_t codePoint);

// What a character compares as when case does not matter in a Windows-1250 text: the upper case
// of a letter the code page holds; any other code point, a letter the code page lacks included,
// stays itself.
char32_t Cp1250CaseKey(char32_t codePoint);

// Whether a code point is a letter of the table (with a case partner, or ß).
bool IsCasedLetter(char32_t codePoint);

enum class LetterCase {
    Keep,
    Upper, // "VELKÁ PÍSMENA"
    Lower, // "malá písmena"
    Title, // "První Velká": each word's first letter upper case, the rest lower case
};

// The case of every letter the code page holds changed; other characters (ß, letters Windows-1250
// lacks, unassigned bytes) stay as they are. A word begins after any character that is neither a
// letter, a digit nor an apostrophe.
std::string ChangeCaseCp1250(std::string_view cp1250, LetterCase letterCase);
// The same on UTF-8 text (a file name); malformed bytes stay as they are and end a word.
std::string ChangeCaseUtf8(std::string_view utf8, LetterCase letterCase);

// The order names take in a run and a playlist: as sequences of Windows-1250 character codes
// ("Ž" 0x8E before "Á" 0xC1 before "č" 0xE8). A name that is not valid UTF-8, or holds a character
// the code page lacks, sorts after every convertible name, and such names among themselves by
// their own bytes.
bool Cp1250NameLess(std::string_view a, std::string_view b);

} // namespace korvan
