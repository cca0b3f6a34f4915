/*
 * Reads, checks, splits and converts the catalog's Windows-1250 text. CatalogLineReader and
 * CatalogTextCheck share one line rule: a line ends at CR, an optional LF follows, and 0x1A ends
 * the data. The reader works over a whole buffer, while the check takes pieces in order and
 * carries a half-read line's separator count and length, and a CR at a piece's end, into the next
 * Feed. CountSemicolons does the counting for IsCatalogLine and Feed. The other functions parse
 * decimal fields, turn them into kilobytes, hexadecimal checksums and dates, split paths on either
 * slash, and compare texts with ASCII case folded.
 */
#include "catalog/CatalogFormat.h"

#include "shell/Rounding.h"
#include "shell/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvan {

CatalogLineReader::CatalogLineReader(std::string_view data)
{
    // Nothing after an end-of-file byte is ever read.
    const void* eof = data.empty() ? nullptr : std::memchr(data.data(), 0x1A, data.size());
    if (eof != nullptr)
        data = data.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - data.data()));
    data_ = data;
}

bool CatalogLineReader::Next(std::string_view& line)
{
    if (position_ >= data_.size())
        return false;
    const char* begin = data_.data() + position_;
    const std::size_t left = data_.size() - position_;
    // Example: "a\r\nb" gives "a" with position 3, then "b" with position 4. "a\r\n" gives only
    // "a", because position then equals the size.
    const void* cr = std::memchr(begin, '\r', left);
    if (cr == nullptr) {
        line = std::string_view(begin, left);
        position_ = data_.size();
        return true;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    line = std::string_view(begin, length);
    position_ += length + 1;
    // The bounds test matters when the CR is the data's last byte.
    if (position_ < data_.size() && data_[position_] == '\n')
        ++position_;
    return true;
}

std::size_t CountSemicolons(std::string_view line)
{
    // Sixteen bytes at a time: checking a catalog is mostly this count.
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each 16-byte block is compared with sixteen ';' bytes. movemask packs the sixteen results
    // into bits, and popcount counts them.
    const __m128i semicolon = _mm_set1_epi8(';');
    for (; i + 16 <= line.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        count += static_cast<std::size_t>(
            __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, semicolon)))));
    }
#endif
    // The bytes after the last whole block are counted here, and so is the whole line without
    // SSE2. Example: a 20-byte line is one block plus 4 tail bytes.
    return count + static_cast<std::size_t>(
                       std::count(line.begin() + static_cast<std::ptrdiff_t>(i), line.end(), ';'));
}

bool IsCatalogLine(std::string_view line)
{
    return CountSemicolons(line) == kCatalogSeparatorCount;
}

std::size_t CatalogTextCheck::Feed(std::string_view bytes)
{
    if (Decided())
        return 0;
    const void* eof = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0x1A, bytes.size());
    const std::size_t limit = eof == nullptr
                                  ? bytes.size()
                                  : static_cast<std::size_t>(static_cast<const char*>(eof) - bytes.data());
    std::size_t at = 0;
    // A CR that ended the previous piece may have its LF at the start of this one; that LF is
    // skipped and not counted into the next line.
    if (afterCr_ && limit > 0) {
        afterCr_ = false;
        if (bytes[0] == '\n')
            at = 1;
    }
    while (at < limit) {
        const void* cr = std::memchr(bytes.data() + at, '\r', limit - at);
        const std::size_t end =
            cr == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data());
        // Counts and lengths add to those of earlier pieces, so a line split across Feed calls is
        // judged as a whole.
        semicolons_ += CountSemicolons(bytes.substr(at, end - at));
        openLength_ += end - at;
        // More separators than a line may hold: this line fails whatever follows.
        if (semicolons_ > kCatalogSeparatorCount) {
            failed_ = true;
            return end;
        }
        if (cr == nullptr)
            break;
        anyLine_ = true;
        // A line end was found, so the finished line needs exactly 13 separators.
        if (semicolons_ != kCatalogSeparatorCount) {
            failed_ = true;
            return end;
        }
        semicolons_ = 0;
        openLength_ = 0;
        at = end + 1;
        // A CR at the very end of the piece leaves its LF to the next Feed. With 0x1A right after
        // the CR no more bytes come, so nothing waits.
        if (at == limit)
            afterCr_ = eof == nullptr;
        else if (bytes[at] == '\n')
            ++at;
    }
    // ended_ makes Decided true, so later Feed calls take nothing.
    ended_ = eof != nullptr;
    return limit;
}

void CatalogTextCheck::FeedNulBytes(std::size_t count)
{
    if (Decided() || count == 0)
        return;
    // A NUL is neither LF nor ';': the pending LF can no longer come, and only the open line
    // grows.
    afterCr_ = false;
    openLength_ += count;
}

bool CatalogTextCheck::Finish()
{
    // The last line needs no line end; an empty rest after the last line end is no line.
    if (!failed_ && openLength_ > 0) {
        anyLine_ = true;
        // Example: the data "x" with no CR is one line with no separators, and it fails here.
        failed_ = semicolons_ != kCatalogSeparatorCount;
    }
    // No line at all is one empty line, which has no separator.
    return anyLine_ && !failed_;
}

bool IsCatalogText(std::string_view data)
{
    CatalogTextCheck check;
    check.Feed(data);
    return check.Finish();
}

CatalogFields SplitCatalogLine(std::string_view line)
{
    CatalogFields fields{};
    std::size_t start = 0;
    for (int i = 0; i < kCatalogSeparatorCount; ++i) {
        const std::size_t sep = line.find(';', start);
        if (sep == std::string_view::npos) {
            fields[static_cast<std::size_t>(i)] = line.substr(start);
            return fields;
        }
        fields[static_cast<std::size_t>(i)] = line.substr(start, sep - start);
        start = sep + 1;
    }
    fields[kCatalogSeparatorCount] = line.substr(start);
    return fields;
}

std::string SemicolonsToCommas(std::string_view text)
{
    std::string result(text);
    std::replace(result.begin(), result.end(), ';', ',');
    return result;
}

namespace {

constexpr bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::size_t LastSeparator(std::string_view text)
{
    // The scan runs from the end, so the result is the last separator of either kind.
    for (std::size_t i = text.size(); i > 0; --i)
        if (IsSeparator(text[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

template <typename Int> std::optional<Int> ParseDecimal(std::string_view text)
{
    // from_chars takes a leading minus only; a plus is allowed too, but not both, nor a sign alone.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    Int value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value outside the type's range sets ec, and trailing bytes such as "5x" leave end short of
    // the text's end; both give nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// For 0..99, the only values a packed time holds.
std::string TwoDigits(int value)
{
    // Example: 7 gives "07" and 59 gives "59".
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

char UpperAsciiLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string_view FileNameOfPath(std::string_view path)
{
    const std::size_t last = LastSeparator(path);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view FolderNameOfPath(std::string_view path)
{
    // Example: C:\music\album\song.mp3 gives "album". album\song.mp3 has only one separator and
    // gives an empty view.
    const std::size_t last = LastSeparator(path);
    if (last == std::string_view::npos)
        return {};
    const std::size_t previous = LastSeparator(path.substr(0, last));
    if (previous == std::string_view::npos)
        return {};
    return path.substr(previous + 1, last - previous - 1);
}

std::optional<int32_t> ParseDecimalInt32(std::string_view text)
{
    return ParseDecimal<int32_t>(text);
}
std::optional<int64_t> ParseDecimalInt64(std::string_view text)
{
    return ParseDecimal<int64_t>(text);
}

std::optional<std::string> KilobytesText(std::string_view sizeBytes)
{
    const std::optional<int64_t> size = ParseDecimalInt64(sizeBytes);
    if (!size)
        return std::nullopt;
    // Example, halves going to the even neighbour: 1536 bytes give 2 and 2560 bytes give 2.
    return std::to_string(RoundHalfEvenSigned(*size, 1024));
}

std::optional<std::string> CrcHexText(std::string_view crc)
{
    const std::optional<int32_t> value = ParseDecimalInt32(crc);
    if (!value)
        return std::nullopt;
    // The cast keeps the 32-bit pattern of a negative value, so -1 becomes 0xFFFFFFFF.
    return CrcHex8(static_cast<uint32_t>(*value));
}

const DateTimeStyle& CzechDateTimeStyle()
{
    // Built once on first use and shared. Day, month and hour are written without padding, and
    // minutes and seconds with two digits.
    static const DateTimeStyle style{
        [](const DosDateTime& d) {
            return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
        },
        [](const DosDateTime& d) {
            return std::to_string(d.hour) + ":" + TwoDigits(d.minute) + ":" + TwoDigits(d.second);
        },
    };
    return style;
}

std::optional<std::string> FileDateText(std::string_view fileDate, const DateTimeStyle& style)
{
    // The field holds the packed value as a signed decimal, and the cast to uint32_t keeps its
    // bits for Unpack.
    const std::optional<int32_t> packed = ParseDecimalInt32(fileDate);
    if (!packed)
        return std::nullopt;
    const std::optional<DosDateTime> value = DosDateTime::Unpack(static_cast<uint32_t>(*packed));
    if (!value)
        return std::nullopt;
    std::string text = style.shortDate(*value);
    if (value->hour != 0 || value->minute != 0 || value->second != 0) {
        text += ' ';
        text += style.longTime(*value);
    }
    return text;
}

int CompareCatalogText(std::string_view a, std::string_view b)
{
    // Sorting compares many equal or nearly equal texts (labels of one disk, folders of one album):
    // equal bytes are skipped at memory speed, and only a differing byte is folded.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common) {
        // One memcmp over the whole remaining common part tells whether any byte differs; if none
        // does, the texts agree up to the shorter length.
        if (std::memcmp(a.data() + i, b.data() + i, common - i) == 0) {
            i = common;
            break;
        }
        // memcmp found a difference ahead, so this loop stops inside the common part.
        while (a[i] == b[i])
            ++i;
        const auto ca = static_cast<unsigned char>(UpperAsciiLetter(a[i]));
        const auto cb = static_cast<unsigned char>(UpperAsciiLetter(b[i]));
        // The bytes are compared unsigned, so accented letters from 0x80 up sort after all ASCII.
        // Example: "abc" and "ABD" fold equal at positions 0 and 1, then 'C' < 'D' gives -1.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Bytes that differ only in case end up here, and the search goes on past them.
        ++i;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace korvan
