/*
 * Implements the "catalog add" subcommand, which appends the *.mp3 files of a folder to a catalog
 * file and prints how many were found, written and skipped as duplicates, either as text or as
 * JSON. AddCatalogAddCommand registers the options into a shared AddOptions, and the callback
 * passes them to RunCatalogAdd. RunCatalogAdd runs CheckFolder, then PrepareCatalog, then builds a
 * CatalogAdder, then calls AddFolder, which streams walked files to the adder in batches, and
 * finally calls Finish. Every failure is reported through Complain and ends with kExitFailed. Once
 * the adder has run, the summary is printed even when the run failed.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogLoader.h"
#include "shell/Cp1250.h"
#include "shell/FileSearch.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

struct AddOptions {
    std::string catalog;
    std::string folder;
    std::string label;
    // These flags are passed on negated: subfolders are walked when noSubdirs is false, checksums
    // are stored when noCrc is false, and duplicates are skipped when keepDuplicates is false.
    bool noSubdirs = false;
    bool noCrc = false;
    bool keepDuplicates = false;
    bool json = false;
    bool v2Fallback = false;
};

struct AddSummary {
    // found counts every file the adder reported on, including the unreadable one that ends a run;
    // written and duplicates come from the adder after Finish.
    std::size_t found = 0;
    std::size_t written = 0;
    std::size_t duplicates = 0;
};

// ---- formatting ----

void PrintSummary(const AddSummary& s, bool json, std::ostream& out)
{
    // ordered_json keeps the keys in the order written, for example
    // {"found":3,"written":2,"duplicates":1}.
    if (json) {
        out << nlohmann::ordered_json{{"found", s.found},
                                      {"written", s.written},
                                      {"duplicates", s.duplicates}}
                   .dump()
            << '\n';
    } else {
        out << "files found: " << s.found << ", written: " << s.written
            << ", skipped as duplicates: " << s.duplicates << '\n';
    }
}

// ---- command ----

int Fail(CliContext& ctx, const std::string& what, const std::string& why)
{
    // The path is escaped because it comes from the command line and may hold control characters.
    // The function always returns kExitFailed.
    Complain(ctx) << "catalog add: " << EscapeControls(what) << ": " << why << '\n';
    return kExitFailed;
}

// The folder to walk, as an absolute path; empty after a complaint.
std::string CheckFolder(const AddOptions& options, CliContext& ctx)
{
    std::error_code ec;
    // A relative path is resolved against the current directory and normalised, so "a/../b"
    // becomes the absolute path of b.
    const fs::path folder = fs::absolute(options.folder, ec).lexically_normal();
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (ec) {
        Fail(ctx, options.folder, ec.message());
        return {};
    }
    // A path that does not exist makes fs::status return not_found without setting ec, so it is
    // reported here as not a directory.
    if (!fs::is_directory(folderStatus)) {
        Fail(ctx, options.folder, std::make_error_code(std::errc::not_a_directory).message());
        return {};
    }
    // The caller treats an empty result as failure; a resolved absolute path is never empty.
    return folder.string();
}

// The catalog as the run needs it: appendable, and its records loaded when the duplicate test
// compares with them (a missing or empty, 0-byte, catalog has none). False after a complaint.
bool PrepareCatalog(const AddOptions& options, CliContext& ctx, CatalogTable& loaded)
{
    const CatalogAppendCheck check = CheckCatalogAppendable(options.catalog);
    switch (check.status) {
    case CatalogAppendStatus::Appendable:
        break;
    case CatalogAppendStatus::NotCatalog:
        Fail(ctx, options.catalog, kNotCatalogWords);
        return false;
    case CatalogAppendStatus::Unreadable:
        Fail(ctx, options.catalog, check.error.message());
        return false;
    case CatalogAppendStatus::NotWritable:
        Fail(ctx, options.catalog, "cannot write the catalog: " + check.error.message());
        return false;
    }
    // Records are loaded only when checksums are stored and duplicates are skipped; otherwise
    // loaded stays empty. Only an Unreadable load stops the run.
    if (!options.noCrc && !options.keepDuplicates) {
        const CatalogLoadResult load = LoadCatalog(options.catalog, loaded);
        if (load.status == CatalogLoadStatus::Unreadable) {
            Fail(ctx, options.catalog, load.error.message());
            return false;
        }
    }
    return true;
}

// The counting walk and the adding walk share these options, so both see the same files.
FileSearchOptions WalkOptions(const std::string& folder, const AddOptions& options)
{
    FileSearchOptions search;
    search.location = folder;
    search.mask = "*.mp3";
    search.subfolders = !options.noSubdirs;
    return search;
}

// Files handed to the adder at once: enough for the checksum engine to keep every core busy, few
// enough that the run's memory does not grow with the size of the disk.
constexpr std::size_t kFilesAtOnce = 256;

// Walks the folder and adds its files as they are found, a few hundred at a time. Returns the
// message that ends the run badly, or nothing.
std::string AddFolder(const std::string& folder, const AddOptions& options, CliContext& ctx,
                      CatalogAdder& adder, TerminalProgress& progress, AddSummary& summary)
{
    // Only a person at a terminal sees the percentage; for its total the tree is counted first.
    std::size_t total = 0;
    // When stderr is not a terminal, total stays 0. The std::max on the progress line then uses
    // found as the total, for example 5 of 5. The same max covers files that appeared between the
    // two walks.
    if (ctx.errIsTerminal)
        FindFiles(WalkOptions(folder, options), [&](const FoundFile&) {
            ++total;
            return true;
        });

    std::string failure;
    // addBatch returns false once a failure message is set, and the FindFiles callback returns
    // that value to stop the walk.
    const auto addBatch = [&](std::span<const FoundFile> files) {
        adder.AddAll(files,
                     [&](std::size_t index, CatalogAddOutcome outcome, const std::error_code& addError) {
                         ++summary.found;
                         switch (outcome) {
                         case CatalogAddOutcome::Written:
                         case CatalogAddOutcome::SkippedDuplicate:
                             break;
                         case CatalogAddOutcome::Unreadable:
                             // The failing file's path and the error are kept as the run's
                             // message, and false is returned to the adder.
                             failure = files[index].Path() + ": " + addError.message();
                             return false;
                         case CatalogAddOutcome::WriteFailed:
                             failure = options.catalog + ": cannot write the catalog: " + addError.message();
                             return false;
                         }
                         progress.Show(CatalogAddProgress(summary.found, std::max(total, summary.found)));
                         return true;
                     });
        return failure.empty();
    };

    // A folder that cannot be read is named, the run goes on, and its end says something failed.
    std::size_t unreadableFolders = 0;
    FileSearchOptions walk = WalkOptions(folder, options);
    // The progress line is cleared before the report so the two do not share a line.
    walk.onUnreadableFolder = [&](const std::string& unreadable, std::error_code reason) {
        ++unreadableFolders;
        progress.Clear();
        ReportUnreadableFolder(ctx, "catalog add", unreadable, reason);
    };
    std::vector<FoundFile> batch;
    batch.reserve(kFilesAtOnce);
    // A batch is handed over each time it reaches 256 files. With 600 files, batches go out at 256
    // and 512, and the last 88 are sent below.
    FindFiles(walk, [&](const FoundFile& file) {
        batch.push_back(file);
        if (batch.size() < kFilesAtOnce)
            return true;
        const bool goOn = addBatch(batch);
        batch.clear();
        return goOn;
    });
    // The remainder is skipped after a failure, because the walk has already stopped.
    if (failure.empty() && !batch.empty())
        addBatch(batch);
    // The unreadable-folder note is used only when no other failure happened, so the first hard
    // error is the one reported, for example "2 folders could not be read; their files are not in
    // the catalog".
    if (unreadableFolders > 0 && failure.empty())
        failure = std::to_string(unreadableFolders) + (unreadableFolders == 1 ? " folder" : " folders") +
                  " could not be read; their files are not in the catalog";
    return failure;
}

int RunCatalogAdd(const AddOptions& options, CliContext& ctx)
{
    const std::string folder = CheckFolder(options, ctx);
    if (folder.empty())
        return kExitFailed;
    CatalogTable loaded;
    if (!PrepareCatalog(options, ctx, loaded))
        return kExitFailed;

    AddSummary summary;
    std::string failure;
    {
        TerminalProgress progress(ctx);
        // Another program adding to or rewriting the catalog holds its lock: the run waits, and a
        // person at a terminal is told why nothing moves.
        bool toldWaiting = false;
        CatalogLock::WaitHook waiting;
        if (ctx.errIsTerminal)
            waiting = [&] {
                // std::exchange makes the waiting note appear at most once per run.
                if (!std::exchange(toldWaiting, true))
                    progress.Message(options.catalog + ": waiting for another program writing the catalog");
            };
        CatalogAdder adder(
            loaded, options.catalog,
            {Utf8ToCp1250(options.label), !options.noCrc, !options.keepDuplicates, options.v2Fallback},
            waiting);
        failure = AddFolder(folder, options, ctx, adder, progress, summary);
        // A close error replaces the result only when nothing failed before it.
        if (const std::error_code closeError = adder.Finish(); closeError && failure.empty())
            failure = options.catalog + ": cannot write the catalog: " + closeError.message();
        // The counts are read after Finish, so they cover the whole run.
        summary.written = adder.Written();
        summary.duplicates = adder.Duplicates();
    }
    PrintSummary(summary, options.json, ctx.out);
    if (!failure.empty()) {
        Complain(ctx) << failure << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

void AddCatalogAddCommand(CLI::App& catalog, CliContext& ctx)
{
    // A shared_ptr keeps the options alive after this function returns; CLI11 fills them during
    // parsing and the callback reads them.
    auto options = std::make_shared<AddOptions>();
    CLI::App* add = catalog.add_subcommand(
        "add", "Add the MP3 files of a folder (a disk) to a catalog, creating the catalog when it does\n"
               "not exist. Files whose CRC-32 is already in the catalog are not written.\n"
               "Exit status: 0 done, 1 the catalog, a file or a folder could not be read or written");
    add->add_option("CATALOG", options->catalog, "The catalog file (.kvk)")->required();
    add->add_option("DIR", options->folder, "The folder to add")->required();
    add->add_option("--label", options->label, "The disk label every record carries")
        ->required()
        ->check(
            [](const std::string& label) { return label.empty() ? std::string("the label is empty") : ""; });
    add->add_flag("--no-subdirs", options->noSubdirs, "Only the folder itself, not its subfolders");
    add->add_flag("--no-crc", options->noCrc,
                  "Store no checksums: each file's head and tag are read, not its audio (faster; "
                  "duplicates cannot be recognised)");
    add->add_flag("--keep-duplicates", options->keepDuplicates,
                  "Write files whose checksum is already in the catalog as well");
    add->add_flag("--v2-fallback", options->v2Fallback,
                  "A file without an ID3v1 tag is recorded with its ID3v2 values, converted as tag from-v2 "
                  "converts them");
    add->add_flag("--json", options->json, "The summary as one JSON object");
    // CLI11 runs the callback only when "add" was given, and the exit code is stored in ctx.
    add->callback([options, &ctx] { ctx.exitCode = RunCatalogAdd(*options, ctx); });
}

} // namespace korvan::cli
