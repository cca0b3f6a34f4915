/*
 * Runs the rename command. It turns the options into RenameOptions, gathers the MP3 files, plans
 * every new name under a progress display, and prints the preview. A dry run stops there and
 * reports each planned problem. Otherwise CarryOutRename performs the plan and marks entries done,
 * and then the JSON rows, playlist updates, written names, not-written files and any journal stop
 * are reported. Every failure found along the way adds to one count that sets the exit status.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/PlaylistUpdates.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfo.h"
#include "shell/SafeRename.h"
#include "tagedit/RenameFromTags.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

struct RenameCommandOptions {
    std::string fields;
    std::string separator = " ";
    std::string track = "auto";
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool updatePlaylists = false;
    bool noJournal = false;
    bool v2Fallback = false;
    FileListOptions fileList;
};

// carriedOut: after the run, when a refused write is asked for its real reason.
void PrintJson(const RenamePlan& plan, bool carriedOut, CliContext& ctx)
{
    for (const RenameEntry& entry : plan.entries) {
        nlohmann::ordered_json row;
        PutPath(row, "file", entry.OldPath().string());
        PutPath(row, "old_name", entry.oldName);
        PutPath(row, "new_name", entry.newName);
        row["action"] = entry.Keep() ? "keep" : "rename";
        // After a run, an entry with no problem that is not done was never reached.
        if (entry.problem == NameProblem::None && carriedOut && !entry.done)
            row["problem"] = "not-written"; // the journal stopped the run before it
        else if (entry.problem == NameProblem::None)
            row["problem"] = nullptr;
        else if (carriedOut && !entry.done && entry.problem == NameProblem::WriteProtected)
            PutSkipProblem(row, entry.OldPath());
        else
            row["problem"] = ProblemCode(entry.problem);
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunRename(const RenameCommandOptions& o, CliContext& ctx)
{
    RenameOptions options;
    const std::optional<std::string> order = FieldOrderFromNames(o.fields);
    // An unknown field name in --fields is a usage error, raised before any file is read.
    if (!order) {
        Complain(ctx) << FieldOrderNamesError("rename", o.fields) << '\n';
        return kExitUsage;
    }
    options.fieldOrder = *order;
    options.separator = o.separator;
    // Any value other than "tag" means automatic numbering; the option's check admits only "auto"
    // and "tag".
    options.track = o.track == "tag" ? TrackSource::FromTag : TrackSource::Automatic;
    options.v2Fallback = o.v2Fallback;

    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "rename", o.fileList);
    // Failures while gathering make this a usage exit. Arguments that are not regular files are
    // added to failed below.
    if (!gathered)
        return kExitUsage;
    int failed = gathered->failed;
    std::vector<BatchFile> files;
    for (const std::string& file : RegularFileArguments(ctx, "rename", gathered->files, failed))
        files.push_back({file, true});

    TerminalProgress progress{ctx};
    BatchRunOptions run = progress.Options(o.makeWritable, !o.noJournal);
    TAudioInfo working;
    RenamePlan plan = PlanRename(files, options, working, run);
    progress.Clear();
    if (!o.json)
        for (const PreviewRow& row : RenamePreviewRows(plan))
            ctx.out << PreviewRowText(row) << '\n';
    // In a real run in text mode, the playlist lines are previewed before renaming with warn off.
    // Unwritable playlists are therefore not counted here; the after-run update reports them.
    if (!o.json && !o.dryRun && o.updatePlaylists)
        PrintPlaylistPreview("rename", PlaylistRenamesOf(plan, false), false, ctx, false);

    // A dry run prints the playlist preview once with warn on. Each unwritable playlist and each
    // planned problem counts as a failure.
    if (o.dryRun) {
        if (o.json)
            PrintJson(plan, false, ctx);
        if (o.updatePlaylists)
            failed += PrintPlaylistPreview("rename", PlaylistRenamesOf(plan, false), o.json, ctx);
        for (const RenameEntry& entry : plan.entries)
            if (entry.problem != NameProblem::None) {
                Complain(ctx) << "rename: " << EscapeControls(entry.OldPath().string()) << ": "
                              << ProblemWords(entry.problem) << '\n';
                ++failed;
            }
        return failed == 0 ? kExitOk : kExitFailed;
    }

    // The entries say what became of each file.
    const RenameReport report = CarryOutRename(plan, run);
    progress.Clear();
    if (o.json)
        PrintJson(plan, true, ctx);
    if (o.updatePlaylists)
        failed += UpdatePlaylistsAfterRun("rename", PlaylistRenamesOf(plan, true), ctx, run);
    // Files whose name stays the same are not announced.
    for (const RenameEntry& entry : plan.entries)
        if (entry.done && !entry.Keep())
            SayWritten(ctx, "rename", entry.NewPath());
    WriteRunEnd end(ctx, "rename");
    // After a journal stop the entries it did not reach have no problem of their own.
    for (const RenameEntry& entry : plan.entries)
        if (!entry.done && entry.problem != NameProblem::None)
            end.NotWritten(entry.OldPath(), entry.problem);
    if (report.journal) {
        Complain(ctx) << "rename: " << EscapeControls(JournalStopText(report.journal)) << '\n';
        ++failed;
    }
    failed += end.Finish();
    return failed > 0 ? kExitFailed : kExitOk;
}

} // namespace

void AddRenameCommand(CLI::App& app, CliContext& ctx)
{
    auto o = std::make_shared<RenameCommandOptions>();
    CLI::App* cmd =
        app.add_subcommand("rename", "Rename files from their ID3v1 tags: the files are sorted by the "
                                     "Windows-1250 bytes of their names, numbered in that "
                                     "order and renamed inside their own folders; no file is ever replaced");
    cmd->add_option("--fields", o->fields, kFieldOrderOptionHelp)->required();
    cmd->add_option("--separator", o->separator, "Text between the fields (default one space)");
    cmd->add_option("--track", o->track, "auto: numbered 01.. in the run's order; tag: the tag's number")
        ->check(CLI::IsMember({"auto", "tag"}));
    cmd->add_flag("--dry-run", o->dryRun, "Show the new names, rename nothing");
    cmd->add_flag("--json", o->json, "One JSON object per file instead of the OLD => NEW lines");
    cmd->add_flag("--make-writable", o->makeWritable,
                  "Make write-protected files writable for the rename and protected again afterwards");
    cmd->add_flag("--update-playlists", o->updatePlaylists, kUpdatePlaylistsHelp);
    cmd->add_flag("--v2-fallback", o->v2Fallback,
                  "A file without an ID3v1 tag is named from its ID3v2 values, converted as tag from-v2 "
                  "converts them");
    cmd->add_flag("--no-journal", o->noJournal,
                  "Do not record the renames in the journal (they cannot be undone)");
    AddFileListOptions(*cmd, o->fileList, "MP3 files (with -r also folders)", true);
    cmd->callback([o, &ctx] { ctx.exitCode = RunRename(*o, ctx); });
}

} // namespace korvan::cli
