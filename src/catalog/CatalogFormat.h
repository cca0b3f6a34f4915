#pragma once
// The catalog file's text: the header line, the reading rules for lines, recognition, splitting a
// line into its 14 fields, and the conversions every catalog view shows. Everything here is a pure
// function over Windows-1250 bytes (std::string_view); nothing reads a file.

#include "shell/DosDate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Line 1 of every catalog the program writes ("é" is the Windows-1250 byte 0xE9).
inline constexpr std::string_view kCatalogHeader =
    "Cesta;Disk;Velikost v bytech;Kvalita;CRC;D\xE9lka;Datum;Title;Album;Artist;Genre;Track;Year;Comment";
inline constexpr std::string_view kCatalogLineEnd = "\r\n";
inline constexpr int kCatalogFieldCount = 14;
inline constexpr int kCatalogSeparatorCount = kCatalogFieldCount - 1;

// The fields of a record, in the order of the header.
enum class CatalogField : int {
    Path = 0,
    DiskLabel,
    SizeBytes,
    Quality,
    Crc,
    Length,
    FileDate,
    Title,
    Album,
    Artist,
    GenreName,
    Track,
    Year,
    Comment,
};

using CatalogFields = std::array<std::string_view, kCatalogFieldCount>;

// Hands out the lines of a catalog file's bytes one by one: a line ends at CR, and a LF right after
// that CR belongs to the line end; a lone LF is an ordinary byte. The byte 0x1A ends the data
// wherever it stands, and the last line needs no line end (so an empty line after the last CR LF is
// not a line). Lines are views into the data.
class CatalogLineReader {
public:
    explicit CatalogLineReader(std::string_view data);
    // False when no line is left.
    bool Next(std::string_view& line);
    // Offset in the data just past the line end of the last line handed out.
    std::size_t Position() const { return position_; }

private:
    std::string_view data_;
    std::size_t position_ = 0;
};

std::size_t CountSemicolons(std::string_view line);
bool IsCatalogLine(std::string_view line);

// Recognition over bytes that arrive in pieces (a file read block by block), with the reading rules
// of CatalogLineReader: the answer is decided as soon as a line fails or 0x1A ends the data, so a
// large file that is no catalog is read no further than its first bad line, and nothing of it
// needs to be held.
class CatalogTextCheck {
public:
    // Takes the next bytes; returns how many of them belong to the data (fewer when a 0x1A stands
    // among them, none once the answer is decided).
    std::size_t Feed(std::string_view bytes);
    // Takes count NUL bytes without their being read (a hole of a sparse file): ordinary bytes of
    // the line they stand in.
    void FeedNulBytes(std::size_t count);
    // True once more bytes cannot change the answer: a line failed, or 0x1A ended the data.
    bool Decided() const { return failed_ || ended_; }
    // The bytes of the line that has begun but not ended yet.
    std::size_t OpenLineLength() const { return openLength_; }
    // After the last bytes: true when the data held at least one line and every line passed.
    bool Finish();

private:
    std::size_t semicolons_ = 0;
    std::size_t openLength_ = 0;
    bool afterCr_ = false; // a LF at the start of the next bytes still belongs to the line end
    bool anyLine_ = false;
    bool failed_ = false;
    bool ended_ = false;
};

// True when the bytes hold at least one line and every line, the first included, is a catalog line.
bool IsCatalogText(std::string_view data);

// Field 13 runs to the end of the line. Meant for lines that passed IsCatalogLine; on any other
// line the missing fields are empty and a surplus of separators stays in field 13.
CatalogFields SplitCatalogLine(std::string_view line);

std::string SemicolonsToCommas(std::string_view text);

// Both "\" and "/" separate, so catalogs written on either kind of system read right.
// The whole path when it has no separator.
std::string_view FileNameOfPath(std::string_view path);
// The text between the last two separators; empty when the path holds fewer than two.
std::string_view FolderNameOfPath(std::string_view path);

// An optional sign and at least one digit, nothing else, within the type's range.
std::optional<int32_t> ParseDecimalInt32(std::string_view text);
std::optional<int64_t> ParseDecimalInt64(std::string_view text);

// The size divided by 1024, halves to the even neighbour; nothing when the text is not a number.
std::optional<std::string> KilobytesText(std::string_view sizeBytes);
// The signed decimal's 32-bit pattern as 8 upper-case hexadecimal digits; nothing when the text is
// not a decimal integer (the empty text included).
std::optional<std::string> CrcHexText(std::string_view crc);

// How a date and a time are written; the default is the fixed Czech form "d.M.yyyy" and "H:mm:ss"
// (15.3.2004 and 9:05:07), so the core, the command line and exports agree without a locale.
struct DateTimeStyle {
    std::function<std::string(const DosDateTime&)> shortDate;
    std::function<std::string(const DosDateTime&)> longTime;
};
const DateTimeStyle& CzechDateTimeStyle();

// Short date, a space and long time; the time is left out at exactly midnight. Nothing when the
// text is not a decimal integer or does not unpack to a valid date.
std::optional<std::string> FileDateText(std::string_view fileDate,
                                        const DateTimeStyle& style = CzechDateTimeStyle());

// The list's compare rule: letters a to z compare as their upper-case forms, every other byte by
// its value; a text that is a prefix of the other sorts first. Negative, 0 or positive.
int CompareCatalogText(std::string_view a, std::string_view b);

} // namespace korvan
