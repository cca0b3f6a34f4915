/*
 * Turns names and values into JSON text in two ways. PutPath and JsonLine fill and print an
 * nlohmann tree, while AppendJsonString and JsonObjectWriter write the same compact text straight
 * into a string. Both keep the output valid UTF-8 and carry a name's raw bytes in base64 beside
 * its text when the name is not UTF-8.
 */
#include "cli/JsonText.h"

#include "shell/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvan::cli {

void PutPath(nlohmann::ordered_json& obj, const std::string& key, std::string_view name)
{
    // A valid name goes in as it is, with no "_bytes" field, so an ordinary file's row has one key
    // per path.
    if (IsValidUtf8(name)) {
        obj[key] = std::string(name);
        return;
    }
    obj[key] = ToValidUtf8(name);
    obj[key + "_bytes"] = Base64(name);
}

std::string JsonLine(const nlohmann::ordered_json& obj)
{
    // Indent -1 gives the compact form, and the replace handler makes nlohmann put U+FFFD for
    // invalid UTF-8 instead of throwing.
    return obj.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace korvan::cli

namespace korvan::cli {

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        // Plain runs are copied whole; sixteen bytes are looked at a time.
        size_t run = i;
#if defined(__SSE2__)
        // Saturating subtraction of 0x1F gives zero exactly for the bytes 0x00..0x1F, so comparing
        // the result with zero marks the control bytes.
        const __m128i belowSpace = _mm_set1_epi8(0x1F);
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i zero = _mm_setzero_si128();
        for (; run + 16 <= text.size(); run += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + run));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(block, belowSpace), zero),
                                          _mm_cmpeq_epi8(block, quote)),
                             _mm_cmpeq_epi8(block, backslash));
            // The high bit of a byte of 0x80 and above is in the mask as it stands.
            if (const int mask = _mm_movemask_epi8(_mm_or_si128(special, block)); mask != 0) {
                // The lowest set bit is the first byte that needs care. For example, a quote at
                // offset 2 gives mask 0b100, and run moves two bytes on.
                run += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
                break;
            }
        }
#endif
        // Scans the last fewer-than-sixteen bytes, and the whole text without SSE2. After a vector
        // hit it stops at once on that byte.
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                break;
            ++run;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            char32_t cp = 0;
            // Non-ASCII bytes that form a whole UTF-8 sequence are copied raw, since JSON allows
            // them unescaped.
            const size_t length = DecodeUtf8(text, i, cp);
            if (length == 0) {
                // A byte that starts no valid sequence becomes one U+FFFD and only that byte is
                // skipped, so the byte after it gets its own try.
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
        ++i;
    }
    out += '"';
}

void JsonObjectWriter::Key(std::string_view key)
{
    // A comma goes before every key but the first.
    if (!first_)
        out_ += ',';
    first_ = false;
    AppendJsonString(out_, key);
    out_ += ':';
}

void JsonObjectWriter::String(std::string_view key, std::string_view value)
{
    Key(key);
    AppendJsonString(out_, value);
}

void JsonObjectWriter::Path(std::string_view key, std::string_view name, std::string_view bytesKey)
{
    String(key, name);
    if (IsValidUtf8(name))
        return;
    // With no bytesKey the base64 field is named after the key, so "file" gives "file_bytes".
    if (bytesKey.empty())
        String(std::string(key) + "_bytes", Base64(name));
    else
        String(bytesKey, Base64(name));
}

void JsonObjectWriter::Int(std::string_view key, int64_t value)
{
    Key(key);
    out_ += std::to_string(value);
}

void JsonObjectWriter::Bool(std::string_view key, bool value)
{
    Key(key);
    out_ += value ? "true" : "false";
}

void JsonObjectWriter::Null(std::string_view key)
{
    Key(key);
    out_ += "null";
}

void JsonObjectWriter::Raw(std::string_view key, std::string_view json)
{
    Key(key);
    // Copied without any check, so the caller must pass one complete JSON value.
    out_ += json;
}

} // namespace korvan::cli
