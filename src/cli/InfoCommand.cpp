#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/Id3v2Format.h"
#include "cli/InfoFormat.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"

#include "formats/AudioInfo.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

struct InfoOptions {
    bool json = false;
    FileListOptions fileList;
};

int RunInfo(const InfoOptions& options, CliContext& ctx)
{
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "info", options.fileList);
    if (!gathered)
        return kExitUsage;
    int code = gathered->failed > 0 ? kExitFailed : kExitOk;
    std::string line;
    for (const std::string& path : gathered->files) {
        // A fresh object per file: a reused one keeps the last header candidate of the previous
        // file when this one has none, and the JSON would show another file's values.
        TAudioInfo info;
        info.WithId3v2 = true;
        const std::error_code ec = info.LoadFromFile(path);
        if (ec) {
            code = kExitFailed;
            if (options.json)
                ctx.out << JsonLine(InfoErrorJson(path, ec.message())) << '\n';
            else
                RefuseFile(ctx, "info", path, ec);
            continue;
        }
        // Only a file that starts with an ID3v2 header costs TagLib anything.
        const std::optional<Id3v2Fields>& v2 = info.Id3v2;
        if (options.json) {
            line.clear();
            AppendInfoJson(line, path, info, v2);
            line += '\n';
            ctx.out << line;
        } else {
            ctx.out << InfoText(path, info, v2);
        }
    }
    return code;
}

} // namespace

void AddInfoCommand(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand(
        "info", "Show MPEG audio properties and the ID3v1 tag of MP3 files, with the ID3v2 tag a file has "
                "and the fields whose ID3v2 value players show instead of the ID3v1 one");
    info->add_flag("--json", options->json, "One JSON object per file (JSON Lines)");
    AddFileListOptions(*info, options->fileList, "MP3 files (with -r also folders)", true);
    info->callback([options, &ctx] { ctx.exitCode = RunInfo(*options, ctx); });
}

} // namespace korvan::cli
