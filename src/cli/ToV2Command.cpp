/*
 * Adds the "tag to-v2" subcommand. RunToV2 gathers the MP3 files and plans, for each one, whether
 * an ID3v2.4 tag is written from its ID3v1 values. It names on stderr the files left aside and
 * prints the plan. Unless --dry-run is given, it then carries the plan out with the terminal
 * percentage and the journal. CLI11 fills a shared options struct that the callback hands to
 * RunToV2, whose return becomes the exit code; text output is one preview line per row, --json one
 * object per file.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "tagedit/ToV2.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// Filled by CLI11 from the flags below; noJournal is inverted before it reaches the batch options.
struct ToV2CommandOptions {
    bool overwrite = false;
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool noJournal = false;
    FileListOptions fileList;
};

// The "action" codes of the JSON output; a value outside the enum gives an empty code.
std::string_view ActionCode(ToV2Action action)
{
    switch (action) {
    case ToV2Action::Create:
        return "create";
    case ToV2Action::Overwrite:
        return "overwrite";
    case ToV2Action::HasV2:
        return "has_v2";
    case ToV2Action::NoV1:
        return "no_v1";
    case ToV2Action::Unreadable:
        return "unreadable";
    }
    return {};
}

// Only these two actions lead to a write; files with the other actions stay untouched.
bool Due(const ToV2Entry& entry)
{
    return entry.action == ToV2Action::Create || entry.action == ToV2Action::Overwrite;
}

// One object per file: "path", "action", "v2_before" (the version of the tag it had, or null),
// "values" (what the ID3v2 frames get, UTF-8), and after a run "result" with "problem" for a file
// not written.
void PrintJson(const ToV2Plan& plan, const BatchReport* report, CliContext& ctx)
{
    for (const ToV2Entry& entry : plan.entries) {
        nlohmann::ordered_json row;
        PutPath(row, "path", entry.path.string());
        row["action"] = ActionCode(entry.action);
        // A file without an ID3v2 tag gets null rather than an empty string.
        row["v2_before"] = entry.v2Version.empty() ? nlohmann::ordered_json(nullptr)
                                                   : nlohmann::ordered_json(entry.v2Version);
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        const auto put = [&](int field, const std::optional<std::string>& value) {
            if (value)
                values[std::string(Id3v2FieldName(field))] = *value;
        };
        put(tfTitle, entry.edit.title);
        put(tfArtist, entry.edit.artist);
        put(tfAlbum, entry.edit.album);
        put(tfYear, entry.edit.year);
        put(tfComment, entry.edit.comment);
        // Track and genre go in under the kShadowTrack and kShadowGenre field names; every absent
        // value is left out of "values".
        if (entry.edit.track)
            values[std::string(Id3v2FieldName(kShadowTrack))] = *entry.edit.track;
        put(kShadowGenre, entry.edit.genre);
        row["values"] = std::move(values);
        if (report != nullptr) {
            // A file not written gets a "problem" only when it was due and the batch lists it as
            // failed; a has_v2 or no_v1 file is simply not written.
            row["result"] = entry.done ? "written" : kNotWrittenCode;
            if (!entry.done && Due(entry) &&
                std::find(report->failed.begin(), report->failed.end(), entry.path) != report->failed.end())
                PutSkipProblem(row, entry.path);
        }
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunToV2(const ToV2CommandOptions& o, CliContext& ctx)
{
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "tag to-v2", o.fileList);
    // A gathering failure is a usage error; otherwise the failures found while gathering are
    // carried into the count.
    if (!gathered)
        return kExitUsage;
    int failed = gathered->failed;
    std::vector<BatchFile> files;
    for (const std::string& file : RegularFileArguments(ctx, "tag to-v2", gathered->files, failed))
        files.push_back({file, true});
    ToV2Plan plan = PlanToV2(files, ToV2Options{.overwrite = o.overwrite});
    for (const ToV2Entry& entry : plan.entries) {
        // Files with an ID3v2 tag or without ID3v1 values are named but do not count as failures;
        // only an unreadable file makes the exit status failed.
        if (entry.action == ToV2Action::HasV2)
            Complain(ctx) << "tag to-v2: " << EscapeControls(entry.path.string())
                          << ": has an ID3v2 tag, left as it is (--overwrite writes over its frames)\n";
        else if (entry.action == ToV2Action::NoV1)
            Complain(ctx) << "tag to-v2: " << EscapeControls(entry.path.string())
                          << ": no ID3v1 values to write, left as it is\n";
        else if (entry.action == ToV2Action::Unreadable) {
            Complain(ctx) << "tag to-v2: " << EscapeControls(entry.path.string())
                          << ": cannot read the file\n";
            ++failed;
        }
    }
    // The text preview is printed in both a dry run and a real run, so a real run shows what it
    // writes before it writes.
    if (!o.json)
        for (const PreviewRow& row : ToV2PreviewRows(plan))
            ctx.out << PreviewRowText(row) << '\n';
    if (o.dryRun) {
        if (o.json)
            PrintJson(plan, nullptr, ctx);
        // A dry run still fails when any file could not be gathered or read.
        return failed == 0 ? kExitOk : kExitFailed;
    }
    // The hooks inside the run options point at progress, so it must live until CarryOutToV2
    // returns; clearing the percentage afterwards keeps it out of the lines printed next.
    TerminalProgress progress{ctx};
    const BatchReport report = CarryOutToV2(plan, progress.Options(o.makeWritable, !o.noJournal));
    progress.Clear();
    if (o.json)
        PrintJson(plan, &report, ctx);
    for (const ToV2Entry& entry : plan.entries)
        if (entry.done)
            SayWritten(ctx, "tag to-v2", entry.path);
    // Every file the batch could not write is reported as skipped, and the count that Finish
    // returns joins the failures.
    WriteRunEnd end(ctx, "tag to-v2");
    for (const std::filesystem::path& path : report.failed)
        end.Skipped(path);
    if (report.Stopped())
        Complain(ctx) << "tag to-v2: " << BatchErrorText(report) << '\n';
    failed += end.Finish();
    // A batch that stopped fails the run even when no single file is counted as failed.
    return failed == 0 && !report.Stopped() ? kExitOk : kExitFailed;
}

} // namespace

void AddTagToV2Command(CLI::App& tag, CliContext& ctx)
{
    // Shared so the options outlive this function: CLI11 writes into them while parsing, and the
    // callback reads them later.
    auto o = std::make_shared<ToV2CommandOptions>();
    CLI::App* cmd = tag.add_subcommand(
        "to-v2", "Write an ID3v2.4 tag with UTF-8 text from the ID3v1 values, so that other programs, which "
                 "read ID3v1 as Latin-1, show Czech letters right");
    cmd->add_flag("--overwrite", o->overwrite,
                  "Also write into files that have an ID3v2 tag: over the same frames (other frames and "
                  "pictures stay), as ID3v2.4; without it such files are left");
    cmd->add_flag("--dry-run", o->dryRun, "Show what would be written, write nothing");
    cmd->add_flag("--json", o->json,
                  "One JSON object per file (JSON Lines): path, action, v2_before, values, result");
    cmd->add_flag("--make-writable", o->makeWritable,
                  "Make write-protected files writable for the write and protected again afterwards");
    cmd->add_flag("--no-journal", o->noJournal,
                  "Do not record the changes in the journal (they cannot be undone)");
    AddFileListOptions(*cmd, o->fileList, "MP3 files (with -r also folders)", true);
    // Runs after parsing; the exit code is handed back through ctx.
    cmd->callback([o, &ctx] { ctx.exitCode = RunToV2(*o, ctx); });
}

} // namespace korvan::cli
