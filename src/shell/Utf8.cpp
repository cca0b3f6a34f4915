/*
 * Holds UTF-8 decoding and encoding plus base64. DecodeUtf8 checks one sequence, and both
 * IsValidUtf8 and ToValidUtf8 walk a string with it. ToValidUtf8 encodes U+FFFD through AppendUtf8
 * in place of each bad byte. Base64 and DecodeBase64 carry arbitrary bytes as text, and the
 * decoder accepts only the padded form that Base64 itself produces.
 */
#include "shell/Utf8.h"

namespace korvan {

void AppendUtf8(std::string& out, char32_t cp)
{
    // The branches pick the shortest form. For example, U+00E9 takes two bytes, 0xC0 | 0x03 and
    // 0x80 | 0x29, giving C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp)
{
    // i must be below text.size(); the loops in this file only call with such an i.
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t length;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest value that needs this length, so an overlong form such as C0 80
        // decodes to 0 and is refused below.
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    char32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = DecodeUtf8(text, i, cp);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ToValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            AppendUtf8(out, 0xFFFD);
            // Only the first byte is replaced, so the following bytes are tried afresh; a lone E2
            // 82 at the end gives two U+FFFD.
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Sized with '=' up front, four characters per started group of three, so a short tail only
    // overwrites its digits: "M" gives "TQ==".
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* to = out.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        *to++ = kDigits[v >> 18];
        *to++ = kDigits[(v >> 12) & 63];
        *to++ = kDigits[(v >> 6) & 63];
        *to++ = kDigits[v & 63];
    }
    if (const size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        *to++ = kDigits[v >> 18];
        *to++ = kDigits[(v >> 12) & 63];
        if (rest == 2)
            *to = kDigits[(v >> 6) & 63];
    }
    return out;
}

bool DecodeBase64(std::string_view text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is looked for only in the last group; an '=' anywhere else fails as a digit.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (pad == 1 && text[i + 2] == '=')
            return false; // "x=y=" is no padding
        unsigned v = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const int d = digit(text[i + k]);
            if (d < 0)
                return false;
            // Each digit fills six bits from the top of a 24-bit group, whose three bytes are then
            // taken off high byte first.
            v |= static_cast<unsigned>(d) << (18 - 6 * k);
        }
        bytes += static_cast<char>(v >> 16);
        if (pad < 2)
            bytes += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1)
            bytes += static_cast<char>(v & 0xFF);
        // The bits a shorter group leaves over must be zero, so each byte string has one form.
        if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0))
            return false;
    }
    return true;
}

} // namespace korvan
