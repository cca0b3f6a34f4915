/*
 * Byte-level text helpers. The one needing care is FormatTenths, which builds a rounded
 * one-decimal quotient wholly in unsigned integers; FormatMegabytes and MegabytesText are built on
 * it.
 */
#include "shell/TextHelpers.h"

namespace korvan {

std::string LomitkoPryc(std::string_view path)
{
    if (path == "/")
        return {};
    // Any path ending in ":\" loses its backslash, not only a bare drive.
    if (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] == ':')
        return std::string(path.substr(0, path.size() - 1));
    return std::string(path);
}

std::string FormatMegabytes(int64_t bytes)
{
    return FormatTenths(bytes, 1048576);
}

std::string MegabytesText(int64_t bytes)
{
    return FormatMegabytes(bytes) + " MB";
}

std::string FormatTenths(int64_t value, uint64_t unit)
{
    // Tenths rounded half up, in integers so that no binary fraction decides a tie.
    const bool negative = value < 0;
    const uint64_t magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Whole units times ten, plus the remainder's tenths rounded. For 262144 / 1048576 the
    // remainder is 262144, and (5242880 + 1048576) / 2097152 = 3, giving "0.3". A remainder close
    // to a whole unit yields 10, which carries into the units. Keeping unit at most 2^58 keeps
    // remainder * 20 below 2^64.
    const uint64_t tenths = magnitude / unit * 10 + (magnitude % unit * 20 + unit) / (2 * unit);
    // A value that rounds to 0.0, such as -1 byte, gets no minus sign.
    std::string text = negative && tenths != 0 ? "-" : "";
    text += std::to_string(tenths / 10);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    return text;
}

std::string CrcHex8(uint32_t crc)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (size_t i = 8; i > 0; --i, crc >>= 4)
        text[i - 1] = kDigits[crc & 0xF];
    return text;
}

std::vector<std::string> SplitCommaList(std::string_view list)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        parts.emplace_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

void CollapseSpaces(std::string& text)
{
    std::string::size_type out = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        // Compares with the last byte already written, so each run keeps its first space; out
        // never passes i, so the in-place copy never overwrites an unread byte.
        if (text[i] == ' ' && out > 0 && text[out - 1] == ' ')
            continue;
        text[out++] = text[i];
    }
    text.resize(out);
}

std::string TrimBlanks(std::string_view text)
{
    // The unsigned cast keeps bytes 128 and above, such as code-page letters and UTF-8 bytes, from
    // counting as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::string_view::size_type begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

} // namespace korvan
