#include "cli/Commands.h"
#include "cli/FileArguments.h"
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
    std::vector<std::string> files;
};

int RunInfo(const InfoOptions& options, CliContext& ctx)
{
    int code = kExitOk;
    std::string line;
    for (const std::string& path : options.files) {
        // A fresh object per file: a reused one keeps the last header candidate of the previous
        // file when this one has none, and the JSON would show another file's values.
        TAudioInfo info;
        const std::error_code ec = info.LoadFromFile(path);
        if (ec) {
            code = kExitFailed;
            if (options.json)
                ctx.out << JsonLine(InfoErrorJson(path, ec.message())) << '\n';
            else
                RefuseFile(ctx, "info", path, ec);
            continue;
        }
        if (options.json) {
            line.clear();
            AppendInfoJson(line, path, info);
            line += '\n';
            ctx.out << line;
        } else {
            ctx.out << InfoText(path, info);
        }
    }
    return code;
}

} // namespace

void AddInfoCommand(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Show MPEG audio properties and the ID3v1 tag of MP3 files");
    info->add_flag("--json", options->json, "One JSON object per file (JSON Lines)");
    info->add_option("FILE", options->files, "MP3 files")->required();
    info->callback([options, &ctx] { ctx.exitCode = RunInfo(*options, ctx); });
}

} // namespace korvan::cli
