#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"

#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"
#include "compare/Duplicates.h"
#include "shell/FileSearch.h"
#include "shell/TextHelpers.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

struct DupesOptions {
    bool recursive = false;
    bool audio = false;
    bool json = false;
    bool null = false;
    std::string folder;
};

// Each group of equal files as its paths, each ended by a NUL, and one more NUL after the group;
// the groups in the order of their first file. A group's last file is every other member's
// partner, and the partner of the last is an earlier member: the higher index of a row names it.
void PrintGroups(const std::vector<DuplicateCandidate>& candidates, const std::vector<DuplicateRow>& rows,
                 CliContext& ctx)
{
    std::vector<std::size_t> lasts; // one per group, in order of first appearance
    std::vector<std::vector<std::size_t>> members;
    for (const DuplicateRow& row : rows) {
        const std::size_t last = std::max(row.file, row.partner);
        const auto at = std::find(lasts.begin(), lasts.end(), last);
        if (at == lasts.end()) {
            lasts.push_back(last);
            members.push_back({row.file});
        } else {
            members[static_cast<std::size_t>(at - lasts.begin())].push_back(row.file);
        }
    }
    for (const std::vector<std::size_t>& group : members) {
        for (const std::size_t k : group)
            WritePathLine(ctx.out, candidates[k].path, true);
        ctx.out << '\0';
    }
}

int RunDupes(const DupesOptions& options, CliContext& ctx)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(options.folder, ec)) {
        RefuseFolder(ctx, "dupes", options.folder);
        return kExitFailed;
    }
    FileSearchOptions search;
    search.location = options.folder;
    search.mask = "*.mp3";
    search.subfolders = options.recursive;
    // A folder that cannot be read may hold the copy of any file: it is named, and the run ends as
    // failed without claiming there are no duplicates.
    bool unreadable = false;
    search.onUnreadableFolder = [&](const std::string& folder, std::error_code reason) {
        unreadable = true;
        ReportUnreadableFolder(ctx, "dupes", folder, reason);
    };
    // Each found file is kept as a candidate at once (its path and size): no list of found files
    // beside the candidates.
    std::vector<DuplicateCandidate> candidates;
    FindFiles(search, [&](const FoundFile& file) {
        DuplicateCandidate c;
        c.path = file.Path();
        c.size = file.size;
        candidates.push_back(std::move(c));
        return true;
    });
    KeepSizeCandidates(candidates, options.audio);
    ChecksumCandidates(candidates, {options.audio, 0}, [&](std::size_t k, const FileChecksum& result) {
        if (result.error) {
            unreadable = true;
            RefuseFile(ctx, "dupes", candidates[k].path, result.error);
        }
    });

    const std::vector<DuplicateRow> rows = PairByChecksum(candidates);
    if (options.null)
        PrintGroups(candidates, rows, ctx);
    else
        for (const DuplicateRow& row : rows) {
            const DuplicateCandidate& file = candidates[row.file];
            const DuplicateCandidate& partner = candidates[row.partner];
            if (options.json) {
                nlohmann::ordered_json obj;
                PutPath(obj, "file", file.path);
                PutPath(obj, "partner", partner.path);
                obj["crc"] = CrcHex8(file.crc);
                ctx.out << JsonLine(obj) << '\n';
            } else {
                // A line feed in a name would otherwise split the row in two.
                ctx.out << EscapeControls(file.path) << " = " << EscapeControls(partner.path) << '\n';
            }
        }
    if (rows.empty() && !unreadable)
        Notice(ctx) << "dupes: " << kNoDuplicatesWords << '\n';
    return unreadable ? kExitFailed : kExitOk;
}

} // namespace

void AddDupesCommand(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<DupesOptions>();
    CLI::App* dupes = app.add_subcommand(
        "dupes", "List MP3 files of a folder with identical content, in pairs: every file of a group\n"
                 "once, beside the last other file of its group (\"A = B\").\n"
                 "Exit status: 0 done (with or without duplicates), 1 a file or folder could not be read");
    dupes->add_flag("-r,--recursive", options->recursive, "Include the subfolders");
    dupes->add_flag("--audio", options->audio,
                    "Compare only the MPEG audio, so copies whose ID3v1 or ID3v2 tags differ pair up");
    CLI::Option* json =
        dupes->add_flag("--json", options->json, "One JSON object per row: file, partner, crc (JSON Lines)");
    dupes
        ->add_flag("-0,--null", options->null,
                   "Print each group of equal files as its paths, each ended by a NUL character and not "
                   "escaped, and one more NUL after the group")
        ->excludes(json);
    dupes->add_option("DIR", options->folder, "The folder to search")->required();
    dupes->callback([options, &ctx] { ctx.exitCode = RunDupes(*options, ctx); });
}

} // namespace korvan::cli
