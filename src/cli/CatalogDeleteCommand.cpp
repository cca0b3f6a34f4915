/*
 * Implements "catalog delete". RunDelete first checks that exactly one of --records and --disk was
 * given and parses the numbers, all before touching the catalog. It then loads the table and
 * either checks the numbers against its count or gathers every record of the disk label.
 * DeleteCatalogRecords does the rewrite with an optional journal. Each outcome status becomes a
 * message on stderr and an exit code, and success prints the removed and remaining counts as text
 * or JSON.
 */
#include "cli/Commands.h"

#include "catalog/CatalogDelete.h"
#include "catalog/CatalogLine.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogSelection.h"
#include "cli/CatalogOutput.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"
#include "shell/Cp1250.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// The option pointers are kept so RunDelete can ask CLI11 whether each option appeared at all,
// which the filled value alone cannot tell.
struct DeleteOptions {
    std::string catalog;
    std::vector<std::string> records;
    std::string disk;
    bool json = false;
    bool noJournal = false;
    CLI::Option* recordsOption = nullptr;
    CLI::Option* diskOption = nullptr;
};

// Digits only: "-1", "+2" and "3x" are not record numbers.
std::optional<std::size_t> ParseRecordNumber(const std::string& text)
{
    // The digit check rejects signs, spaces and suffixes that from_chars would stop at or accept.
    // Examples: "007" gives 7, "" and "3x" give nullopt.
    std::size_t value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // A digits-only string too long for size_t fails here with result_out_of_range and is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Every usage error is one "catalog delete: ..." line and kExitUsage, so the caller can return it
// directly.
int Usage(CliContext& ctx, const std::string& why)
{
    Complain(ctx) << "catalog delete: " << why << '\n';
    return kExitUsage;
}

int RunDelete(const DeleteOptions& options, CliContext& ctx)
{
    const bool byRecords = options.recordsOption->count() > 0;
    const bool byDisk = options.diskOption->count() > 0;
    // Neither option given is caught here. Both together also land here, although the excludes set
    // at registration already refuses that during parsing.
    if (byRecords == byDisk)
        return Usage(ctx, "give either --records or --disk");
    std::vector<std::size_t> numbers;
    // Numbers are parsed before the catalog is loaded, so a malformed one exits with kExitUsage
    // without reading the file.
    for (const std::string& text : options.records) {
        const std::optional<std::size_t> number = ParseRecordNumber(text);
        if (!number)
            return Usage(ctx, "not a record number: " + text);
        numbers.push_back(*number);
    }

    CatalogTable table;
    if (!LoadCatalogOrSay(ctx, "catalog delete", options.catalog, table))
        return kExitFailed;
    // A number outside the loaded table is a usage error that names it and the record count, and
    // nothing is deleted.
    if (byRecords) {
        if (const std::optional<std::size_t> unknown = FirstUnknownRecord(numbers, table.Count()))
            return Usage(ctx, "no record " + std::to_string(*unknown) + " in " + options.catalog +
                                  " (it holds " + std::to_string(table.Count()) + " records)");
    } else {
        // The label as adding a disk stores it, so the text given to "catalog add --label" finds it.
        numbers = RecordsOfDisk(table, CatalogFieldText(Utf8ToCp1250(options.disk)));
        // A label that matches nothing is a failure rather than a usage error.
        if (numbers.empty()) {
            Complain(ctx) << options.catalog << ": no record has the disk label " << options.disk
                          << "; nothing was deleted\n";
            return kExitFailed;
        }
    }

    // The journal is on unless --no-journal was given. Its header marks the command line as the
    // source of the deletion.
    CatalogDeleteJournal journal;
    journal.options.enabled = !options.noJournal;
    journal.header.source = "cli";
    journal.header.action = ctx.commandLine;
    // The numbers refer to the table just loaded, and table.LoadedFrom goes along with them. The
    // Changed outcome is then reported as the catalog having changed since this read.
    const CatalogDeleteResult result =
        DeleteCatalogRecords(options.catalog, numbers, table.LoadedFrom, journal);
    switch (result.status) {
    case CatalogDeleteStatus::Deleted:
        break;
    // The load succeeded and the numbers were checked against it, so a catalog that now reads as
    // not a catalog, or lacks a record, is treated as a file changed in between.
    case CatalogDeleteStatus::Changed:
    case CatalogDeleteStatus::NotCatalog:
    case CatalogDeleteStatus::UnknownRecord:
        Complain(ctx) << options.catalog
                      << ": the catalog changed while it was being read; nothing was deleted\n";
        return kExitFailed;
    // The rewrite failed, and the message states the catalog is left as it was.
    case CatalogDeleteStatus::Failed:
        Complain(ctx) << options.catalog << ": cannot delete: " << result.error.message()
                      << "; the catalog is unchanged\n";
        return kExitFailed;
    // The journal path is escaped, so control characters in it cannot break the message line.
    case CatalogDeleteStatus::JournalFailed:
        Complain(ctx) << "catalog delete: journal: " << EscapeControls(result.journalPath.string()) << ": "
                      << result.error.message() << '\n';
        return kExitFailed;
    }
    // Reached only on Deleted. Both forms give the count removed and the count left.
    if (options.json) {
        ctx.out << JsonLine(
                       nlohmann::ordered_json{{"removed", result.removed}, {"remaining", result.remaining}})
                << '\n';
    } else {
        ctx.out << "removed: " << result.removed << ", remaining: " << result.remaining << '\n';
    }
    return kExitOk;
}

} // namespace

void AddCatalogDeleteCommand(CLI::App& catalog, CliContext& ctx)
{
    auto options = std::make_shared<DeleteOptions>();
    CLI::App* del = catalog.add_subcommand(
        "delete",
        "Delete records from a catalog: those with the given numbers (as \"catalog show\" numbers them), or\n"
        "every record of a disk. The catalog is locked, rewritten to a temporary file beside it and renamed\n"
        "over the old file in one step, so it is never left half-written; a run that finds the catalog\n"
        "changed by another since it read it deletes nothing. Bytes after an end-of-file mark (0x1A) are\n"
        "kept. A catalog with more hard links: CATALOG gets the new text, the other names keep the old.\n"
        "Exit status: 0 deleted, 1 the catalog could not be read or rewritten (it is unchanged) or no "
        "record\n"
        "has the disk label, 2 usage error (also a record number the catalog does not hold; nothing is\n"
        "changed then)");
    del->add_option("CATALOG", options->catalog, "The catalog file (.kvk)")->required();
    // The comma delimiter splits "--records 1,5,7" into three strings, and each is checked by
    // ParseRecordNumber.
    options->recordsOption =
        del->add_option("--records", options->records, "Record numbers, separated by commas (1,5,7)")
            ->delimiter(',');
    // excludes makes CLI11 refuse --disk together with --records at parse time.
    options->diskOption =
        del->add_option("--disk", options->disk, "Delete every record of the disk with this label")
            ->excludes(options->recordsOption);
    del->add_flag("--json", options->json, "The outcome as one JSON object: removed, remaining");
    del->add_flag("--no-journal", options->noJournal,
                  "Do not record the removed lines in the journal (the deletion cannot be undone)");
    // The callback passes the shared options to RunDelete after parsing and stores its result as
    // the exit code.
    del->callback([options, &ctx] { ctx.exitCode = RunDelete(*options, ctx); });
}

} // namespace korvan::cli
