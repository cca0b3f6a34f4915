#pragma once
// A batch run's journal as every writing run of the tag pages and the command line keeps it: the
// batch begins with the files the run plans to touch, each one's state is on disk before the run
// touches it, its new state after. A run whose journal cannot record a file stops before it.

#include "shell/Journal.h"
#include "tagedit/BatchTags.h"
#include "tagedit/WriteAccess.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korvan {

class RunJournal {
public:
    // operation names the run in the journal ("tag set", "rename", ...); the rest of the header and
    // whether to journal at all come from run.
    RunJournal(const BatchRunOptions& run, std::string operation);

    // Writes the header and plans the files, in the order the run will touch them. An error means the
    // run must not touch any of them.
    std::error_code Begin(std::vector<JournalPlannedFile> files);
    // Before planned file index is touched. An error means the journal cannot record it: stop the
    // run before it. Without an error, touch says whether the file may be touched: not when its
    // own state cannot be read (it is gone or unreadable), and the run counts it as not written.
    std::error_code BeforeTouch(std::size_t index, bool& touch);
    // After planned file index was changed and is now at nowAt. Only the journal's own failure is an
    // error: a file whose new state cannot be read stays undoable, as the undo compares it with both
    // of its states.
    // With after (the state the work handed over), the file is not read again.
    std::error_code AfterTouch(std::size_t index, const std::filesystem::path& nowAt,
                               std::optional<JournalFileState> after = std::nullopt);
    // A work about to rename a new file over planned file index (an ID3v2 tag that no longer fits):
    // the new file's state, flushed. An error means: do not rename.
    std::error_code Replacing(std::size_t index, const std::filesystem::path& nowAt,
                              const JournalFileState& replacement);
    // Whether the run journals at all, so a work need not hand over its after state for nothing.
    bool Enabled() const { return options_.enabled; }

    // For a run whose work goes through descriptors: from now on the journal reads each file's
    // before state through a descriptor the run then changes it through (JournalKeptFiles).
    void KeepFilesOpen() { keepOpen_ = true; }
    // Planned file index held open for its change, with the device and inode it must still have:
    // the descriptor the journal read its before state from or, when the journal read it by path
    // or does not journal, one opened now. nullopt when it cannot be opened for writing: the work
    // then goes by path.
    std::optional<JournalKeptFile> TakeOpen(std::size_t index, const std::filesystem::path& path,
                                            uint64_t& device, uint64_t& inode);

    // The end line; a failure to write it changes nothing of what the run did.
    void End(bool stopped, std::size_t done, std::size_t failed);

    // Where the journal failed: the batch file, or the folder when no batch file was made.
    std::filesystem::path Where() const;
    // Marks a run as stopped by the journal with the given error.
    void Stop(JournalStop& stop, const std::error_code& error) const;

private:
    JournalOptions options_;
    JournalHeader header_;
    JournalBatch batch_;
    bool keepOpen_ = false;
    JournalKeptFiles kept_;
};

// How a tag run takes one file's outcome under the write-protection rule: a file left
// (write-protected, missing, replaced meanwhile) is listed among the failed, an error stops the run
// at it, and a success is counted and its after-state journaled (a journal that cannot take it
// stops the run too).
enum class FileOutcome { Left, Done, Stop };
FileOutcome TakeFileOutcome(WriteAccessResult& result, const std::filesystem::path& file, RunJournal& journal,
                            std::size_t index, BatchReport& report);

} // namespace korvan
