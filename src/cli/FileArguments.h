#pragma once
// Files and folders named on the command line that a command cannot use are reported in one form
// by every command: "korvan2-cli: COMMAND: PATH: REASON", the reason in the system's words ("Not a
// regular file" for a device, FIFO or socket), control characters in the path escaped.

#include "cli/Commands.h"
#include "shell/SafeRename.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan::cli {

// The line for a file that could not be used.
void RefuseFile(CliContext& ctx, std::string_view command, std::string_view path, const std::error_code& why);

// True when path is a regular file (after links); otherwise refuses it (RefuseFile). A command that
// creates its file passes mayBeMissing, and a path that does not exist yet is accepted.
bool CheckFileArgument(CliContext& ctx, std::string_view command, const std::string& path,
                       bool mayBeMissing = false);

// The regular files among files, in their order; every other one is refused and counted in refused.
std::vector<std::string> RegularFileArguments(CliContext& ctx, std::string_view command,
                                              const std::vector<std::string>& files, int& refused);

// Why a write run skipped a file, in the system's words, asked after the run (CheckWritableFile):
// gone (renamed or deleted by another program meanwhile), not a regular file, a read-only file
// system, no permission; permission_denied for a file marked read-only.
std::error_code SkipReason(const std::filesystem::path& path);

// The "problem" of a JSON row for a file the write-protection rule kept out of a run:
// "write_protected" only when it is; otherwise "not_written", with the system's reason (SkipReason)
// in "reason", so that a file renamed away meanwhile is not called write-protected.
void PutSkipProblem(nlohmann::ordered_json& row, const std::filesystem::path& path);

// The end of a write run: a line for every file it did not write, then one counting them. A file the
// write-protection rule skipped is asked why only now, so that one another program renamed away
// meanwhile, or one on a read-only file system, is not called write-protected.
class WriteRunEnd {
public:
    WriteRunEnd(CliContext& ctx, std::string_view command) : ctx_(ctx), command_(command) {}
    // A file the write-protection rule skipped.
    void Skipped(const std::filesystem::path& path);
    // A file left as it was for a name problem; NameProblem::WriteProtected is a skipped file.
    void NotWritten(const std::filesystem::path& path, NameProblem problem);
    // Prints the count line; returns the number of files not written.
    int Finish();

private:
    CliContext& ctx_;
    std::string command_;
    int notWritten_ = 0;
};

// "korvan2-cli: COMMAND: PATH: not a folder" for a folder argument that is none (or is missing).
void RefuseFolder(CliContext& ctx, std::string_view command, std::string_view path);

// "korvan2-cli: COMMAND: FOLDER: cannot read the folder: REASON" for a folder a walk could not read.
void ReportUnreadableFolder(CliContext& ctx, std::string_view command, std::string_view folder,
                            const std::error_code& why);

} // namespace korvan::cli
