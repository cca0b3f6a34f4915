/*
 * Registers the "charset" subcommand, which either reports the code page of the ID3v1 texts of MP3
 * files or converts those texts to Windows-1250. RunCharset checks the flag combination, gathers
 * the files and builds a CharsetPlan with PlanCharset. For --detect it prints each entry's
 * detection. For --convert it issues notices and a preview and, unless it is a dry run, carries
 * out the same plan with CarryOutCharset. Planning and carrying out share the TAudioInfo working
 * object and the BatchRunOptions taken from the TerminalProgress.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FieldFit.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfo.h"
#include "tagedit/CharsetPlan.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

struct CharsetCommandOptions {
    bool detect = false;
    bool convert = false;
    std::string from;
    // The option handle is kept so that count() can tell whether --from was given at all, whatever
    // its value.
    CLI::Option* fromOpt = nullptr;
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool noJournal = false;
    FileListOptions fileList;
};

// Adds one key per field, named from kCharsetFieldNames, in field order.
void PutFields(nlohmann::ordered_json& obj, const std::array<std::string, cfCount>& texts)
{
    for (int f = 0; f < cfCount; ++f)
        obj[kCharsetFieldNames[f]] = texts[static_cast<size_t>(f)];
}

nlohmann::ordered_json FieldsJson(const std::array<std::string, cfCount>& texts)
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    PutFields(fields, texts);
    return fields;
}

// Decodes each field's raw bytes as Windows-1250. tag_before and tag_after therefore both show how
// the bytes read in that code page.
std::array<std::string, cfCount> ReadAsCp1250(const TagTextBytes& bytes)
{
    std::array<std::string, cfCount> texts;
    for (int f = 0; f < cfCount; ++f)
        texts[static_cast<size_t>(f)] = DecodeCharset(bytes.field[static_cast<size_t>(f)], Charset::Cp1250);
    return texts;
}

// "detected", "plain", "cannot_tell", or "no_tag" for a file without one.
std::string VerdictCode(const CharsetEntry& entry)
{
    if (!entry.hasTag)
        return "no_tag";
    return std::string(CharsetVerdictCode(entry.detection.verdict));
}

// The detection of one file, as a line and the candidates' readings below it (only where the
// candidates read differently).
void PrintDetection(const CharsetEntry& entry, CliContext& ctx)
{
    const std::string path = EscapeControls(entry.path.string());
    const CharsetDetection& d = entry.detection;
    if (!entry.hasTag) {
        ctx.out << path << ": " << kNoTagWords << '\n';
        return;
    }
    ctx.out << path << ": " << CharsetVerdictWords(d.verdict, CharsetName(d.best), d.confidence) << '\n';
    // A plain verdict gets no candidate lines.
    if (d.verdict == CharsetVerdict::Plain)
        return;
    for (const CharsetCandidate& c : d.candidates) {
        ctx.out << "  " << CharsetName(c.charset) << ":";
        // The loop stops at cfCount - 1, so the last field is never shown.
        for (int f = 0; f < cfCount - 1; ++f) // title, artist, album
            ctx.out << (f == 0 ? " " : " / ") << EscapeControls(c.decoded[static_cast<size_t>(f)]);
        ctx.out << '\n';
    }
}

void PrintDetectionJson(const CharsetEntry& entry, CliContext& ctx)
{
    nlohmann::ordered_json row;
    PutPath(row, "path", entry.path.string());
    row["verdict"] = VerdictCode(entry);
    const CharsetDetection& d = entry.detection;
    // Files without a tag get null for best and confidence, and an empty candidates list.
    row["best"] =
        entry.hasTag ? nlohmann::ordered_json(CharsetName(d.best)) : nlohmann::ordered_json(nullptr);
    row["confidence"] = entry.hasTag ? nlohmann::ordered_json(d.confidence) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
    if (entry.hasTag)
        for (const CharsetCandidate& c : d.candidates) {
            nlohmann::ordered_json candidate = {{"charset", CharsetName(c.charset)}, {"score", c.score}};
            PutFields(candidate, c.decoded);
            candidates.push_back(std::move(candidate));
        }
    row["candidates"] = std::move(candidates);
    ctx.out << JsonLine(row) << '\n';
}

// report: the run's outcome, or nullptr for a dry run.
void PrintConvertJson(const CharsetPlan& plan, const BatchReport* report, CliContext& ctx)
{
    for (const CharsetEntry& entry : plan.entries) {
        nlohmann::ordered_json row;
        PutPath(row, "path", entry.path.string());
        row["verdict"] = VerdictCode(entry);
        row["from"] = entry.chosen ? nlohmann::ordered_json(CharsetName(*entry.chosen))
                                   : nlohmann::ordered_json(nullptr);
        row["action"] = entry.Changes() ? "convert" : "keep";
        // A file that changes but was not written is marked as skipped when it is in
        // report->failed, and as not written otherwise. In a dry run the report is null, so the
        // problem is always null.
        const bool skipped =
            report != nullptr && entry.Changes() && !entry.done &&
            std::find(report->failed.begin(), report->failed.end(), entry.path) != report->failed.end();
        if (skipped)
            PutSkipProblem(row, entry.path);
        else if (report != nullptr && entry.Changes() && !entry.done)
            row["problem"] = kNotWrittenCode; // the run stopped at or before this file
        else
            row["problem"] = nullptr;
        row["tag_before"] =
            entry.hasTag ? FieldsJson(ReadAsCp1250(entry.old)) : nlohmann::ordered_json(nullptr);
        row["tag_after"] =
            entry.hasTag ? FieldsJson(ReadAsCp1250(entry.converted)) : nlohmann::ordered_json(nullptr);
        PutFitLists(row, entry.notes);
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunCharset(const CharsetCommandOptions& o, CliContext& ctx)
{
    // Rejects both flags together as well as neither flag.
    if (o.detect == o.convert) {
        Complain(ctx) << "charset: give --detect or --convert\n";
        return kExitUsage;
    }
    // Each convert-only option is rejected with --detect, so a --from that would be ignored is
    // reported instead.
    if (o.detect && (o.fromOpt->count() > 0 || o.dryRun || o.makeWritable || o.noJournal)) {
        Complain(ctx) << "charset: --from, --dry-run, --make-writable and --no-journal go with --convert\n";
        return kExitUsage;
    }
    CharsetOptions options;
    if (o.fromOpt->count() > 0) {
        options.from = CharsetFromName(o.from);
        // CharsetFromName returns an empty optional for a name it does not know, which is a usage
        // error.
        if (!options.from) {
            Complain(ctx) << "charset: --from takes windows-1250, iso-8859-2, cp852, windows-1252, cp1251 or "
                             "utf-8: "
                          << o.from << '\n';
            return kExitUsage;
        }
    }
    // An empty result means a usage error. failed starts with the arguments that could not be
    // gathered, and RegularFileArguments may add to it.
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "charset", o.fileList);
    if (!gathered)
        return kExitUsage;
    int failed = gathered->failed;
    std::vector<BatchFile> files;
    for (const std::string& file : RegularFileArguments(ctx, "charset", gathered->files, failed))
        files.push_back({file, true});
    TerminalProgress progress{ctx};
    const BatchRunOptions run = progress.Options(o.makeWritable, !o.noJournal);
    TAudioInfo working;
    // The plan reads every file once. progress.Clear() then removes the progress line before any
    // output.
    CharsetPlan plan = PlanCharset(files, options, working, run);
    progress.Clear();

    if (o.detect) {
        for (const CharsetEntry& entry : plan.entries)
            if (o.json)
                PrintDetectionJson(entry, ctx);
            else
                PrintDetection(entry, ctx);
        // Detection still exits with kExitFailed when any argument could not be used.
        return failed == 0 ? kExitOk : kExitFailed;
    }

    for (const CharsetEntry& entry : plan.entries) {
        if (entry.Unclear())
            Notice(ctx) << "charset: " << EscapeControls(entry.path.string())
                        << ": cannot tell the code page; left as it is (choose one with --from)\n";
        SayFitNotes(ctx, "charset", entry.path, entry.notes);
    }
    // The preview is printed only in text mode. In JSON the rows carry tag_before and tag_after
    // instead.
    if (!o.json)
        for (const PreviewRow& row : CharsetPreviewRows(plan))
            ctx.out << PreviewRowText(row) << '\n';
    if (o.dryRun) {
        if (o.json)
            PrintConvertJson(plan, nullptr, ctx);
        return failed == 0 ? kExitOk : kExitFailed;
    }
    // Carries out the plan already built and previewed; the files are not planned again.
    const BatchReport report = CarryOutCharset(plan, working, run);
    progress.Clear();
    if (o.json)
        PrintConvertJson(plan, &report, ctx);
    for (const CharsetEntry& entry : plan.entries)
        if (entry.done)
            SayWritten(ctx, "charset", entry.path);
    WriteRunEnd end(ctx, "charset");
    // Each failed path is passed to end.Skipped. end.Finish() returns a count that is added to
    // failed.
    for (const fs::path& path : report.failed)
        end.Skipped(path);
    if (report.Stopped())
        Complain(ctx) << "charset: " << BatchErrorText(report) << '\n';
    failed += end.Finish();
    // The run succeeds only when no argument or file failed and the batch did not stop.
    return failed == 0 && !report.Stopped() ? kExitOk : kExitFailed;
}

} // namespace

void AddCharsetCommand(CLI::App& app, CliContext& ctx)
{
    // The options are shared so that the callback, which runs after this function returns, still
    // holds them.
    auto o = std::make_shared<CharsetCommandOptions>();
    CLI::App* cmd = app.add_subcommand(
        "charset", "Find the code page the ID3v1 texts were written in, and convert them to Windows-1250");
    cmd->add_flag("--detect", o->detect,
                  "Show each file's likely code page, its confidence and every candidate's reading");
    cmd->add_flag("--convert", o->convert,
                  "Store the texts again in Windows-1250 where the code page is clear (files already in "
                  "Windows-1250, plain ASCII and unclear ones are left byte for byte)");
    o->fromOpt = cmd->add_option("--from", o->from,
                                 "With --convert: take every file's texts as written in this code page "
                                 "(windows-1250, iso-8859-2, cp852, windows-1252, cp1251, utf-8)");
    cmd->add_flag("--dry-run", o->dryRun, "With --convert: show the old and new texts, write nothing");
    cmd->add_flag("--json", o->json,
                  "One JSON object per file (JSON Lines) instead of lines; with --convert also the fields "
                  "whose text was cut or had letters replaced by \"?\"");
    cmd->add_flag("--make-writable", o->makeWritable,
                  "Make write-protected files writable for the write and protected again afterwards");
    cmd->add_flag("--no-journal", o->noJournal,
                  "Do not record the changes in the journal (they cannot be undone)");
    AddFileListOptions(*cmd, o->fileList, "MP3 files (with -r also folders)", true);
    cmd->callback([o, &ctx] { ctx.exitCode = RunCharset(*o, ctx); });
}

} // namespace korvan::cli
