#include "cli/CatalogOutput.h"
#include "cli/CliTexts.h"

#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "shell/Cp1250.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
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

// Windows-1250 text as a JSON string in UTF-8: AppendJsonString(Cp1250ToUtf8(text)) in one step.
void AppendCp1250JsonString(std::string& out, std::string_view cp1250)
{
    static const JsonOfByte table;
    out += '"';
    for (const char c : cp1250) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\')
            out += c;
        else
            out.append(table.text[byte].data(), table.length[byte]);
    }
    out += '"';
}

} // namespace

void AppendAsUtf8(std::string& out, std::string_view cp1250)
{
    static const Utf8OfByte table;
    std::size_t i = 0;
    while (i < cp1250.size()) {
        std::size_t ascii = i;
#if defined(__SSE2__)
        // Runs of ASCII sixteen bytes at a time: the high bit of every byte in one mask.
        for (; ascii + 16 <= cp1250.size(); ascii += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp1250.data() + ascii));
            if (const int high = _mm_movemask_epi8(block); high != 0) {
                ascii += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                break;
            }
        }
#endif
        while (ascii < cp1250.size() && static_cast<unsigned char>(cp1250[ascii]) < 0x80)
            ++ascii;
        out.append(cp1250.substr(i, ascii - i));
        if (ascii == cp1250.size())
            break;
        const auto byte = static_cast<unsigned char>(cp1250[ascii]);
        out.append(table.text[byte].data(), table.length[byte]);
        i = ascii + 1;
    }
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
