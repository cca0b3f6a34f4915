#include "cli/FileArguments.h"

#include "cli/CliTexts.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "shell/FileAttributes.h"
#include "shell/RegularFile.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace korvan::cli {

void RefuseFile(CliContext& ctx, std::string_view command, std::string_view path, const std::error_code& why)
{
    Complain(ctx) << command << ": " << EscapeControls(path) << ": " << why.message() << '\n';
}

bool CheckFileArgument(CliContext& ctx, std::string_view command, const std::string& path, bool mayBeMissing)
{
    const std::error_code why = CheckRegularFile(path);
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
        if (CheckFileArgument(ctx, command, file))
            regular.push_back(file);
        else
            ++refused;
    }
    return regular;
}

std::error_code SkipReason(const std::filesystem::path& path)
{
    if (const std::error_code why = CheckWritableFile(path))
        return why;
    // Writable again by now: it was write-protected when the run came to it.
    return std::make_error_code(std::errc::permission_denied);
}

namespace {

bool IsWriteProtection(const std::error_code& why)
{
    return why == std::errc::permission_denied || why == std::errc::operation_not_permitted;
}

} // namespace

void PutSkipProblem(nlohmann::ordered_json& row, const std::filesystem::path& path)
{
    const std::error_code why = SkipReason(path);
    if (IsWriteProtection(why)) {
        row["problem"] = ProblemCode(NameProblem::WriteProtected);
        return;
    }
    row["problem"] = kNotWrittenCode;
    row["reason"] = why.message();
}

void WriteRunEnd::Skipped(const std::filesystem::path& path)
{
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
