#include "history/Undo.h"

#include "catalog/CatalogRestore.h"
#include "shell/FileAttributes.h"
#include "shell/FileLock.h"
#include "shell/RestoreFile.h"
#include "shell/SafeRename.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>
#include <functional>
#include <map>

namespace korvan {

namespace fs = std::filesystem;

std::string_view BatchStateCode(BatchState state)
{
    switch (state) {
    case BatchState::Done:
        return "done";
    case BatchState::Stopped:
        return "stopped";
    case BatchState::Open:
        return "open";
    case BatchState::Undone:
        return "undone";
    case BatchState::PartlyUndone:
        return "partly undone";
    case BatchState::Damaged:
        return "damaged";
    }
    return {};
}

std::string_view UndoVerdictCode(UndoVerdict verdict)
{
    switch (verdict) {
    case UndoVerdict::Restore:
        return "restore";
    case UndoVerdict::Unchanged:
        return "unchanged";
    case UndoVerdict::ChangedSince:
        return "changed since";
    case UndoVerdict::Missing:
        return "missing";
    case UndoVerdict::NameTaken:
        return "name taken";
    }
    return {};
}

std::vector<BatchSummary> ListBatches(const std::filesystem::path& folder)
{
    std::vector<BatchSummary> list;
    std::map<std::string, std::vector<JournalBatchRecord>> undosOf; // by the id they undo
    std::vector<JournalBatchRecord> records;
    for (const fs::path& file : JournalBatchFiles(folder)) {
        JournalBatchRecord record;
        if (const std::error_code ec = ReadJournalBatch(file, record)) {
            record = {};
            record.id = file.stem().native();
            record.file = file;
            record.problem = "not a journal batch (" + ec.message() + ")";
        }
        if (record.problem.empty() && record.header.operation == "undo" && !record.header.undoes.empty())
            undosOf[record.header.undoes].push_back(record);
        records.push_back(std::move(record));
    }

    // A batch is undone when an undo of it finished with nothing skipped, partly undone when an
    // undo of it exists but skipped files or stopped; an undo that was itself undone counts for
    // nothing, since what it put back was taken back again.
    std::map<std::string, BatchState> known;
    std::function<std::optional<BatchState>(const std::string&, int)> undoneState =
        [&](const std::string& id, int depth) -> std::optional<BatchState> {
        const auto undos = undosOf.find(id);
        if (undos == undosOf.end() || depth > 64)
            return std::nullopt;
        std::optional<BatchState> state;
        for (const JournalBatchRecord& undo : undos->second) {
            if (undoneState(undo.id, depth + 1) == BatchState::Undone)
                continue;
            if (undo.end == JournalBatchEnd::Done && undo.failed == 0)
                return BatchState::Undone;
            state = BatchState::PartlyUndone;
        }
        return state;
    };

    for (const JournalBatchRecord& record : records) {
        BatchSummary summary;
        summary.id = record.id;
        summary.file = record.file;
        summary.started = record.started;
        summary.operation = record.header.operation;
        summary.source = record.header.source;
        summary.action = record.header.action;
        summary.files = record.files.size();
        for (const JournalCatalogChange& change : record.catalogChanges)
            summary.files += change.removed.size() + change.inserted.size();
        summary.problem = record.problem;
        if (!record.problem.empty())
            summary.state = BatchState::Damaged;
        else if (const auto undone = undoneState(record.id, 0))
            summary.state = *undone;
        else
            summary.state = record.end == JournalBatchEnd::Done      ? BatchState::Done
                            : record.end == JournalBatchEnd::Stopped ? BatchState::Stopped
                                                                     : BatchState::Open;
        list.push_back(std::move(summary));
    }
    return list;
}

namespace {

// One file judged against the states the batch recorded.
struct Judgement {
    UndoVerdict verdict = UndoVerdict::Missing;
    fs::path now;             // where the file is now
    JournalFileState current; // its state there (size and tail, for the check on the open file)
};

bool Same(const JournalFileState& a, const JournalFileState& b)
{
    return a.device == b.device && a.inode == b.inode;
}

bool SameContent(const JournalFileState& now, const JournalFileState& recorded)
{
    return now.size == recorded.size && now.tail == recorded.tail;
}

// The file is as it was before the batch: the same file with the same size and tail, or for a file
// rewritten whole (a new file took its place) the same bytes.
bool AsBefore(const fs::path& path, const JournalFileRecord& file)
{
    JournalFileState now;
    // A change of the ID3v2 head may have put a new file in the old one's place, and so may its
    // undo: as before means the same bytes where the change could reach, and the same size.
    if (file.before.head) {
        if (ReadJournalFileState(path, file.change, now, true))
            return false;
        return now.regions == file.before.regions && now.size == file.before.size;
    }
    if (file.change == JournalChange::Whole) {
        if (ReadJournalFileState(path, JournalChange::Whole, now))
            return false;
        return now.regions == file.before.regions && now.size == file.before.size;
    }
    if (ReadJournalFileState(path, std::nullopt, now))
        return false;
    return Same(now, file.before) && SameContent(now, file.before);
}

// Another file (not this one under a name differing in case only) has the name to go back to.
bool NameTaken(const fs::path& back, const JournalFileState& current)
{
    FileStatus status;
    if (GetLinkStatus(back, status))
        return false;
    FileStatus followed;
    return GetFileStatus(back, followed) || followed.device != current.device ||
           followed.inode != current.inode;
}

Judgement Judge(const JournalFileRecord& file)
{
    Judgement j;
    const fs::path back = file.before.Path();
    JournalFileState state;
    if (file.after) {
        // Done: only the file exactly as the batch left it goes back.
        j.now = file.after->Path();
        const bool there = !ReadJournalFileState(j.now, std::nullopt, state);
        if (there && Same(state, *file.after) && SameContent(state, *file.after)) {
            j.verdict = UndoVerdict::Restore;
            j.current = state;
            j.current.head = file.after->head; // where its audio starts, when the change moved it
        } else if (AsBefore(back, file)) {
            j.verdict = UndoVerdict::Unchanged;
            j.now = back;
        } else if (const fs::path planned = fs::path(file.after->folder) / file.plannedName;
                   !file.plannedName.empty() && !there &&
                   !ReadJournalFileState(planned, std::nullopt, state) && Same(state, *file.after) &&
                   SameContent(state, *file.after)) {
            // A new file that took the old one's place (its after line written before that) and
            // was renamed once more before its last after line.
            j.verdict = UndoVerdict::Restore;
            j.now = planned;
            j.current = state;
            j.current.head = file.after->head;
        } else {
            j.verdict = there && Same(state, *file.after) ? UndoVerdict::ChangedSince : UndoVerdict::Missing;
        }
    } else {
        // Cut short before its after line: the file is judged against both of its states.
        j.now = back;
        if (AsBefore(back, file)) {
            j.verdict = UndoVerdict::Unchanged;
            return j;
        }
        if (!ReadJournalFileState(back, std::nullopt, state) && Same(state, file.before)) {
            // A rename that never happened left nothing to take back; what changed the file
            // since is not the batch's.
            j.verdict = file.change == JournalChange::Name ? UndoVerdict::Unchanged : UndoVerdict::Restore;
            j.current = state;
        } else if (!file.plannedName.empty() &&
                   !ReadJournalFileState(fs::path(file.before.folder) / file.plannedName, std::nullopt,
                                         state) &&
                   Same(state, file.before)) {
            j.now = fs::path(file.before.folder) / file.plannedName;
            j.verdict = UndoVerdict::Restore;
            j.current = state;
        } else {
            j.verdict = UndoVerdict::Missing;
        }
    }
    if (j.verdict == UndoVerdict::Restore && j.now != back && NameTaken(back, j.current))
        j.verdict = UndoVerdict::NameTaken;
    return j;
}

UndoRow CatalogRow(const JournalBatchRecord& batch, std::size_t index)
{
    const JournalCatalogChange& change = batch.catalogChanges[index];
    UndoRow row;
    row.catalog = true;
    row.fileIndex = index;
    row.now = row.afterUndo = fs::path(change.catalog);
    std::error_code error;
    switch (CheckCatalogRestore(change, error)) {
    case CatalogRestoreStatus::Restore:
        row.verdict = UndoVerdict::Restore;
        break;
    case CatalogRestoreStatus::AppendAtEnd:
        row.verdict = UndoVerdict::Restore;
        row.appendedAtEnd = true;
        break;
    case CatalogRestoreStatus::Unchanged:
        row.verdict = UndoVerdict::Unchanged;
        break;
    case CatalogRestoreStatus::Missing:
        row.verdict = UndoVerdict::Missing;
        break;
    case CatalogRestoreStatus::ChangedSince:
    case CatalogRestoreStatus::Failed:
        row.verdict = UndoVerdict::ChangedSince;
        break;
    }
    return row;
}

UndoRow FileRow(const JournalBatchRecord& batch, std::size_t index)
{
    const JournalFileRecord& file = batch.files[index];
    const Judgement j = Judge(file);
    UndoRow row;
    row.fileIndex = index;
    row.verdict = j.verdict;
    row.now = j.now;
    row.afterUndo = file.before.Path();
    return row;
}

} // namespace

bool MayUndoAsLast(const BatchSummary& batch)
{
    return batch.operation != "undo" && batch.state != BatchState::Undone;
}

bool HasWork(const UndoPlan& plan)
{
    return std::any_of(plan.rows.begin(), plan.rows.end(),
                       [](const UndoRow& row) { return row.verdict != UndoVerdict::Unchanged; });
}

UndoPlan PlanUndo(const JournalBatchRecord& batch)
{
    UndoPlan plan{batch, {}};
    for (std::size_t i = batch.catalogChanges.size(); i-- > 0;)
        plan.rows.push_back(CatalogRow(batch, i));
    for (std::size_t i = batch.files.size(); i-- > 0;)
        plan.rows.push_back(FileRow(batch, i));
    return plan;
}

namespace {

// Puts one file back; the row's verdict and error say how it went.
void RestoreOne(const JournalFileRecord& file, bool changeAttributes, JournalBatch& journal,
                std::size_t planned, UndoRowResult& result, std::error_code& journalError)
{
    const Judgement j = Judge(file); // again, right before the change
    result.row.now = j.now;
    result.verdict = j.verdict;
    if (j.verdict != UndoVerdict::Restore)
        return;
    if (const std::error_code ec = journal.BeforeTouch(planned)) {
        result.error = ec;
        if (journal.Failed())
            journalError = ec;
        return;
    }
    const fs::path back = file.before.Path();
    fs::path path = j.now;
    const bool renamed = path != back;
    if (renamed) {
        if (const std::error_code ec = RenameNoReplace(path, back)) {
            if (ec == std::errc::file_exists)
                result.verdict = UndoVerdict::NameTaken;
            result.error = ec;
            return;
        }
        path = back;
    }
    if (file.change != JournalChange::Name) {
        const WriteAccessResult access = WithWriteAccess(path, changeAttributes, [&](const fs::path& at) {
            return WriteWorkResult{
                {}, RestoreFileBytes(at, j.current, file.before, [&](const JournalFileState& replacement) {
                    return journal.RecordReplacement(planned, at, replacement);
                })};
        });
        std::error_code ec = access.ran ? access.error : std::make_error_code(std::errc::permission_denied);
        if (ec == RestoreError::NotAsExpected) {
            result.verdict = UndoVerdict::ChangedSince;
        }
        if (ec) {
            result.error = ec;
            if (renamed)
                (void)RenameNoReplace(back, j.now); // left where the batch left it, still undoable
            return;
        }
    }
    std::error_code ec = SetFileMode(path, file.before.mode);
    if (const std::error_code timeError = SetFileMtime(path, file.before.mtimeNs); !ec)
        ec = timeError;
    result.error = ec;
    result.restored = true;
    (void)journal.AfterTouch(planned, path);
}

} // namespace

UndoReport CarryOutUndo(const UndoPlan& plan, const UndoOptions& options)
{
    UndoReport report;
    const JournalBatchRecord& batch = plan.batch;

    // Two programs undoing one batch take turns: the second waits, then finds each file already
    // put back (checked again right before each change) and leaves it.
    std::error_code lockError;
    FileLock held(batch.file, FileLock::Options{.create = false, .writable = false, .wait = true}, lockError);
    if (!held.Locked() && !batch.file.empty()) {
        report.journalError = lockError;
        return report;
    }

    const bool changeAttributes = options.changeAttributes || batch.header.changeAttributes;
    JournalBatch journal(options.journal);
    journal.UseSystemForTests(options.journalSystemForTests);
    JournalHeader header;
    header.operation = "undo";
    header.source = options.source;
    header.action = options.action;
    header.undoes = batch.id;
    header.changeAttributes = changeAttributes;
    if ((report.journalError = journal.Begin(header)))
        return report;

    // Every file the plan would put back, in its order; the undo's own journal records each.
    std::vector<JournalPlannedFile> planned;
    std::map<std::size_t, std::size_t> plannedIndex; // row -> planned index
    for (std::size_t r = 0; r < plan.rows.size(); ++r) {
        const UndoRow& row = plan.rows[r];
        if (row.catalog || row.verdict != UndoVerdict::Restore)
            continue;
        const JournalFileRecord& file = batch.files[row.fileIndex];
        plannedIndex[r] = planned.size();
        planned.push_back({row.now, file.change, row.now != row.afterUndo ? file.before.name : std::string(),
                           file.before.head.has_value()});
    }
    journal.Plan(std::move(planned));

    for (std::size_t r = 0; r < plan.rows.size(); ++r) {
        UndoRowResult result;
        result.row = plan.rows[r];
        result.verdict = result.row.verdict;
        if (report.journalError) {
            result.error = report.journalError; // not touched: stays undoable
        } else if (result.row.catalog && result.row.verdict == UndoVerdict::Restore) {
            const CatalogRestoreResult done = RestoreCatalogChange(
                batch.catalogChanges[result.row.fileIndex],
                [&](const JournalCatalogChange& reverse) { return journal.RecordCatalogChange(reverse); });
            result.error = done.error;
            result.row.appendedAtEnd = done.status == CatalogRestoreStatus::AppendAtEnd;
            switch (done.status) {
            case CatalogRestoreStatus::Restore:
            case CatalogRestoreStatus::AppendAtEnd:
                result.verdict = UndoVerdict::Restore;
                result.restored = true;
                break;
            case CatalogRestoreStatus::Unchanged:
                result.verdict = UndoVerdict::Unchanged;
                break;
            case CatalogRestoreStatus::Missing:
                result.verdict = UndoVerdict::Missing;
                break;
            case CatalogRestoreStatus::ChangedSince:
                result.verdict = UndoVerdict::ChangedSince;
                break;
            case CatalogRestoreStatus::Failed:
                if (journal.Failed())
                    report.journalError = done.error;
                break;
            }
        } else if (const auto it = plannedIndex.find(r); it != plannedIndex.end()) {
            RestoreOne(batch.files[result.row.fileIndex], changeAttributes, journal, it->second, result,
                       report.journalError);
        }
        if (result.restored)
            ++report.restored;
        else if (result.verdict != UndoVerdict::Unchanged || result.error)
            ++report.skipped;
        report.rows.push_back(std::move(result));
    }
    (void)journal.End(static_cast<bool>(report.journalError), report.restored, report.skipped);
    return report;
}

} // namespace korvan
