/*
 * Turns names and fields into text that stays on one line. EscapeControls writes control bytes as
 * backslash escapes, and PreviewRowText and WritePathLine build on it. HasControls tells quickly
 * whether that escaping would change anything. ChecksumLine applies the escaping that common
 * checksum tools undo, and ShellQuotedCommandLine joins argv into a line a POSIX shell reads back
 * as the same arguments.
 */
#include "cli/TextEscape.h"

#include <algorithm>
#include <ostream>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvan::cli {

namespace {

bool IsControl(char c)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative
    // and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool HasControls(std::string_view text)
{
    // Sixteen bytes at a time (every catalog record is asked): a byte below 0x20 or 0x7F.
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // A saturating subtract of 0x1F leaves zero exactly for bytes 0x00..0x1F (0x05 saturates
        // to 0, 0x1F gives 0, 0x20 gives 1); OR-ing with the test for 0x7F marks every control
        // byte in the block.
        const __m128i control =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(block, belowSpace), zero), _mm_cmpeq_epi8(block, del));
        if (_mm_movemask_epi8(control) != 0)
            return true;
    }
#endif
    // The tail shorter than 16 bytes, or the whole text where SSE2 is absent, goes through the
    // byte-by-byte test.
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsControl);
}

std::string EscapeControls(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Escapes only make the text longer, so the unescaped size is a lower bound.
    out.reserve(text.size());
    for (const char c : text) {
        if (!IsControl(c)) {
            out += c;
            continue;
        }
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\x";
            // High nibble, then low nibble: byte 0x1B becomes "\x1B".
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
            break;
        }
    }
    return out;
}

std::string PreviewRowText(const PreviewRow& row)
{
    const std::string before = EscapeControls(row.before), after = EscapeControls(row.after);
    // Without a marker a blank row (both sides empty) gives an empty line, and a row with only a
    // before text gives that text alone.
    if (row.marker.empty())
        return after.empty() ? before : before + ' ' + after;
    return before + ' ' + row.marker + ' ' + after;
}

void WritePathLine(std::ostream& out, std::string_view path, bool nul)
{
    // With nul the bytes go out unescaped, since the NUL terminator already keeps a name with a
    // line feed on one record.
    if (nul)
        out << path << '\0';
    else
        out << EscapeControls(path) << '\n';
}

std::string ChecksumLine(std::string_view checksum, std::string_view name)
{
    // The leading backslash marks a line only when the name needs escaping; tabs and other
    // controls are not escaped here and pass through as they are.
    const bool escape = name.find_first_of("\\\n\r") != std::string_view::npos;
    std::string line;
    if (escape)
        line += '\\';
    line += checksum;
    line += "  ";
    for (const char c : name) {
        if (!escape) {
            line += c;
            continue;
        }
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
    line += '\n';
    return line;
}

std::string ShellQuotedCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0)
            line += ' ';
        // An empty argument is not plain, so it comes out as '' and stays an argument; "don't"
        // becomes 'don'\''t'.
        const bool plain =
            !arg.empty() && arg.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                  "0123456789_-+=.,/:@%") == std::string_view::npos;
        if (plain) {
            line += arg;
            continue;
        }
        line += '\'';
        for (const char c : arg) {
            if (c == '\'')
                line += "'\\''";
            else
                line += c;
        }
        line += '\'';
    }
    return line;
}

} // namespace korvan::cli
