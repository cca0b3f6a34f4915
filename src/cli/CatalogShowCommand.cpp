/*
 * Registers the "catalog show" subcommand, which writes every record of a catalog file to the
 * output, either as text or as one JSON object per record. AddCatalogShowCommand binds the parsed
 * arguments into a shared ShowOptions, and the subcommand's callback hands them to RunShow.
 * RunShow lets ScanCatalogRecords call it back once per record. It appends each rendered record to
 * a buffer and writes the buffer out whenever it reaches 64 KiB. The exit code is stored in
 * ctx.exitCode.
 */
#include "cli/Commands.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogScan.h"
#include "cli/CatalogOutput.h"
#include "cli/TerminalProgress.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace korvan::cli {

namespace {

// ---- The command.

struct ShowOptions {
    bool json = false;
    std::string catalog;
};

// One pass over the mapped file once it is known to be a catalog: each record is written from the
// file's own bytes, in blocks.
int RunShow(const ShowOptions& options, CliContext& ctx)
{
    // 1 << 16 is 65536 bytes. The extra 4096 reserved bytes leave room for the record that carries
    // the buffer past the block size, before it is flushed.
    constexpr std::size_t kBlock = 1 << 16;
    std::string buffer;
    buffer.reserve(kBlock + 4096);
    const CatalogLoadResult result = ScanCatalogRecords(
        options.catalog, [&](std::size_t number, std::string_view line, const CatalogFields& fields) {
            // The JSON form is built from the parsed fields. The text form copies the record's
            // line as the scan delivered it.
            if (options.json)
                AppendRecordJson(buffer, number, CatalogRecord{fields});
            else
                AppendRecordText(buffer, number, line);
            if (buffer.size() >= kBlock) {
                ctx.out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                buffer.clear();
            }
        });
    // Blocks already flushed while scanning stay written. Only the unflushed tail is dropped when
    // loading fails.
    if (result.status != CatalogLoadStatus::Loaded) {
        ReportLoadFailure(ctx, "catalog show", options.catalog, result);
        return kExitFailed;
    }
    ctx.out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    ctx.out.flush();
    // The stream's state shows whether any write or the flush failed, so a full disk or a closed
    // pipe gives kExitFailed.
    return ctx.out ? kExitOk : kExitFailed;
}

} // namespace

void AddCatalogShowCommand(CLI::App& catalog, CliContext& ctx)
{
    // The options live in a shared_ptr because the callback runs after this function has returned
    // and keeps its own copy of the pointer.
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
