// catalog update, catalog verify and catalog merge: keeping a catalog true to its disks.
#include "cli/Commands.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogMerge.h"
#include "catalog/CatalogUpdate.h"
#include "catalog/CatalogVerify.h"
#include "cli/CatalogOutput.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"
#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// A catalog text (Windows-1250) for a terminal line.
std::string Shown(std::string_view cp1250)
{
    return EscapeControls(Cp1250ToUtf8(cp1250));
}

// ---- catalog update

struct UpdateOptions {
    std::string catalog;
    std::string label;
    std::string folder;
    bool dryRun = false;
    bool json = false;
    bool force = false;
    bool all = false;
    bool noJournal = false;
};

// Fixes the order in which the seven class counts appear, both in the JSON "counts" object and in
// the text summary line.
constexpr CatalogUpdateClass kReportOrder[] = {
    CatalogUpdateClass::Kept,       CatalogUpdateClass::Removed,   CatalogUpdateClass::Added,
    CatalogUpdateClass::Moved,      CatalogUpdateClass::TagEdited, CatalogUpdateClass::ContentChanged,
    CatalogUpdateClass::CannotTell,
};

// Rows go out in blocks, each written from the catalog's and the disk's own bytes: a report of a
// whole large disk is printed about as fast as "catalog show" prints its records.
constexpr std::size_t kOutputBlock = std::size_t{1} << 16;

// Writes the buffer only once it holds at least 64 KiB, unless always is set. Callers pass always
// at the end so that the last, smaller tail also gets written.
void FlushBlock(std::string& buffer, std::ostream& out, bool always = false)
{
    if (always || buffer.size() >= kOutputBlock) {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }
}

// With --all every row is listed. Otherwise only the rows whose Changes() holds are listed.
bool Listed(const CatalogUpdateRowView& row, bool all)
{
    return all || row.Changes();
}

// One JSON object, as JsonLine would write it, written a row at a time without building a tree.
void PrintUpdateJson(const CatalogUpdateReportView& report, bool applied, bool all, std::ostream& out)
{
    std::string buffer;
    buffer.reserve(kOutputBlock + 4096);
    // The counts object is built in its own string. A comma goes before every entry except the
    // first, because the string holds only "{" until the first entry is added.
    std::string counts = "{";
    for (const CatalogUpdateClass kind : kReportOrder) {
        if (counts.size() > 1)
            counts += ',';
        AppendJsonString(counts, CatalogUpdateClassName(kind));
        counts += ':' + std::to_string(report.Count(kind));
    }
    counts += '}';
    // Field order matches the --json help text: label, records, found, counts, most_removed,
    // applied, rows.
    buffer += "{\"label\":";
    AppendCp1250JsonString(buffer, report.label);
    buffer += ",\"records\":" + std::to_string(report.labelRecords);
    buffer += ",\"found\":" + std::to_string(report.found);
    buffer += ",\"counts\":" + counts;
    buffer += ",\"most_removed\":";
    buffer += report.MostRemoved() ? "true" : "false";
    buffer += ",\"applied\":";
    buffer += applied ? "true" : "false";
    buffer += ",\"rows\":[";
    // first tracks whether a comma is needed. Rows skipped by Listed do not count, so the array
    // never starts with a comma.
    bool first = true;
    for (const CatalogUpdateRowView& row : report.rows) {
        if (!Listed(row, all))
            continue;
        if (!first)
            buffer += ',';
        first = false;
        buffer += "{\"class\":";
        AppendJsonString(buffer, CatalogUpdateClassName(row.kind));
        buffer += ",\"record\":";
        // A record number of 0 is written as JSON null instead of 0.
        buffer += row.record == 0 ? std::string("null") : std::to_string(row.record);
        buffer += ",\"old_path\":";
        // An empty path is written as null, so a row that lacks one side has null there instead of
        // "".
        if (row.oldPath.empty())
            buffer += "null";
        else
            AppendCp1250JsonString(buffer, row.oldPath);
        buffer += ",\"new_path\":";
        if (row.newPath.empty())
            buffer += "null";
        else
            AppendCp1250JsonString(buffer, row.newPath);
        buffer += ",\"detail\":";
        AppendJsonString(buffer, CatalogUpdateDetail(row, false));
        buffer += '}';
        // The buffer is checked after each row, so memory stays near one block however many rows
        // the disk has.
        FlushBlock(buffer, out);
    }
    // The forced flush writes the closing brackets and any remaining rows even when they total far
    // less than one block.
    buffer += "]}\n";
    FlushBlock(buffer, out, true);
}

// A catalog text (Windows-1250) as one tab-separated cell of a terminal row.
void AppendCell(std::string& out, std::string_view cp1250)
{
    // The text is converted straight into the output buffer. Only when the appended part holds
    // control characters is that part cut off and replaced by its escaped form, so the common case
    // needs no extra copy.
    const std::size_t start = out.size();
    AppendAsUtf8(out, cp1250);
    if (HasControls(std::string_view(out).substr(start))) {
        const std::string escaped = EscapeControls(out.substr(start));
        out.resize(start);
        out += escaped;
    }
}

void PrintUpdateText(const CatalogUpdateReportView& report, bool applied, bool all, std::ostream& out)
{
    std::string buffer;
    buffer.reserve(kOutputBlock + 4096);
    for (const CatalogUpdateRowView& row : report.rows) {
        if (!Listed(row, all))
            continue;
        buffer += CatalogUpdateClassName(row.kind);
        buffer += '\t';
        AppendCell(buffer, row.oldPath);
        buffer += '\t';
        AppendCell(buffer, row.newPath);
        buffer += '\t';
        // The fourth column stays empty unless the row has a reason or a size change. Every row
        // therefore still ends with a tab before the newline.
        if (row.reason != CatalogUpdateReason::None || row.oldSize != row.newSize)
            buffer += CatalogUpdateDetail(row, false);
        buffer += '\n';
        FlushBlock(buffer, out);
    }
    bool first = true;
    for (const CatalogUpdateClass kind : kReportOrder) {
        buffer += first ? "" : ", ";
        buffer += CatalogUpdateClassName(kind);
        buffer += ": " + std::to_string(report.Count(kind));
        first = false;
    }
    // Three endings are possible. Applied gives "; the catalog is updated". Changes that were not
    // written (a dry run or a refusal) give "; nothing written". No changes at all gives a bare
    // newline, e.g. "…, cannot tell: 0\n".
    buffer += applied ? "; the catalog is updated\n" : report.HasChanges() ? "; nothing written\n" : "\n";
    FlushBlock(buffer, out, true);
}

// Scans the disk against the catalog, decides whether to write, applies the update through the
// journal and then prints the report. Every failure before the report returns kExitFailed, and the
// catalog is left unchanged.
int RunUpdate(const UpdateOptions& options, CliContext& ctx)
{
    CatalogUpdateOptions scanOptions;
    // The label is compared with the records in their own code page, so the UTF-8 argument is
    // converted to Windows-1250 first.
    scanOptions.label = Utf8ToCp1250(options.label);
    scanOptions.folder = options.folder;
    CatalogUpdateScan scan;
    CatalogUpdateReportView report;
    {
        TerminalProgress progress(ctx);
        if (ctx.errIsTerminal)
            scanOptions.progress = [&progress](std::size_t done, std::size_t total) {
                progress.Show(CatalogAddProgress(done, total));
            };
        scan = ScanForCatalogUpdate(options.catalog, scanOptions, report);
    }
    if (scan.status != CatalogUpdateStatus::Ready) {
        Complain(ctx) << "catalog update: " << EscapeControls(options.catalog) << ": "
                      << EscapeControls(CatalogUpdateScanMessage(scan, false)) << "; nothing was written\n";
        return kExitFailed;
    }
    // Even one unreadable folder stops the update.
    if (scan.unreadableFolders > 0) {
        // Their files would read as removed: no update from a partial walk.
        Complain(ctx) << "catalog update: " << scan.unreadableFolders
                      << (scan.unreadableFolders == 1 ? " folder" : " folders")
                      << " of the disk could not be read; nothing was written\n";
        return kExitFailed;
    }
    bool applied = false;
    int code = kExitOk;
    // Writing happens only outside a dry run and only when the report has changes. A refusal for
    // MostRemoved without --force sets code to kExitFailed but falls through, so the report is
    // still printed.
    if (!options.dryRun && report.HasChanges()) {
        if (report.MostRemoved() && !options.force) {
            Complain(ctx) << "catalog update: " << EscapeControls(CatalogUpdateMostRemovedText(report, false))
                          << " --force updates it anyway; nothing was written\n";
            code = kExitFailed;
        } else {
            // --no-journal turns the journal off. The header records the source and the full
            // command line.
            CatalogDeleteJournal journal;
            journal.options.enabled = !options.noJournal;
            journal.header.source = "cli";
            journal.header.action = ctx.commandLine;
            const CatalogDeleteResult result = ApplyCatalogUpdate(OwnedCatalogUpdateReport(report), journal);
            switch (result.status) {
            case CatalogDeleteStatus::Deleted:
                applied = true;
                break;
            // These three statuses all mean the catalog no longer matches what was scanned, and
            // all get the same message. Each of the three failure branches returns before printing
            // the report.
            case CatalogDeleteStatus::Changed:
            case CatalogDeleteStatus::NotCatalog:
            case CatalogDeleteStatus::UnknownRecord:
                Complain(ctx) << EscapeControls(options.catalog)
                              << ": the catalog changed while the disk was being read; nothing was written\n";
                return kExitFailed;
            case CatalogDeleteStatus::Failed:
                Complain(ctx) << EscapeControls(options.catalog)
                              << ": cannot update: " << result.error.message()
                              << "; the catalog is unchanged\n";
                return kExitFailed;
            case CatalogDeleteStatus::JournalFailed:
                Complain(ctx) << "catalog update: journal: " << EscapeControls(result.journalPath.string())
                              << ": " << result.error.message() << '\n';
                return kExitFailed;
            }
        }
    } else if (options.dryRun && report.MostRemoved()) {
        Notice(ctx) << "catalog update: " << EscapeControls(CatalogUpdateMostRemovedText(report, false))
                    << '\n';
    }
    if (options.json)
        PrintUpdateJson(report, applied, options.all, ctx.out);
    else
        PrintUpdateText(report, applied, options.all, ctx.out);
    // code is kExitFailed only after a MostRemoved refusal. Every other path that reaches here
    // returns kExitOk.
    return code;
}

// ---- catalog verify

struct VerifyOptions {
    std::string catalog;
    std::string label;
    std::string folder;
    bool json = false;
};

// A missing checksum becomes an empty string. The text output then reads e.g. "recorded , found"
// followed by the found value.
std::string CrcText(const std::optional<uint32_t>& crc)
{
    return crc ? CrcHex8(*crc) : std::string();
}

// Re-reads the disk's files through VerifyCatalogDisk and prints one row per problem, then the
// totals. It never writes to the catalog.
int RunVerify(const VerifyOptions& options, CliContext& ctx)
{
    CatalogVerifyOptions verifyOptions;
    verifyOptions.label = Utf8ToCp1250(options.label);
    verifyOptions.folder = options.folder;
    CatalogVerifyResult result;
    {
        TerminalProgress progress(ctx);
        if (ctx.errIsTerminal)
            verifyOptions.progress = [&progress](std::size_t done, std::size_t total) {
                progress.Show(CatalogAddProgress(done, total));
            };
        result = VerifyCatalogDisk(options.catalog, verifyOptions);
    }
    if (result.status != CatalogVerifyStatus::Verified) {
        Complain(ctx) << "catalog verify: " << EscapeControls(options.catalog) << ": "
                      << EscapeControls(CatalogVerifyMessage(result, false)) << '\n';
        return kExitFailed;
    }
    // Counts rows per problem, indexed by the problem's enum value. This relies on every
    // CatalogVerifyProblem value converting to 0 through 3.
    std::size_t byProblem[4] = {};
    for (const CatalogVerifyRow& row : result.rows)
        ++byProblem[static_cast<int>(row.problem)];
    // Unlike the update report, this one is built as a tree and printed as one JSON line.
    if (options.json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const CatalogVerifyRow& row : result.rows) {
            nlohmann::ordered_json item;
            item["problem"] = CatalogVerifyProblemName(row.problem);
            item["record"] = row.record;
            item["record_path"] = Cp1250ToUtf8(row.recordPath);
            // A row without a file path gets null. Otherwise PutPath writes the path.
            if (row.file.empty())
                item["file"] = nullptr;
            else
                PutPath(item, "file", row.file);
            item["recorded_crc"] =
                row.recordedCrc ? nlohmann::ordered_json(CrcText(row.recordedCrc)) : nullptr;
            item["found_crc"] = row.foundCrc ? nlohmann::ordered_json(CrcText(row.foundCrc)) : nullptr;
            item["error"] = row.error ? nlohmann::ordered_json(row.error.message()) : nullptr;
            rows.push_back(std::move(item));
        }
        ctx.out << JsonLine(nlohmann::ordered_json{{"label", Cp1250ToUtf8(result.label)},
                                                   {"records", result.records},
                                                   {"good", result.good},
                                                   {"rows", rows}})
                << '\n';
    } else {
        for (const CatalogVerifyRow& row : result.rows) {
            ctx.out << CatalogVerifyProblemName(row.problem) << '\t'
                    << (row.file.empty() ? Shown(row.recordPath) : EscapeControls(row.file));
            // Checksum rows show both CRCs. Other rows show the error message only when an error
            // was set.
            if (row.problem == CatalogVerifyProblem::ChecksumDiffers)
                ctx.out << "\trecorded " << CrcText(row.recordedCrc) << ", found " << CrcText(row.foundCrc);
            else if (row.error)
                ctx.out << '\t' << row.error.message();
            ctx.out << '\n';
        }
        ctx.out << "records: " << result.records << ", good: " << result.good;
        // The summary always names all four problems in this order, even those with a count of
        // zero.
        for (const CatalogVerifyProblem problem :
             {CatalogVerifyProblem::Missing, CatalogVerifyProblem::Unreadable,
              CatalogVerifyProblem::ChecksumDiffers, CatalogVerifyProblem::NoChecksum})
            ctx.out << ", " << CatalogVerifyProblemName(problem) << ": "
                    << byProblem[static_cast<int>(problem)];
        ctx.out << '\n';
    }
    // The exit status comes from AnyDiffer, not from the number of rows.
    return result.AnyDiffer() ? kExitFailed : kExitOk;
}

// ---- catalog merge

struct MergeOptions {
    std::string a;
    std::string b;
    std::string output;
    // The raw OLD=NEW texts, one per --rename-label, are parsed only when the command runs.
    std::vector<std::string> renames;
    bool json = false;
};

// All renames are parsed before either catalog is opened. One malformed rename ends the run with
// kExitUsage and nothing read or written.
int RunMerge(const MergeOptions& options, CliContext& ctx)
{
    std::vector<CatalogLabelRename> renames;
    for (const std::string& text : options.renames) {
        CatalogLabelRename rename;
        if (!ParseLabelRename(text, rename)) {
            Complain(ctx) << "catalog merge: --rename-label wants OLD=NEW, not " << EscapeControls(text)
                          << '\n';
            return kExitUsage;
        }
        renames.push_back(std::move(rename));
    }
    // which names the file that the failing status concerns; the messages below lead with it.
    const CatalogMergeResult result = MergeCatalogs(options.a, options.b, options.output, renames);
    const std::string which = EscapeControls(result.which.string());
    switch (result.status) {
    case CatalogMergeStatus::Merged:
        break;
    case CatalogMergeStatus::Missing:
        // Missing has no error code of its own, so the message comes from the standard
        // no-such-file error.
        Complain(ctx) << "catalog merge: " << which << ": "
                      << std::make_error_code(std::errc::no_such_file_or_directory).message() << '\n';
        return kExitFailed;
    case CatalogMergeStatus::Unreadable:
        Complain(ctx) << "catalog merge: " << which << ": " << result.error.message() << '\n';
        return kExitFailed;
    case CatalogMergeStatus::NotCatalog:
        Complain(ctx) << "catalog merge: " << which << ": not a catalog file\n";
        return kExitFailed;
    case CatalogMergeStatus::SameFile:
        Complain(ctx) << "catalog merge: " << which
                      << " is one of the catalogs merged; write the merge elsewhere\n";
        return kExitFailed;
    case CatalogMergeStatus::LabelConflict:
        // Shown converts the label from Windows-1250 for the terminal. The label appears twice,
        // the second time as a ready-made --rename-label argument.
        Complain(ctx)
            << "catalog merge: the disk label \"" << Shown(result.label)
            << "\" is in both catalogs with different records (labels differing in case would be different "
               "disks); --rename-label "
            << Shown(result.label) << "=NEW renames it in the second; nothing was written\n";
        return kExitFailed;
    case CatalogMergeStatus::UnknownRename:
        Complain(ctx) << "catalog merge: no record of " << EscapeControls(options.b)
                      << " has the disk label \"" << Shown(result.label) << "\"; nothing was written\n";
        return kExitFailed;
    case CatalogMergeStatus::WriteFailed:
        Complain(ctx) << "catalog merge: " << which << ": cannot write: " << result.error.message() << '\n';
        return kExitFailed;
    }
    // The counts are printed only after a successful merge.
    if (options.json)
        ctx.out << JsonLine(nlohmann::ordered_json{
                       {"from_a", result.fromA}, {"from_b", result.fromB}, {"dropped", result.dropped}})
                << '\n';
    else
        ctx.out << "records from the first: " << result.fromA << ", from the second: " << result.fromB
                << ", identical lines dropped: " << result.dropped << '\n';
    return kExitOk;
}

} // namespace

// Registers update, verify and merge under "catalog". Each has its own shared options struct,
// which its callback captures and passes to the matching Run function.
void AddCatalogUpdateCommands(CLI::App& catalog, CliContext& ctx)
{
    auto update = std::make_shared<UpdateOptions>();
    CLI::App* updateCommand = catalog.add_subcommand(
        "update",
        "Bring the records of one disk up to date with its folder. The folder is read as \"catalog add\" "
        "reads it, and each record and file is reported as kept, removed, added, moved (same checksum, "
        "other path), \"tag edited\" (same audio, the ID3v1 tag differs), \"content changed\" or \"cannot "
        "tell\" (a \";\" stored as \",\", no checksum recorded). Then only that disk's lines are rewritten: "
        "kept lines keep their bytes and order, changed ones are rebuilt in place, added ones go at the "
        "end; the rewrite is locked, atomic and journaled (\"undo\" takes it back), and refused when the "
        "catalog changed meanwhile. Labels differing only in case are different disks.\n"
        "Exit status: 0 updated or reported, 1 nothing was written (unknown label, unreadable catalog, "
        "folder or file, most records would be removed without --force), 2 usage error");
    // CATALOG, LABEL and DIR are positional and required, so CLI11 rejects a call that lacks any
    // of them.
    updateCommand->add_option("CATALOG", update->catalog, "The catalog file (.kvk)")->required();
    updateCommand->add_option("LABEL", update->label, "The disk label, exactly as the records carry it")
        ->required();
    updateCommand->add_option("DIR", update->folder, "The disk's folder")->required();
    updateCommand->add_flag("--dry-run", update->dryRun, "Report only; the catalog is not touched");
    updateCommand->add_flag("--json", update->json,
                            "The report as one JSON object: label, records, found, counts, most_removed, "
                            "applied, rows (class, record, old_path, new_path, detail)");
    updateCommand->add_flag("--force", update->force,
                            "Apply even when most of the disk's records would be removed (another folder?)");
    updateCommand->add_flag("--all", update->all, "List kept records too");
    updateCommand->add_flag("--no-journal", update->noJournal,
                            "Do not record the change in the journal (it cannot be undone)");
    // The callback stores the exit code in ctx.exitCode.
    updateCommand->callback([update, &ctx] { ctx.exitCode = RunUpdate(*update, ctx); });

    auto verify = std::make_shared<VerifyOptions>();
    CLI::App* verifyCommand = catalog.add_subcommand(
        "verify",
        "Re-read every recorded file of one disk and list those missing, unreadable or whose CRC-32 differs "
        "from the record (old CDs, failing drives). The catalog is not changed.\n"
        "Exit status: 0 every file as recorded, 1 some differ or the check could not be made, 2 usage "
        "error");
    verifyCommand->add_option("CATALOG", verify->catalog, "The catalog file (.kvk)")->required();
    verifyCommand->add_option("LABEL", verify->label, "The disk label, exactly as the records carry it")
        ->required();
    verifyCommand->add_option("DIR", verify->folder, "The disk's folder")->required();
    verifyCommand->add_flag(
        "--json", verify->json,
        "One JSON object: label, records, good, rows (problem, record, record_path, file, "
        "recorded_crc, found_crc, error)");
    // Verify takes the same three positional arguments as update, but has no flags that write.
    verifyCommand->callback([verify, &ctx] { ctx.exitCode = RunVerify(*verify, ctx); });

    auto merge = std::make_shared<MergeOptions>();
    CLI::App* mergeCommand = catalog.add_subcommand(
        "merge",
        "Merge two catalogs into a third: the first's header, then every record line of both once, byte for "
        "byte; identical lines are dropped. A disk label in both with different records stops the merge "
        "(--rename-label renames it in the second). The output is written atomically and never over an "
        "input, whatever name or link leads to it.\n"
        "Exit status: 0 merged, 1 nothing was written, 2 usage error");
    mergeCommand->add_option("A.kvk", merge->a, "The first catalog")->required();
    mergeCommand->add_option("B.kvk", merge->b, "The second catalog")->required();
    mergeCommand->add_option("-o,--output", merge->output, "The merged catalog to write")->required();
    // Each use of --rename-label adds to the vector instead of replacing it.
    mergeCommand->add_option("--rename-label", merge->renames,
                             "OLD=NEW: the records of disk OLD in the second catalog get the label NEW "
                             "(may be given more than once)");
    mergeCommand->add_flag("--json", merge->json, "One JSON object: from_a, from_b, dropped");
    mergeCommand->callback([merge, &ctx] { ctx.exitCode = RunMerge(*merge, ctx); });
}

} // namespace korvan::cli
