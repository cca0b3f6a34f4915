#include "cli/TextEscape.h"

#include <algorithm>

namespace korvan::cli {

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool HasControls(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), IsControl);
}

std::string EscapeControls(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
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
    if (row.marker.empty())
        return after.empty() ? before : before + ' ' + after;
    return before + ' ' + row.marker + ' ' + after;
}

std::string ChecksumLine(std::string_view checksum, std::string_view name)
{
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

} // namespace korvan::cli
