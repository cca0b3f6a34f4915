#pragma once
// Writing a file that takes the place of another in one step: the bytes go to a temporary file in
// the target's folder, and only a complete, flushed file is renamed over the target. A write that
// fails or is abandoned leaves the old file exactly as it was and no temporary file behind.
//
//   std::error_code ec;
//   auto file = ReplacingFile::Create(target, ec);
//   if (!file) return ec;                // the folder refuses a new file
//   file->Write(bytes); ...
//   return file->Commit();               // the first error of any step, or success
//
// Decided once for every writer:
// - The temporary name is kTemporaryPrefix and random letters in the target's folder: short, so a
//   target name of any legal length works; never an existing name (O_EXCL, O_NOFOLLOW), so no
//   other run's file and no file of the user is opened, replaced or removed.
// - The temporary file is locked (flock) while it is ours. A temporary of this prefix that is
//   older than this run, owned by us and not locked was left by a run that was killed; it is
//   removed when the next write goes to the same folder.
// - The new file keeps the mode of the file it replaces and, where we may, its owner and group.
// - The file is flushed (fsync) before the rename, the folder after it.
// - A target that is a symbolic link: the file it points to is replaced and the link stays.
// - A target with more hard links: the name written gets the new file, the other names keep the
//   old one (a rename cannot do otherwise, and rewriting in place could lose the file on a crash).
//
// Failures can be injected for tests through FaultSeam (Create, Write, Flush, Rename).

#include "shell/UniqueFd.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace korvan {

// The start of every temporary file name of ours.
inline constexpr std::string_view kTemporaryPrefix = ".korvan~";

class ReplacingFile {
public:
    // Creates the temporary file beside the target (see above). Refuses a target that is a folder.
    static std::unique_ptr<ReplacingFile> Create(const std::filesystem::path& target, std::error_code& ec);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends bytes (buffered). After a failure further writes do nothing; Commit reports it.
    bool Write(std::string_view bytes);
    // Writes what is buffered, flushes it to the disk and renames it over the target. On any
    // failure the target is untouched and the temporary removed.
    std::error_code Commit();
    // The same, with a last step between the flush and the rename: given the flushed file's
    // descriptor (to read its state, not to write), it may veto the rename with an error.
    std::error_code Commit(const std::function<std::error_code(int fd)>& beforeRename);
    // Removes the temporary file now; the target stays as it was.
    void Abandon();

    // Where a failed Write or Commit stopped: writing the bytes, flushing them to the disk, or
    // renaming the file over the target.
    enum class Step { Write, Flush, Rename };
    Step FailedStep() const { return failedStep_; }

    // The file replaced (a symbolic link resolved).
    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    ReplacingFile(std::filesystem::path target, std::filesystem::path temporary, UniqueFd fd)
        : target_(std::move(target)), temporary_(std::move(temporary)), fd_(std::move(fd))
    {
    }
    bool Flush();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    UniqueFd fd_;
    std::string buffer_;
    std::error_code error_;
    bool committed_ = false;
    Step failedStep_ = Step::Write;
};

// Removes the temporary files of ours in folder that runs killed before they finished (older than
// this run, owned by us, not locked). ReplacingFile::Create does it; exposed for tests.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

} // namespace korvan
