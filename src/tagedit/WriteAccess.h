#pragma once
// The pieces every batch write of the tag pages shares: the write-protection rule around the work
// on one file, the end-of-run failure message, and the progress position over a file list.

#include "shell/Journal.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace korvan {

// What a piece of work did to a file.
struct WriteWorkResult {
    // Where the file is now: its new path after a rename; empty means "still where it was".
    std::filesystem::path path;
    // The work's own failure (a read or write error), to stop the run with.
    std::error_code error;
    // The file's state after the work when the work could read it on its own descriptor (the
    // journal's "after" state); nullopt: the journal reads the file itself.
    std::optional<JournalFileState> after = {};
};

// The work on one file, given the file's current path.
using WriteWork = std::function<WriteWorkResult(const std::filesystem::path& path)>;

struct WriteAccessResult {
    // False: the file was (and stayed) write-protected, missing, not a regular file (CheckRegularFile)
    // or otherwise not openable for writing, and the work was not run; the caller counts one failure.
    bool ran = false;
    // Where the file is after the work (the given path when the work did not rename it).
    std::filesystem::path path;
    // The work's failure, or a failure to give the file back its mode after the work.
    std::error_code error;
    // The work's after state, with the mode the file was given back.
    std::optional<JournalFileState> after = {};
};

// Runs the work when the file is writable. When it is not and changeAttributes (the setting
// "Pokusit se automaticky změnit atributy u souborů chráněných proti zápisu") is on, the write
// permission is switched once and the check repeated; afterwards, whatever the outcome, the file
// gets back exactly the mode it had, on its new path when the work renamed it.
// The work runs under the file's FileLock, so two runs never interleave their reads and writes
// of one file's tag. Writability is decided by IsReadOnlyFile before anything is opened, so a read-only file
// is refused even when the process could write it anyway (root).
WriteAccessResult WithWriteAccess(const std::filesystem::path& path, bool changeAttributes,
                                  const WriteWork& work);

// A work that runs on the file's descriptor, open for reading and writing, when it is given one
// (fd >= 0), and by the file's path otherwise (fd -1).
using WriteWorkOn = std::function<WriteWorkResult(const std::filesystem::path& path, int fd)>;

// WithWriteAccess for a file the run holds open since its before state was recorded (kept). When its
// mode lets us write it as it is, the work runs on that descriptor under the file's lock, once it
// is sure that path still names the planned file (device and inode): one replaced, moved or removed
// since is refused (ran false) and left alone. A file write-protected for us, or none held open,
// goes the path way above: the same checks, mode changes and lock as ever.
WriteAccessResult WithWriteAccess(const std::filesystem::path& path, bool changeAttributes,
                                  std::optional<JournalKeptFile> kept, uint64_t device, uint64_t inode,
                                  const WriteWorkOn& work);

// The activity line while the failure message is shown.
inline constexpr const char* kWriteErrorActivity = "Chyba při zápisu !";

// The end-of-run message (UTF-8, with its carriage return) for the number of files that could
// not be written; empty for 0, when nothing is shown.
std::string ReportWriteErrorsText(int count);

// The progress position after the k-th of n list items (checked or not): k x 100 / n rounded to
// the nearest integer, halves to the even neighbour.
int ListProgressPosition(int k, int n);

} // namespace korvan
