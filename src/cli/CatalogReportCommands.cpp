// catalog find, catalog stats and catalog export: reading a loaded catalog without changing it.
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"

#include "catalog/CatalogExport.h"
#include "catalog/CatalogFind.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogScan.h"
#include "catalog/CatalogStatistics.h"
#include "cli/CatalogOutput.h"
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
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

// Writes the whole buffer and empties it, so the caller can keep appending to the same string. It
// does not flush the stream itself.
void Flush(std::string& buffer, std::ostream& out)
{
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
}

// ---- catalog find

struct FindOptions {
    std::string catalog;
    std::string keyword;
    bool caseSensitive = false;
    bool json = false;
    bool byDisk = false;
};

// A field as one cell of a tab-separated row: a tab or line end in a tag text must not break it.
void AppendCell(std::string& out, std::string_view cp1250)
{
    // Converted to UTF-8 first, then escaped: control characters are ASCII in both codes, so
    // escaping after conversion catches the same bytes.
    std::string text;
    AppendAsUtf8(text, cp1250);
    out += HasControls(text) ? EscapeControls(text) : text;
}

// One find row: number, file name, folder name and disk label, separated by tabs, each cell
// escaped so the row stays one line.
void AppendFoundRow(std::string& out, std::size_t number, const CatalogRecord& record)
{
    out += std::to_string(number);
    out += '\t';
    AppendCell(out, FileNameOfPath(record.Path()));
    out += '\t';
    AppendCell(out, FolderNameOfPath(record.Path()));
    out += '\t';
    AppendCell(out, record.DiskLabel());
    out += '\n';
}

// One row per disk: its label, the number of hits and their megabytes, most hits first.
void PrintHitsByDisk(const std::vector<DiskHits>& rows, bool json, std::ostream& out)
{
    // Rows are collected in one string and written once by Flush at the end.
    std::string buffer;
    for (const DiskHits& row : rows) {
        if (json) {
            JsonObjectWriter object(buffer);
            object.String("disk", Cp1250ToUtf8(row.label));
            object.Int("hits", static_cast<int64_t>(row.hits));
            object.Int("bytes", row.bytes);
            // megabytes goes in as raw JSON text, the number FormatMegabytes produced, beside the
            // exact byte count.
            object.Raw("megabytes", FormatMegabytes(row.bytes));
            object.End();
        } else {
            AppendCell(buffer, row.label);
            buffer += '\t';
            buffer += std::to_string(row.hits);
            buffer += '\t';
            buffer += FormatMegabytes(row.bytes);
            buffer += " MB";
        }
        // Both branches end here, so each disk is one line in either format.
        buffer += '\n';
    }
    Flush(buffer, out);
}

// One pass over the mapped file: the catalog is checked whole first, then the records are matched
// as they stand in it, without a table.
int RunFind(const FindOptions& options, CliContext& ctx)
{
    // The keyword is converted to Windows-1250 because the matcher compares it against the raw
    // bytes of each catalog line.
    const CatalogMatcher matcher(Utf8ToCp1250(options.keyword), options.caseSensitive);
    // Output is flushed whenever the buffer reaches 64 KiB, which bounds memory however many
    // records match.
    constexpr std::size_t kBlock = 1 << 16;
    std::string buffer;
    std::size_t found = 0;
    DiskHitTally byDisk;
    // Checked first: the scan maps the file, and a FIFO or device would be refused in other words.
    if (!CheckFileArgument(ctx, "catalog find", options.catalog))
        return kExitFailed;
    const CatalogLoadResult result =
        ScanCatalog(options.catalog, [&](std::size_t number, std::string_view line) {
            if (!matcher.MatchesLine(line))
                return;
            ++found;
            const CatalogRecord record{SplitCatalogLine(line)};
            // With --by-disk, hits are only tallied. Nothing is written during the scan, and the
            // rows come out after it.
            if (options.byDisk) {
                byDisk.Add(record.DiskLabel(), record.SizeBytes());
                return;
            }
            if (options.json)
                AppendRecordJson(buffer, number, record);
            else
                AppendFoundRow(buffer, number, record);
            if (buffer.size() >= kBlock)
                Flush(buffer, ctx.out);
        });
    // A catalog that fails to load or check is reported in the same words the other commands use,
    // with kExitFailed.
    if (result.status != CatalogLoadStatus::Loaded) {
        ReportLoadFailure(ctx, "catalog find", options.catalog, result);
        return kExitFailed;
    }
    if (options.byDisk)
        PrintHitsByDisk(byDisk.Rows(), options.json, ctx.out);
    // After by-disk rows this buffer is empty. Otherwise it holds the last, partly filled block.
    Flush(buffer, ctx.out);
    ctx.out.flush();
    // No match counts as failure in both modes, with a notice on stderr. Example: a keyword found
    // nowhere gives kExitFailed and empty stdout.
    if (found == 0) {
        Notice(ctx) << "catalog find: " << kNoRecordFoundWords << '\n';
        return kExitFailed;
    }
    return ctx.out ? kExitOk : kExitFailed;
}

// ---- catalog stats

struct StatsOptions {
    std::string catalog;
    bool json = false;
};

int RunStats(const StatsOptions& options, CliContext& ctx)
{
    CatalogTotals totals;
    std::size_t records = 0;
    // The argument is checked before ScanCatalogFields, as in find.
    if (!CheckFileArgument(ctx, "catalog stats", options.catalog))
        return kExitFailed;
    const CatalogLoadResult result = ScanCatalogFields(
        options.catalog,
        [&](std::size_t number, const CatalogFields& fields) {
            totals.Add(fields[static_cast<std::size_t>(CatalogField::DiskLabel)],
                       fields[static_cast<std::size_t>(CatalogField::SizeBytes)],
                       fields[static_cast<std::size_t>(CatalogField::Length)]);
            // records ends as the last record number seen, which with numbering from 1 is the
            // record count. An empty catalog leaves it 0.
            records = number;
        },
        static_cast<std::size_t>(CatalogField::Length) + 1);
    if (result.status != CatalogLoadStatus::Loaded) {
        ReportLoadFailure(ctx, "catalog stats", options.catalog, result);
        return kExitFailed;
    }
    // An unavailable modification time becomes an empty text rather than an error.
    const std::string changed = FileModifiedText(options.catalog).value_or(std::string());
    const std::size_t disks = totals.Disks();
    const int64_t bytes = totals.Bytes();
    const int64_t seconds = totals.Seconds();
    // JSON gives both the formatted totals and the raw bytes and seconds, so a reader need not
    // parse the texts.
    if (options.json) {
        nlohmann::ordered_json object;
        PutPath(object, "path", options.catalog);
        object["changed"] = changed;
        object["disks"] = disks;
        object["records"] = records;
        object["total_size"] = SizeTotalText(bytes);
        object["total_time"] = TimeTotalText(seconds);
        object["total_bytes"] = bytes;
        object["total_seconds"] = seconds;
        ctx.out << JsonLine(object) << '\n';
    } else {
        ctx.out << "Name: " << options.catalog << '\n'
                << "Changed: " << changed << '\n'
                << "Disks: " << disks << '\n'
                << "Records: " << records << '\n'
                << "Total size: " << SizeTotalText(bytes) << '\n'
                << "Total time: " << TimeTotalText(seconds) << '\n';
    }
    ctx.out.flush();
    return ctx.out ? kExitOk : kExitFailed;
}

// ---- catalog export

struct ExportOptions {
    std::string catalog;
    bool html = false;
    bool csv = false;
    std::vector<std::size_t> records;
    std::string output;
    bool force = false;
};

int RunExport(const ExportOptions& options, CliContext& ctx)
{
    CatalogTable table;
    if (!LoadCatalogOrSay(ctx, "catalog export", options.catalog, table))
        return kExitFailed;
    const ExportFormat format = options.csv ? ExportFormat::Csv : ExportFormat::Html;
    std::vector<std::size_t> numbers = options.records;
    // Each number must lie within 1 and the record count. Example: with 5 records, "--records 3,9"
    // refuses 9 with kExitUsage and writes nothing.
    for (const std::size_t number : numbers) {
        if (number < 1 || number > table.Count()) {
            Complain(ctx) << "catalog export: record " << number << ": no such record (the catalog holds "
                          << table.Count() << ")\n";
            return kExitUsage;
        }
    }
    // No --records means every record, 1 to Count, in catalog order. Given numbers pass on in the
    // order given.
    if (numbers.empty()) {
        numbers.reserve(table.Count());
        for (std::size_t number = 1; number <= table.Count(); ++number)
            numbers.push_back(number);
    }
    // Without --output, ExportFileName derives the name from the catalog and format, e.g. cd.kvk
    // gives cd.html or cd.csv.
    const fs::path output =
        options.output.empty() ? ExportFileName(options.catalog, format) : fs::path(options.output);
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link whose target is missing counts as an
    // existing file and needs --force.
    if (fs::exists(fs::symlink_status(output, ec)) && !options.force) {
        Complain(ctx) << "catalog export: " << EscapeControls(output.string())
                      << ": the file exists (--force replaces it)\n";
        return kExitFailed;
    }
    // A write error is reported as a refusal of the output file, naming its path and the system's
    // reason.
    ec = WriteCatalogExport(format, output, table, numbers);
    if (ec) {
        RefuseFile(ctx, "catalog export", output.string(), ec);
        return kExitFailed;
    }
    // Only the path written goes to stdout.
    ctx.out << output.string() << '\n';
    ctx.out.flush();
    return kExitOk;
}

} // namespace

void AddCatalogReportCommands(CLI::App& catalog, CliContext& ctx)
{
    auto find = std::make_shared<FindOptions>();
    CLI::App* findCommand = catalog.add_subcommand(
        "find",
        "List the records in which a keyword occurs: in any field but the date, the size and checksum "
        "as stored; letters a-z match A-Z unless --case-sensitive. Per record its number, file name, "
        "folder and disk, separated by tabs. Exit 1 when nothing matches");
    findCommand->add_option("CATALOG", find->catalog, "The catalog file")->required();
    findCommand->add_option("KEYWORD", find->keyword, "The text to look for")->required();
    findCommand->add_flag("--case-sensitive", find->caseSensitive, "Compare letters exactly");
    findCommand->add_flag("--json", find->json,
                          "One JSON object per record, as catalog show --json prints it (with --by-disk: "
                          "per disk, disk, hits, bytes, megabytes)");
    findCommand->add_flag("--by-disk", find->byDisk,
                          "Which disks to fetch: one row per disk label with the number of hits and their "
                          "megabytes, most hits first, separated by tabs");
    // find's callback stores RunFind's result as the exit code after parsing.
    findCommand->callback([find, &ctx] { ctx.exitCode = RunFind(*find, ctx); });

    auto stats = std::make_shared<StatsOptions>();
    CLI::App* statsCommand = catalog.add_subcommand(
        "stats", "The catalog's name, modification time, number of disks and records, total size and total "
                 "playing time");
    statsCommand->add_option("CATALOG", stats->catalog, "The catalog file")->required();
    statsCommand->add_flag("--json", stats->json,
                           "One JSON object: path, changed, disks, records, total_size, total_time, "
                           "total_bytes, total_seconds");
    // Same pattern for stats: parse, then RunStats sets ctx.exitCode.
    statsCommand->callback([stats, &ctx] { ctx.exitCode = RunStats(*stats, ctx); });

    auto exportOptions = std::make_shared<ExportOptions>();
    CLI::App* exportCommand = catalog.add_subcommand(
        "export", "Write records as an HTML page or comma-separated text (Windows-1250, CR LF), by default "
                  "beside the catalog under its name (cd.kvk -> cd.html / cd.csv); prints the file written");
    exportCommand->add_option("CATALOG", exportOptions->catalog, "The catalog file")->required();
    CLI::Option* html = exportCommand->add_flag("--html", exportOptions->html, "An HTML table");
    CLI::Option* csv = exportCommand->add_flag("--csv", exportOptions->csv, "Comma-separated text");
    // CLI11 refuses --html with --csv at parse time. The callback handles the case where neither
    // is given.
    html->excludes(csv);
    exportCommand
        ->add_option("--records", exportOptions->records,
                     "Only these record numbers (from 1), in this order, e.g. 3,1,7; default all")
        ->delimiter(',');
    exportCommand->add_option("--output", exportOptions->output, "The file to write instead");
    exportCommand->add_flag("--force", exportOptions->force, "Replace an existing file");
    exportCommand->callback([exportOptions, &ctx] {
        // Throwing RequiredError from the callback makes CLI11 report a missing required option,
        // the same way a missing positional is reported.
        if (!exportOptions->html && !exportOptions->csv)
            throw CLI::RequiredError("--html or --csv");
        ctx.exitCode = RunExport(*exportOptions, ctx);
    });
}

} // namespace korvan::cli
