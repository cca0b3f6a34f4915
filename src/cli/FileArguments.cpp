/*
 * Gathers and checks the file and folder arguments of commands, and prints the stderr lines for
 * those a command cannot use. GatherFiles merges FILE arguments with a --files-from list and then,
 * under --recursive, turns folders into the files a walk finds. CheckFileArgument and
 * RegularFileArguments filter the names through CheckRegularFile. WriteRunEnd counts the files a
 * write run left unwritten: Skipped and NotWritten print a line each, and Finish prints the count
 * line, so Finish must come last. SkipReason asks the file system only when the report is made,
 * after the run.
 */
#include "cli/FileArguments.h"

#include "cli/CliTexts.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "compare/FileListing.h"
#include "shell/FileAttributes.h"
#include "shell/FileSearch.h"
#include "shell/RegularFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>

namespace korvan::cli {

void AddFileListOptions(CLI::App& command, FileListOptions& options, const std::string& description,
                        bool folders)
{
    // FILE is optional here, so a command can run from --files-from alone; GatherFiles complains
    // when neither is given.
    command.add_option("FILE", options.files, description);
    command
        .add_option("--files-from", options.filesFrom,
                    "Also the files named in LIST (- for standard input), one per line or separated by NUL "
                    "characters")
        ->type_name("LIST");
    if (folders)
        command.add_flag("-r,--recursive", options.recursive,
                         "A folder given stands for the *.mp3 files in it and in all its subfolders");
}

namespace {

// The names of a list: NUL-separated when it holds a NUL, else one per line; empty entries are
// passed over.
std::vector<std::string> SplitList(const std::string& text)
{
    // One NUL anywhere switches the whole list to NUL separation, so names holding line feeds
    // survive: "a\nb.mp3\0c.mp3" gives two names, not three.
    const char separator = text.find('\0') != std::string::npos ? '\0' : '\n';
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // Empty entries come from doubled or trailing separators: "a\n\nb\n" gives a and b only.
        if (end > start)
            names.emplace_back(text, start, end - start);
        // When no separator is left, end is text.size(), and start moves past the end, which ends
        // the loop.
        start = end + 1;
    }
    return names;
}

} // namespace

std::optional<GatheredFiles> GatherFiles(CliContext& ctx, std::string_view command,
                                         const FileListOptions& options)
{
    // A copy, because names are moved out of it below; listed names follow the arguments in order.
    std::vector<std::string> given = options.files;
    if (!options.filesFrom.empty()) {
        std::string text;
        if (options.filesFrom == "-") {
            // All of standard input is read to end of file before any name is used.
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } else {
            std::ifstream list(options.filesFrom, std::ios::binary);
            if (!list) {
                // The reason is taken from errno as the failed open left it.
                const std::error_code why(errno, std::generic_category());
                Complain(ctx) << command << ": --files-from: " << EscapeControls(options.filesFrom) << ": "
                              << why.message() << '\n';
                return std::nullopt;
            }
            text.assign(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>());
        }
        for (std::string& name : SplitList(text))
            given.push_back(std::move(name));
    } else if (given.empty()) {
        Complain(ctx) << command << ": give FILE... or --files-from LIST\n";
        return std::nullopt;
    }
    GatheredFiles gathered;
    for (std::string& name : given) {
        std::error_code notFolder;
        // Without --recursive every name goes on as a file, folder or not, and is checked later;
        // an is_directory error such as a missing path also falls through as a file, so the file
        // check names it.
        if (!options.recursive || !std::filesystem::is_directory(name, notFolder)) {
            gathered.files.push_back(std::move(name));
            continue;
        }
        FileSearchOptions walk = ListingOptions(name, true);
        // Each folder's walk counts its unreadable subfolders into gathered.failed, and the files
        // it finds are appended after the names before it.
        walk.onUnreadableFolder = [&](const std::string& folder, std::error_code why) {
            ++gathered.failed;
            ReportUnreadableFolder(ctx, command, folder, why);
        };
        FindFiles(walk, [&](const FoundFile& file) {
            gathered.files.push_back(file.Path());
            return true;
        });
    }
    return gathered;
}

void RefuseFile(CliContext& ctx, std::string_view command, std::string_view path, const std::error_code& why)
{
    Complain(ctx) << command << ": " << EscapeControls(path) << ": " << why.message() << '\n';
}

bool CheckFileArgument(CliContext& ctx, std::string_view command, const std::string& path, bool mayBeMissing)
{
    const std::error_code why = CheckRegularFile(path);
    // A missing file passes only with mayBeMissing; any other error, such as a folder or a device,
    // is refused even then.
    if (!why || (mayBeMissing && why == std::errc::no_such_file_or_directory))
        return true;
    RefuseFile(ctx, command, path, why);
    return false;
}

std::vector<std::string> RegularFileArguments(CliContext& ctx, std::string_view command,
                                              const std::vector<std::string>& files, int& refused)
{
    std::vector<std::string> regular;
    for (const std::string& file : files) {
        // refused is added to, not reset, so the count can carry on from earlier steps such as
        // unreadable folders.
        if (CheckFileArgument(ctx, command, file))
            regular.push_back(file);
        else
            ++refused;
    }
    return regular;
}

std::error_code SkipReason(const std::filesystem::path& path)
{
    // A present error is itself the reason; only a file that checks writable now falls back to
    // permission_denied.
    if (const std::error_code why = CheckWritableFile(path))
        return why;
    // Writable again by now: it was write-protected when the run came to it.
    return std::make_error_code(std::errc::permission_denied);
}

namespace {

bool IsWriteProtection(const std::error_code& why)
{
    // Both errors mean write protection, so either one turns into "write_protected" and not into
    // "not_written" with a reason.
    return why == std::errc::permission_denied || why == std::errc::operation_not_permitted;
}

} // namespace

void PutSkipProblem(nlohmann::ordered_json& row, const std::filesystem::path& path)
{
    const std::error_code why = SkipReason(path);
    if (IsWriteProtection(why)) {
        // No "reason" key in this case; only the other problems carry the system's words.
        row["problem"] = ProblemCode(NameProblem::WriteProtected);
        return;
    }
    row["problem"] = kNotWrittenCode;
    row["reason"] = why.message();
}

void SayWritten(CliContext& ctx, std::string_view command, const std::filesystem::path& path)
{
    if (ctx.verbose)
        Complain(ctx) << command << ": " << EscapeControls(path.string()) << ": written\n";
}

void WriteRunEnd::Skipped(const std::filesystem::path& path)
{
    // Counted before the reason is asked, so each skipped file counts once whatever its reason
    // turns out to be.
    ++notWritten_;
    const std::error_code why = SkipReason(path);
    if (IsWriteProtection(why)) {
        Complain(ctx_) << command_ << ": " << EscapeControls(path.string()) << ": "
                       << ProblemWords(NameProblem::WriteProtected) << '\n';
    } else {
        RefuseFile(ctx_, command_, path.string(), why);
    }
}

void WriteRunEnd::NotWritten(const std::filesystem::path& path, NameProblem problem)
{
    // Sent through Skipped, so it is counted there once and asked its reason now like any other
    // skipped file.
    if (problem == NameProblem::WriteProtected) {
        Skipped(path);
        return;
    }
    ++notWritten_;
    Complain(ctx_) << command_ << ": " << EscapeControls(path.string()) << ": " << ProblemWords(problem)
                   << '\n';
}

int WriteRunEnd::Finish()
{
    // Nothing is printed when every file was written, and 0 is returned.
    if (notWritten_ > 0)
        Complain(ctx_) << command_ << ": " << NotWrittenSummary(notWritten_) << '\n';
    return notWritten_;
}

void RefuseFolder(CliContext& ctx, std::string_view command, std::string_view path)
{
    Complain(ctx) << command << ": " << EscapeControls(path) << ": not a folder\n";
}

void ReportUnreadableFolder(CliContext& ctx, std::string_view command, std::string_view folder,
                            const std::error_code& why)
{
    Complain(ctx) << command << ": " << EscapeControls(folder)
                  << ": cannot read the folder: " << why.message() << '\n';
}

} // namespace korvan::cli
