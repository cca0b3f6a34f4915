/*
 * Registers the "catalog compare" and "catalog dupes" subcommands. CLI11 fills an options struct
 * held by a shared_ptr, and the callback passes it to a Run function that sets ctx.exitCode.
 * RunCompare checks the folder, loads the catalog and builds a CRC index. It then walks the
 * folder, and its handler lambdas print each match and note any unreadable file or folder. Those
 * notes decide the exit code. RunDupes prints the groups from FindCrossDiskDuplicates, either as
 * JSON Lines or as a header line followed by one line per record.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"

#include "catalog/CatalogCompare.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "cli/CatalogOutput.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"
#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

// ---- compare ----

struct CompareOptions {
    std::string catalog;
    std::string folder;
    bool noSubdirs = false;
    bool json = false;
    bool null = false;
};

int RunCompare(const CompareOptions& options, CliContext& ctx)
{
    std::error_code ec;
    // A relative DIR is made absolute against the current directory, then normalised. An error
    // from absolute is left in ec.
    const fs::path folder = fs::absolute(options.folder, ec).lexically_normal();
    // The folder is checked before the catalog is loaded, so a missing folder or a plain file
    // given as DIR is refused without reading the catalog.
    if (ec || !fs::is_directory(folder, ec)) {
        RefuseFolder(ctx, "catalog compare", options.folder);
        return kExitFailed;
    }
    CatalogTable table;
    if (!LoadCatalogOrSay(ctx, "catalog compare", options.catalog, table))
        return kExitFailed;
    // The index is built once from the loaded table and looked up for every file the walk finds.
    const CatalogCrcIndex index(table);

    // Both are captured by reference in the handlers and written while CompareFolderWithCatalog
    // runs. They are read only after it returns.
    std::size_t matches = 0;
    bool unreadable = false;
    CatalogCompareHandlers handlers;
    // records holds the numbers of every catalog record with this CRC. A JSON row carries the
    // path, the CRC as 8 hex digits and those numbers; plain output carries the path alone.
    handlers.onMatch = [&](const FoundFile& file, uint32_t crc, const std::vector<std::size_t>& records) {
        ++matches;
        if (options.json) {
            nlohmann::ordered_json row;
            PutPath(row, "path", file.Path());
            row["crc"] = CrcHex8(crc);
            row["records"] = records;
            ctx.out << JsonLine(row) << '\n';
        } else {
            WritePathLine(ctx.out, file.Path(), options.null);
        }
    };
    // Setting unreadable both suppresses the "no match" notice and makes the exit code
    // kExitUnreadable.
    handlers.onUnreadable = [&](const FoundFile& file, std::error_code error) {
        unreadable = true;
        RefuseFile(ctx, "catalog compare", file.Path(), error);
    };
    handlers.onUnreadableFolder = [&](const std::string& unreadableFolder, std::error_code error) {
        unreadable = true;
        ReportUnreadableFolder(ctx, "catalog compare", unreadableFolder, error);
    };
    // Subfolders are walked unless --no-subdirs was given.
    CompareFolderWithCatalog(index, folder.string(), !options.noSubdirs, handlers);
    // Flushed so the matches already written reach stdout before any notice goes to stderr.
    ctx.out.flush();
    // "No file is in the catalog" would be a claim about files that were never read.
    if (matches == 0 && !unreadable)
        Notice(ctx) << "catalog compare: " << kNoCatalogMatchWords << '\n';
    // An unreadable file outranks matches: 2 matches plus 1 unreadable file still give
    // kExitUnreadable.
    if (unreadable)
        return kExitUnreadable;
    // With everything read, no match means kExitFailed.
    return matches > 0 ? kExitOk : kExitFailed;
}

// ---- dupes ----

struct DupesOptions {
    std::string catalog;
    bool json = false;
};

int RunDupes(const DupesOptions& options, CliContext& ctx)
{
    CatalogTable table;
    if (!LoadCatalogOrSay(ctx, "catalog dupes", options.catalog, table))
        return kExitFailed;
    // Each group holds one CRC and the numbers of the records that share it.
    for (const CatalogCrcGroup& group : FindCrossDiskDuplicates(table)) {
        if (options.json) {
            nlohmann::ordered_json row;
            row["crc"] = CrcHex8(group.crc);
            // Set to an empty array first, so "records" is an array even before any element is
            // pushed.
            row["records"] = nlohmann::ordered_json::array();
            for (const std::size_t number : group.records) {
                row["records"].push_back(nlohmann::ordered_json{
                    {"number", number},
                    {"disk", Cp1250ToUtf8(table.Field(number, CatalogField::DiskLabel))},
                    {"path", Cp1250ToUtf8(table.Field(number, CatalogField::Path))}});
            }
            ctx.out << JsonLine(row) << '\n';
            continue;
        }
        // Labels are counted as the raw bytes stored in the table, so the views stay valid while
        // table lives. Example: records on A, A and B give "3 records on 2 disks".
        std::set<std::string_view> disks;
        for (const std::size_t number : group.records)
            disks.insert(table.Field(number, CatalogField::DiskLabel));
        ctx.out << "CRC " << CrcHex8(group.crc) << ": " << group.records.size() << " records on "
                << disks.size() << " disks\n";
        for (const std::size_t number : group.records) {
            ctx.out << "  " << number << '\t' << Cp1250ToUtf8(table.Field(number, CatalogField::DiskLabel))
                    << '\t' << Cp1250ToUtf8(table.Field(number, CatalogField::Path)) << '\n';
        }
    }
    ctx.out.flush();
    // A failed write leaves the stream bad, and that turns an otherwise complete listing into
    // kExitFailed.
    return ctx.out ? kExitOk : kExitFailed;
}

} // namespace

// Each options struct sits behind a shared_ptr because CLI11 writes into it during parsing and the
// callback reads it afterwards, long after this function returns. ctx is captured by reference and
// must outlive parsing.
void AddCatalogCompareCommands(CLI::App& catalog, CliContext& ctx)
{
    auto compareOptions = std::make_shared<CompareOptions>();
    CLI::App* compare = catalog.add_subcommand(
        "compare",
        "List the MP3 files of a folder that are already in the catalog, told by their CRC-32 alone (names,\n"
        "sizes and tags play no part; records stored without a checksum never match): one path per line.\n"
        "Files and folders that cannot be read are named on stderr and passed over.\n"
        "Exit status: 0 some file is in the catalog, 1 none is (the message says so on stderr) or the\n"
        "catalog could not be loaded, 3 some file or folder could not be read");
    // Both positionals are required, so CLI11 rejects a run that lacks either before RunCompare is
    // reached.
    compare->add_option("CATALOG", compareOptions->catalog, "The catalog file (.kvk)")->required();
    compare->add_option("DIR", compareOptions->folder, "The folder to compare")->required();
    compare->add_flag("--no-subdirs", compareOptions->noSubdirs,
                      "Only the folder itself, not its subfolders");
    compare->add_flag("-0,--null", compareOptions->null,
                      "End each path with a NUL character instead of a line feed (for xargs -0)");
    compare->add_flag("--json", compareOptions->json,
                      "One JSON object per file found (JSON Lines): path, crc (8 hex digits), records (the "
                      "numbers of the records holding that checksum)");
    // The callback runs after parsing succeeds, and its result becomes the process exit code
    // through ctx.exitCode.
    compare->callback([compareOptions, &ctx] { ctx.exitCode = RunCompare(*compareOptions, ctx); });

    auto dupesOptions = std::make_shared<DupesOptions>();
    CLI::App* dupes = catalog.add_subcommand(
        "dupes",
        "List the groups of records that share a CRC-32 and lie on more than one disk (the same file kept "
        "on\n"
        "several disks): per group a line \"CRC XXXXXXXX: N records on M disks\", then one line per record\n"
        "with its number, a tab, its disk label, a tab and its path. Records without a checksum are left "
        "out.\n"
        "Exit status: 0 listed (no group is no error), 1 the catalog could not be loaded");
    dupes->add_option("CATALOG", dupesOptions->catalog, "The catalog file (.kvk)")->required();
    dupes->add_flag("--json", dupesOptions->json,
                    "One JSON object per group (JSON Lines): crc, records [{number, disk, path}]");
    // Same pattern as compare: the shared options go to RunDupes after parsing.
    dupes->callback([dupesOptions, &ctx] { ctx.exitCode = RunDupes(*dupesOptions, ctx); });
}

} // namespace korvan::cli
