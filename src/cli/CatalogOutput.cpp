#include "cli/CatalogOutput.h"
#include "cli/CliTexts.h"

#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "shell/Cp1250.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvan::cli {

namespace {
// The JSON keys, in the order of the record's fields.
constexpr std::array<const char*, kCatalogFieldCount> kJsonKeys{
    "path",  "disk",  "size",   "quality", "crc",   "length", "date",
    "title", "album", "artist", "genre",   "track", "year",   "comment"};

} // namespace

namespace {

// The UTF-8 form of every Windows-1250 byte, taken once from Cp1250ToUtf8: a catalog's text is
// converted record by record by the hundred thousand.
struct Utf8OfByte {
    std::array<std::array<char, 4>, 256> text{};
    std::array<unsigned char, 256> length{};
    Utf8OfByte()
    {
        for (int byte = 0; byte < 256; ++byte) {
            const std::string utf8 = Cp1250ToUtf8(std::string(1, static_cast<char>(byte)));
            length[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(utf8.size());
            std::copy(utf8.begin(), utf8.end(), text[static_cast<std::size_t>(byte)].begin());
        }
    }
};

// The same, as it stands inside a JSON string (AppendJsonString's escapes, without the quotes).
struct JsonOfByte {
    std::array<std::array<char, 8>, 256> text{};
    std::array<unsigned char, 256> length{};
    JsonOfByte()
    {
        for (int byte = 0; byte < 256; ++byte) {
            std::string json;
            AppendJsonString(json, Cp1250ToUtf8(std::string(1, static_cast<char>(byte))));
            const std::string_view inner = std::string_view(json).substr(1, json.size() - 2);
            length[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(inner.size());
            std::copy(inner.begin(), inner.end(), text[static_cast<std::size_t>(byte)].begin());
        }
    }
};

} // namespace

// Windows-1250 text as a JSON string in UTF-8: AppendJsonString(Cp1250ToUtf8(text)) in one step.
// Written through a pointer into room made once (a growing string checks its room at every byte);
// sixteen bytes that need no escape and no conversion go at once.
void AppendCp1250JsonString(std::string& out, std::string_view cp1250)
{
    static const JsonOfByte table;
    const std::size_t old = out.size();
    // Each byte takes at most 8 bytes, and a table entry is copied whole.
    out.resize(old + 8 * cp1250.size() + 2 + 8);
    char* w = out.data() + old;
    *w++ = '"';
    const char* r = cp1250.data();
    const char* const end = r + cp1250.size();
    // Every byte from the table, its own included: no branch that text mixing letters of both
    // kinds would mispredict.
    const auto one = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        std::memcpy(w, table.text[byte].data(), 8);
        w += table.length[byte];
    };
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i zero = _mm_setzero_si128();
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - r >= 16; r += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        const __m128i special =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(block, belowSpace), zero),
                         _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
        if (_mm_movemask_epi8(_mm_or_si128(special, block)) == 0) { // the high bit of block: not ASCII
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
            w += 16;
        } else {
            for (int k = 0; k < 16; ++k)
                one(r[k]);
        }
    }
#endif
    for (; r < end; ++r)
        one(*r);
    *w++ = '"';
    out.resize(static_cast<std::size_t>(w - out.data()));
}

void AppendAsUtf8(std::string& out, std::string_view cp1250)
{
    // Written through a pointer into room made once; sixteen ASCII bytes go at once.
    static const Utf8OfByte table;
    const std::size_t old = out.size();
    // At most 3 bytes a byte, and a table entry is copied whole (4 bytes).
    out.resize(old + 3 * cp1250.size() + 4);
    char* w = out.data() + old;
    const char* r = cp1250.data();
    const char* const end = r + cp1250.size();
    // Every byte from the table, ASCII included: no branch that text mixing letters of both kinds
    // would mispredict.
    const auto one = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        std::memcpy(w, table.text[byte].data(), 4);
        w += table.length[byte];
    };
#if defined(__SSE2__)
    for (; end - r >= 16; r += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        if (_mm_movemask_epi8(block) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
            w += 16;
        } else {
            for (int k = 0; k < 16; ++k)
                one(r[k]);
        }
    }
#endif
    for (; r < end; ++r)
        one(*r);
    out.resize(static_cast<std::size_t>(w - out.data()));
}

void AppendRecordText(std::string& out, std::size_t number, std::string_view line)
{
    out += std::to_string(number);
    out += '\t';
    // A field may hold a lone LF or a tab (the reading rules allow any byte but CR and 0x1A): written
    // as escapes, so that one record stays one line. Control characters are ASCII in both codes.
    if (HasControls(line))
        AppendAsUtf8(out, EscapeControls(line));
    else
        AppendAsUtf8(out, line);
    out += '\n';
}

void AppendRecordJson(std::string& out, std::size_t number, const CatalogRecord& record)
{
    // As JsonObjectWriter writes it, with the keys' text made once: a catalog is printed a record
    // at a time by the hundred thousand.
    static const std::array<std::string, kCatalogFieldCount> keys = [] {
        std::array<std::string, kCatalogFieldCount> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i] = ",";
            AppendJsonString(texts[i], kJsonKeys[i]);
            texts[i] += ':';
        }
        return texts;
    }();
    out += "{\"number\":";
    out += std::to_string(number);
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        out += keys[i];
        AppendCp1250JsonString(out, record.fields[i]);
    }
    out += "}\n";
}

std::string LoadFailureText(const std::string& path, const CatalogLoadResult& result)
{
    std::string reason;
    switch (result.status) {
    case CatalogLoadStatus::Missing:
    case CatalogLoadStatus::Unreadable:
        // The system's own reason: a folder, a device, a read-only file system say so.
        reason = result.error ? result.error.message()
                              : std::make_error_code(std::errc::no_such_file_or_directory).message();
        break;
    case CatalogLoadStatus::NotCatalog:
        reason = kNotCatalogWords;
        break;
    case CatalogLoadStatus::Loaded:
        break;
    }
    return path + ": " + reason;
}

void ReportLoadFailure(CliContext& ctx, std::string_view command, const std::string& path,
                       const CatalogLoadResult& result)
{
    Complain(ctx) << command << ": " << EscapeControls(LoadFailureText(path, result)) << '\n';
}

bool LoadCatalogOrSay(CliContext& ctx, std::string_view command, const std::string& path, CatalogTable& table)
{
    const CatalogLoadResult result = LoadCatalog(path, table);
    if (result.status != CatalogLoadStatus::Loaded) {
        ReportLoadFailure(ctx, command, path, result);
        return false;
    }
    table.CatalogPath = path;
    return true;
}

} // namespace korvan::cli
