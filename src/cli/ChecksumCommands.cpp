/*
 * Registers the crc and compare subcommands and runs them once CLI11 has parsed the command line.
 * Each subcommand has an options struct held by a shared_ptr, which CLI11 fills during parsing.
 * The subcommand's callback then passes that struct to RunCrc or RunCompare and stores the
 * returned exit code in ctx.exitCode. RunCrc gathers the paths and prints one line per file from
 * ChecksumFiles' callback. RunCompare calls CompareTwoFiles once behind a progress display, then
 * turns the outcome into a sentence or a JSON object and an exit code.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "compare/Checksum.h"
#include "compare/ChecksumEngine.h"
#include "compare/TwoFileCompare.h"
#include "shell/TextHelpers.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// ---- formatting ----

nlohmann::ordered_json PathJson(const std::string& key, const std::string& path)
{
    // ordered_json keeps keys in insertion order, so the path key put here comes first and every
    // key added later follows it in the printed line.
    nlohmann::ordered_json j;
    PutPath(j, key, path);
    return j;
}

// Equal and identical give 0 and different gives 1. CrcFailed, ReadError and any value outside the
// listed ones fall out of the switch to 3.
int ExitCodeOf(CompareOutcome outcome)
{
    switch (outcome) {
    case CompareOutcome::CrcEqual:
    case CompareOutcome::ContentsIdentical:
        return kExitOk;
    case CompareOutcome::CrcDifferent:
    case CompareOutcome::ContentsDifferent:
        return kExitFailed;
    case CompareOutcome::CrcFailed:
    case CompareOutcome::ReadError:
        break;
    }
    return kExitUnreadable;
}

// ---- crc ----

struct CrcOptions {
    bool json = false;
    // Set by -0: each line then ends in a NUL and the path goes out without escaping.
    bool null = false;
    FileListOptions fileList;
};

int RunCrc(const CrcOptions& options, CliContext& ctx)
{
    // An empty result ends the command at once with the usage code; nothing more is printed here.
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "crc", options.fileList);
    if (!gathered)
        return kExitUsage;
    // Paths that gathering already counted as failed make the exit 1, even when every gathered
    // file reads.
    int code = gathered->failed > 0 ? kExitFailed : kExitOk;
    const std::vector<std::string>& files = gathered->files;
    // One engine run over all files: they are read on every core, the lines still come in order.
    ChecksumFiles(files, {}, [&](std::size_t index, const FileChecksum& result) {
        const std::string& path = files[index];
        // A read error sets the exit to 1 but the run goes on. With --json the error is an object
        // on stdout; otherwise RefuseFile reports it.
        if (result.error) {
            code = kExitFailed;
            if (options.json) {
                nlohmann::ordered_json j = PathJson("path", path);
                j["error"] = result.error.message();
                ctx.out << JsonLine(j) << '\n';
            } else {
                RefuseFile(ctx, "crc", path, result.error);
            }
        } else if (options.json) {
            nlohmann::ordered_json j = PathJson("path", path);
            j["crc32"] = CrcHex8(result.crc);
            ctx.out << JsonLine(j) << '\n';
        } else {
            if (options.null) // a NUL ends the line: the name goes out as it is
                ctx.out << CrcHex8(result.crc) << "  " << path << '\0';
            else
                ctx.out << ChecksumLine(CrcHex8(result.crc), path);
        }
        return true;
    });
    return code;
}

// ---- compare ----

struct CompareOptions {
    bool content = false;
    bool skipTag = false;
    bool json = false;
    std::vector<std::string> files;
};

int RunCompare(const CompareOptions& options, CliContext& ctx)
{
    TerminalProgress progress(ctx);
    const CompareMethod method = options.content ? CompareMethod::Content : CompareMethod::Crc;
    CompareFailure failure;
    // Both at() calls hold because the FILE option is required and expects exactly two values.
    const CompareOutcome outcome = CompareTwoFiles(options.files.at(0), options.files.at(1), method,
                                                   options.skipTag, progress.Hooks(), &failure);
    progress.Clear();

    // failure.file 0 means no file failed; 1 points at the first path and any other value at the
    // second.
    const std::string* failedFile =
        failure.file == 0 ? nullptr : &options.files.at(failure.file == 1 ? 0 : 1);
    if (options.json) {
        nlohmann::ordered_json j = PathJson("file1", options.files[0]);
        PutPath(j, "file2", options.files[1]);
        j["method"] = options.content ? "content" : "crc";
        // True only together with --content; the parser already rejects --skip-tag alone through
        // needs().
        j["skip_tag"] = options.content && options.skipTag;
        j["outcome"] = CompareOutcomeCode(outcome);
        j["message"] = CompareOutcomeSentence(outcome);
        if (failedFile) {
            j["failed_file"] = failure.file;
            j["error"] = failure.error.message();
        }
        ctx.out << JsonLine(j) << '\n';
    } else {
        ctx.out << CompareOutcomeSentence(outcome) << '\n';
    }
    // Which file and why, in the system's words: the message alone does not say.
    if (failedFile)
        RefuseFile(ctx, "compare", *failedFile, failure.error);
    return ExitCodeOf(outcome);
}

} // namespace

void AddChecksumCommands(CLI::App& app, CliContext& ctx)
{
    // The options sit in a shared_ptr because CLI11 writes into their members during parsing, and
    // the callback reads them after this function has returned.
    auto crcOptions = std::make_shared<CrcOptions>();
    CLI::App* crc = app.add_subcommand(
        "crc", "Print the CRC-32 of files: 8 upper-case hex digits, two spaces, the path. "
               "A path holding a backslash, line feed or carriage return is written with "
               "\\\\, \\n, \\r and its line begins with a backslash, as the common checksum "
               "tools do. Regular files only");
    crc->add_flag("-0,--null", crcOptions->null,
                  "End each line with a NUL character instead of a line feed; names are not escaped");
    crc->add_flag("--json", crcOptions->json, "One JSON object per file (JSON Lines)");
    AddFileListOptions(*crc, crcOptions->fileList, "Files (with -r also folders: their *.mp3 files)", true);
    crc->callback([crcOptions, &ctx] { ctx.exitCode = RunCrc(*crcOptions, ctx); });

    auto compareOptions = std::make_shared<CompareOptions>();
    CLI::App* compare = app.add_subcommand(
        "compare", "Tell whether two files are the same, by CRC-32 or byte for byte.\n"
                   "Exit status: 0 equal or identical, 1 different, 3 a file could not be read");
    CLI::Option* content =
        compare->add_flag("--content", compareOptions->content, "Compare byte for byte instead of by CRC-32");
    compare
        ->add_flag("--skip-tag", compareOptions->skipTag,
                   "With --content: leave out an ID3v1 tag at the end of either file")
        ->needs(content);
    compare->add_flag("--json", compareOptions->json, "The outcome as one JSON object");
    // Exactly two paths are required, so RunCompare can index 0 and 1.
    compare->add_option("FILE", compareOptions->files, "The two files")->required()->expected(2);
    compare->callback([compareOptions, &ctx] { ctx.exitCode = RunCompare(*compareOptions, ctx); });
}

} // namespace korvan::cli
