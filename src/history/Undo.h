#pragma once
// Taking a journaled batch back. A file is put back only when it is exactly as the batch left it
// (the same device and inode under the name the batch gave it, the same size and tail); anything
// else is named and left alone, and stays undoable. The undo is itself a journaled batch.

#include "shell/Journal.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

// Where a batch stands, for the list.
enum class BatchState { Done, Stopped, Open, Undone, PartlyUndone, Damaged };
// "done", "stopped", "open" (cut short), "undone", "partly undone", "damaged"
std::string_view BatchStateCode(BatchState state);

struct BatchSummary {
    std::string id;
    std::filesystem::path file;
    std::string started; // as written in the header
    std::string operation;
    std::string source;
    std::string action;
    std::size_t files = 0; // files recorded (and catalog lines removed, for a catalog delete)
    BatchState state = BatchState::Done;
    std::string problem; // the reading problem of a damaged batch
};

// The batches of the folder, newest first, each with its state (undone: a later undo batch took
// back all of it; partly undone: some).
std::vector<BatchSummary> ListBatches(const std::filesystem::path& folder);

// Whether a batch is a candidate for "take back the last change": not an undo (so asking again goes
// further back instead of redoing) and not fully undone (a partly undone one is, so what was skipped
// can still go back once it is free).
bool MayUndoAsLast(const BatchSummary& batch);

// What the undo would do with one file or one catalog change.
enum class UndoVerdict {
    Restore,      // will be put back
    Unchanged,    // already as it was before the batch (the batch did not change it, or it was
                  // undone before): nothing to do, not a failure
    ChangedSince, // "changed since": not as the batch left it
    Missing,      // "missing": nothing at the name the batch left, or another file there
    NameTaken,    // "name taken": another file has the name to go back to
};
// "restore", "unchanged", "changed since", "missing", "name taken"
std::string_view UndoVerdictCode(UndoVerdict verdict);

struct UndoRow {
    std::filesystem::path now;       // where the file (or catalog) is now
    std::filesystem::path afterUndo; // where it will be after the undo
    UndoVerdict verdict = UndoVerdict::Restore;
    std::size_t fileIndex = 0; // into the batch's files, or catalogChanges when catalog
    bool catalog = false;
    // A catalog change put back by appending (records were added since the delete).
    bool appendedAtEnd = false;
};

struct UndoPlan {
    JournalBatchRecord batch;
    std::vector<UndoRow> rows; // in the order the undo works: the batch backwards
};

// Reads nothing but the batch and the files' current states; changes nothing.
UndoPlan PlanUndo(const JournalBatchRecord& batch);

// Some row of the plan would change something (not every file is already as it was).
bool HasWork(const UndoPlan& plan);

struct UndoRowResult {
    UndoRow row;
    // Restored, or the reason it was skipped (the plan's verdict, or a verdict found when the file
    // was checked again right before the change), and the system's error when a step failed.
    UndoVerdict verdict = UndoVerdict::Restore;
    bool restored = false;
    std::error_code error;
};

struct UndoReport {
    std::vector<UndoRowResult> rows;
    std::size_t restored = 0;
    std::size_t skipped = 0;      // changed since, missing, name taken, or a failed step
    std::error_code journalError; // the undo's own journal could not be written: nothing touched
};

struct UndoOptions {
    JournalOptions journal;        // where the undo's own batch goes (it is journaled as "undo")
    std::string source = "cli";    // "window" or "cli"
    std::string action;            // the command line or window action
    bool changeAttributes = false; // the write-access setting for read-only files
    const JournalSystem* journalSystemForTests = nullptr; // fails the undo's own journal writes
};

// Carries out a plan: each row is checked again right before it is changed; a failure on one file
// (a full disk) leaves what was restored restored and the rest undoable.
UndoReport CarryOutUndo(const UndoPlan& plan, const UndoOptions& options);

} // namespace korvan
