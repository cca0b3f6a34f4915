/*
 * Adds the "undo" subcommand, which either lists the journal's batches or takes one back. Run
 * checks which flags may be combined, reads the batch list from the journal folder, and picks a
 * batch by its id or as the newest one MayUndoAsLast allows. It then reads that batch's record and
 * plans the undo. A dry run only reports the plan; otherwise the undo is carried out and journaled
 * in turn. Each row of the report is printed as text or JSON, with a message on stderr for each
 * row that was skipped or failed.
 */
#include "cli/Commands.h"

#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"
#include "history/Undo.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

// Filled by CLI11; an empty id means no batch was named, and an empty journalDir means the default
// folder.
struct UndoCommandOptions {
    bool list = false;
    bool last = false;
    std::string id;
    bool dryRun = false;
    bool json = false;
    std::string journalDir;
};

// Writes the reason and returns the usage-error exit code, so callers can return its result
// directly.
int Usage(CliContext& ctx, const std::string& why)
{
    Complain(ctx) << "undo: " << why << '\n';
    return kExitUsage;
}

// The text form is "id  started  operation  N file(s)  state" with "-" for a missing time or
// operation and any problem in parentheses, for example "… 1 file  …"; listing always succeeds.
int List(const std::vector<BatchSummary>& batches, bool json, CliContext& ctx)
{
    for (const BatchSummary& batch : batches) {
        const std::string state(BatchStateCode(batch.state));
        if (json) {
            nlohmann::ordered_json row{
                {"id", batch.id},         {"started", batch.started}, {"operation", batch.operation},
                {"source", batch.source}, {"action", batch.action},   {"files", batch.files},
                {"state", state}};
            if (!batch.problem.empty())
                row["problem"] = batch.problem;
            ctx.out << JsonLine(row) << '\n';
        } else {
            ctx.out << batch.id << "  " << (batch.started.empty() ? "-" : batch.started) << "  "
                    << EscapeControls(batch.operation.empty() ? "-" : batch.operation) << "  " << batch.files
                    << (batch.files == 1 ? " file" : " files") << "  " << state;
            if (!batch.problem.empty())
                ctx.out << " (" << EscapeControls(batch.problem) << ')';
            ctx.out << '\n';
        }
    }
    return kExitOk;
}

// Which batch "undo" takes back without an id: the newest MayUndoAsLast allows.
const BatchSummary* LastUndoable(const std::vector<BatchSummary>& batches)
{
    // The batches come newest first, as the --list help says, so the first one allowed is the
    // newest.
    for (const BatchSummary& batch : batches) {
        if (MayUndoAsLast(batch))
            return &batch;
    }
    return nullptr;
}

std::string ActionOf(const JournalBatchRecord& batch, const UndoRow& row)
{
    if (row.catalog)
        return row.appendedAtEnd ? "append catalog lines" : "restore catalog lines";
    // A row renames when its path now differs from the path it gets back.
    const bool rename = row.now != row.afterUndo;
    // For a batch entry that changed only a name, a row without a rename counts as a restore; for
    // a content change with a rename, both happen.
    if (batch.files[row.fileIndex].change == JournalChange::Name)
        return rename ? "rename" : "restore";
    return rename ? "restore and rename" : "restore";
}

std::string ResultOf(const UndoRowResult& result, bool dryRun)
{
    // Restored wins. A Restore verdict that was not carried out is "would restore" in a dry run
    // and "failed" otherwise; any other verdict shows its own code.
    if (result.restored)
        return "restored";
    if (result.verdict == UndoVerdict::Restore)
        return dryRun ? "would restore" : "failed";
    return std::string(UndoVerdictCode(result.verdict));
}

int Run(const UndoCommandOptions& o, CliContext& ctx)
{
    // --list combines only with --json and --journal-dir.
    if (o.list && (o.last || !o.id.empty() || o.dryRun))
        return Usage(ctx, "--list takes no batch and no --dry-run");
    if (o.last && !o.id.empty())
        return Usage(ctx, "give either --last or a batch id");
    const fs::path folder = o.journalDir.empty() ? DefaultJournalFolder() : fs::path(o.journalDir);
    const std::vector<BatchSummary> batches = ListBatches(folder);
    if (o.list)
        return List(batches, o.json, ctx);

    const BatchSummary* chosen = nullptr;
    if (o.id.empty()) {
        chosen = LastUndoable(batches);
        if (chosen == nullptr) {
            Complain(ctx) << "undo: nothing to undo in " << EscapeControls(folder.string()) << '\n';
            return kExitFailed;
        }
    } else {
        // Only a listed batch is taken: the id never becomes part of a path.
        for (const BatchSummary& batch : batches)
            if (batch.id == o.id)
                chosen = &batch;
        // With no match the id is reported as a usage error; the id is escaped because it comes
        // straight from the command line.
        if (chosen == nullptr)
            return Usage(ctx, "no batch " + EscapeControls(o.id) + " in " + EscapeControls(folder.string()));
    }

    JournalBatchRecord record;
    // A record that cannot be read stops the run before anything is planned.
    if (const std::error_code ec = ReadJournalBatch(chosen->file, record)) {
        Complain(ctx) << "undo: " << EscapeControls(chosen->file.string()) << ": not a journal batch ("
                      << ec.message() << ")\n";
        return kExitFailed;
    }
    // A record with a problem is still undone, limited to what was recorded before it.
    if (!record.problem.empty())
        Complain(ctx) << "undo: " << EscapeControls(chosen->file.string()) << ": "
                      << EscapeControls(record.problem) << "; only what was recorded before it is undone\n";

    const UndoPlan plan = PlanUndo(record);
    UndoReport report;
    // The dry run builds the report from the plan's verdicts alone: nothing is touched, restored
    // stays 0, and rows that are neither Restore nor Unchanged count as skipped.
    if (o.dryRun) {
        for (const UndoRow& row : plan.rows) {
            UndoRowResult result;
            result.row = row;
            result.verdict = row.verdict;
            if (row.verdict != UndoVerdict::Restore && row.verdict != UndoVerdict::Unchanged)
                ++report.skipped;
            report.rows.push_back(std::move(result));
        }
    } else {
        UndoOptions options;
        options.journal.folder = folder;
        options.source = "cli";
        // The undo's own journal entry names the batch it takes back, so the undo can itself be
        // undone.
        options.action = "korvan2-cli undo " + record.id;
        report = CarryOutUndo(plan, options);
        // A journal error with nothing restored and no rows means the undo never began.
        if (report.journalError && report.restored == 0 && report.rows.empty()) {
            Complain(ctx) << "undo: cannot write the journal in " << EscapeControls(folder.string()) << ": "
                          << report.journalError.message() << "; nothing was changed\n";
            return kExitFailed;
        }
    }

    for (const UndoRowResult& result : report.rows) {
        const std::string now = result.row.now.string();
        const std::string back = result.row.afterUndo.string();
        const std::string outcome = ResultOf(result, o.dryRun);
        if (o.json) {
            nlohmann::ordered_json row;
            PutPath(row, "path", now);
            // "to" appears only when the undo moves the file.
            if (back != now)
                PutPath(row, "to", back);
            row["action"] = ActionOf(record, result.row);
            row["result"] = outcome;
            if (result.error)
                row["error"] = result.error.message();
            ctx.out << JsonLine(row) << '\n';
        } else if (result.restored || (o.dryRun && result.verdict == UndoVerdict::Restore)) {
            ctx.out << EscapeControls(now);
            if (back != now)
                ctx.out << " => " << EscapeControls(back);
            if (result.row.appendedAtEnd)
                ctx.out << " (the lines go back at its end: records were added since)";
            ctx.out << '\n';
        }
        // Each row that was neither restored, unchanged nor a dry-run restore gets a message: a
        // failed restore shows its error, other verdicts their code. A restored row with an error
        // is named under the path it went back to.
        if (!result.restored && result.verdict != UndoVerdict::Unchanged &&
            !(o.dryRun && result.verdict == UndoVerdict::Restore)) {
            Complain(ctx) << "undo: " << EscapeControls(now) << ": "
                          << (result.verdict == UndoVerdict::Restore ? result.error.message() : outcome)
                          << '\n';
        } else if (result.restored && result.error) {
            Complain(ctx) << "undo: " << EscapeControls(back) << ": " << result.error.message() << '\n';
        }
    }
    // Here the journal failed during the run; rows already restored stay restored.
    if (report.journalError)
        Complain(ctx) << "undo: cannot write the journal in " << EscapeControls(folder.string()) << ": "
                      << report.journalError.message() << "; the files not restored can be undone later\n";
    // The summary appears only in text output of a real run.
    if (!o.json && !o.dryRun)
        ctx.out << "restored: " << report.restored << ", skipped: " << report.skipped << '\n';
    // Any skipped row or a journal error makes the exit status failed.
    return report.skipped == 0 && !report.journalError ? kExitOk : kExitFailed;
}

} // namespace

void AddUndoCommand(CLI::App& app, CliContext& ctx)
{
    // Shared with the callback so the parsed values outlive this function.
    auto o = std::make_shared<UndoCommandOptions>();
    CLI::App* undo = app.add_subcommand(
        "undo",
        "Take back a batch of changes from the journal (every writing command and the window journal\n"
        "what they change before they change it). Without a batch id the newest batch not yet undone is\n"
        "taken. A file goes back only when it is exactly as the batch left it; one changed since, missing\n"
        "or whose old name another file took is named and left alone, and can be undone later. The undo\n"
        "is itself journaled, so it can be undone too.\n"
        "Exit status: 0 everything restored, 1 something was skipped or failed, 2 usage error");
    undo->add_flag("--list", o->list, "List the batches, newest first: id, time, operation, files, state");
    undo->add_flag("--last", o->last, "Undo the newest batch not yet undone (the default)");
    // A positional argument; an empty value means "the newest batch", as with --last.
    undo->add_option("ID", o->id, "The batch to undo, as --list shows it");
    undo->add_flag("--dry-run", o->dryRun, "Show what would be restored and what skipped; change nothing");
    undo->add_flag("--json", o->json, "One JSON object per row: path, action, result");
    undo->add_option("--journal-dir", o->journalDir,
                     "The journal folder (default: $XDG_STATE_HOME/korvan2/journal, or KORVAN2_JOURNAL_DIR)");
    undo->callback([o, &ctx] { ctx.exitCode = Run(*o, ctx); });
}

} // namespace korvan::cli
