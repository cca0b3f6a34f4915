#include "cli/Commands.h"

#include "catalog/CatalogLoader.h"
#include "cli/CatalogCliText.h"
#include "shell/Cp1250.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace korvan::cli {

namespace {

// ---- Formatting: one record as a line of text or as a JSON object.

// The JSON keys, in the order of the record's fields.
constexpr std::array<const char*, kCatalogFieldCount> kJsonKeys{
    "path",  "disk",  "size",   "quality", "crc",   "length", "date",
    "title", "album", "artist", "genre",   "track", "year",   "comment"};

// Catalog text is mostly ASCII: runs of it are copied whole, and only the other bytes go through
// the codec one by one.
void AppendAsUtf8(std::string& out, std::string_view cp1250)
{
    std::size_t i = 0;
    while (i < cp1250.size()) {
        std::size_t ascii = i;
        while (ascii < cp1250.size() && static_cast<unsigned char>(cp1250[ascii]) < 0x80)
            ++ascii;
        out.append(cp1250.substr(i, ascii - i));
        if (ascii == cp1250.size())
            break;
        out += Cp1250ToUtf8(cp1250.substr(ascii, 1));
        i = ascii + 1;
    }
}

// The number, a tab, then the record's line as the file holds it (its fields separated by ";").
void AppendRecordText(std::string& out, std::size_t number, std::string_view line)
{
    out += std::to_string(number);
    out += '\t';
    AppendAsUtf8(out, line);
    out += '\n';
}

void AppendRecordJson(std::string& out, std::size_t number, const CatalogRecord& record)
{
    nlohmann::ordered_json object;
    object["number"] = number;
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        object[kJsonKeys[i]] = Cp1250ToUtf8(record.fields[i]);
    out += object.dump();
    out += '\n';
}

// ---- The command.

struct ShowOptions {
    bool json = false;
    std::string catalog;
};

int RunShow(const ShowOptions& options, CliContext& ctx)
{
    CatalogTable table;
    const CatalogLoadResult result = LoadCatalog(options.catalog, table);
    if (result.status != CatalogLoadStatus::Loaded) {
        ctx.err << CatalogLoadFailureText(options.catalog, result);
        return kExitFailed;
    }
    // Written in blocks: a catalog of 100 000 records is a few tens of megabytes of text.
    constexpr std::size_t kBlock = 1 << 16;
    std::string buffer;
    buffer.reserve(kBlock + 4096);
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        if (options.json)
            AppendRecordJson(buffer, number, table.Record(number));
        else
            AppendRecordText(buffer, number, table.Line(number));
        if (buffer.size() >= kBlock) {
            ctx.out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    ctx.out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    ctx.out.flush();
    return ctx.out ? kExitOk : kExitFailed;
}

} // namespace

void AddCatalogShowCommand(CLI::App& catalog, CliContext& ctx)
{
    auto options = std::make_shared<ShowOptions>();
    CLI::App* show = catalog.add_subcommand(
        "show", "List the records of a catalog (.kvk) in file order: per record its number (from 1), a tab, "
                "and its 14 fields as the file holds them, separated by \";\", in UTF-8");
    show->add_flag("--json", options->json,
                   "One JSON object per record (JSON Lines): number, path, disk, size, quality, crc, "
                   "length, date, title, album, artist, genre, track, year, comment, as the file holds "
                   "them, in UTF-8");
    show->add_option("CATALOG", options->catalog, "The catalog file")->required();
    show->callback([options, &ctx] { ctx.exitCode = RunShow(*options, ctx); });
}

} // namespace korvan::cli
