#pragma once
// Files and folders named on the command line that a command cannot use are reported in one form
// by every command: "korvan2-cli: COMMAND: PATH: REASON", the reason in the system's words ("Not a
// regular file" for a device, FIFO or socket), control characters in the path escaped.

#include "cli/Commands.h"
#include "shell/SafeRename.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace CLI {
class App;
}

namespace korvan::cli {

// The FILE... of a command, from the arguments and from a list (--files-from), and, for commands
// that take them, folders standing for their MP3 files (-r/--recursive).
struct FileListOptions {
    std::vector<std::string> files;
    std::string filesFrom;
    bool recursive = false;
};

// Adds FILE..., --files-from and, when folders is set, -r/--recursive to the command.
void AddFileListOptions(CLI::App& command, FileListOptions& options, const std::string& description,
                        bool folders);

struct GatheredFiles {
    std::vector<std::string> files;
    int failed = 0; // folders that could not be walked, each named on stderr
};

// The files a command works on: the arguments, then the names --files-from lists (FILE, or - for
// standard input; separated by NUL when the list holds one, by line feeds otherwise). With
// --recursive a folder stands for the *.mp3 files of its tree, in walk order. Nothing (after a
// message) when no file is given at all or the list cannot be read: a usage error.
std::optional<GatheredFiles> GatherFiles(CliContext& ctx, std::string_view command,
                                         const FileListOptions& options);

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

// With -v/--verbose: "korvan2-cli: COMMAND: PATH: written" for a file a write run changed (PATH as
// the file is named afterwards); nothing otherwise.
void SayWritten(CliContext& ctx, std::string_view command, const std::filesystem::path& path);

// "korvan2-cli: COMMAND: PATH: not a folder" for a folder argument that is none (or is missing).
void RefuseFolder(CliContext& ctx, std::string_view command, std::string_view path);

// "korvan2-cli: COMMAND: FOLDER: cannot read the folder: REASON" for a folder a walk could not read.
void ReportUnreadableFolder(CliContext& ctx, std::string_view command, std::string_view folder,
                            const std::error_code& why);

} // namespace korvan::cli
