#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "tagedit/Playlist.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

struct PlaylistOptions {
    bool pls = false;
    bool absolute = false;
    std::string name;
    std::string folder = ".";
};

// The folder as absolute entries name it: no "." or ".." steps and no trailing slash.
fs::path EntryFolder(const std::string& folder, std::error_code& ec)
{
    fs::path path = fs::absolute(folder, ec).lexically_normal();
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path;
}

int RunPlaylist(const PlaylistOptions& options, CliContext& ctx)
{
    if (options.name.empty()) {
        Complain(ctx) << "playlist: NAME must not be empty\n";
        return kExitUsage;
    }
    std::error_code ec;
    const fs::path folder = EntryFolder(options.folder, ec);
    if (ec) {
        RefuseFile(ctx, "playlist", options.folder, ec);
        return kExitFailed;
    }
    const PlaylistResult result =
        WritePlaylist(options.name, options.pls ? PlaylistFormat::Pls : PlaylistFormat::M3u,
                      options.absolute ? PlaylistEntries::Absolute : PlaylistEntries::Relative, folder);
    if (!result.created) {
        Complain(ctx) << "playlist: cannot create " << EscapeControls(result.path.string()) << ": "
                      << result.error.message() << '\n';
        return kExitFailed;
    }
    if (result.error) {
        Complain(ctx) << "playlist: " << EscapeControls(result.path.string()) << ": "
                      << result.error.message() << " (nothing written)\n";
        return kExitFailed;
    }
    if (result.entries == 0)
        Complain(ctx) << "playlist: no MP3 files in " << EscapeControls(folder.string())
                      << ": the playlist is empty\n";
    ctx.out << EscapeControls(result.path.string()) << '\n';
    return kExitOk;
}

} // namespace

void AddPlaylistCommand(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<PlaylistOptions>();
    CLI::App* cmd = app.add_subcommand(
        "playlist", "Write a playlist of every MP3 file of a folder (sorted by name bytes, CR LF lines) and "
                    "print its path");
    cmd->add_flag("--pls", options->pls, "PLS format (default: M3U)");
    cmd->add_flag("--absolute", options->absolute, "Entries with the full path (default: ./name)");
    cmd->add_option("NAME", options->name,
                    "Playlist name without extension: .m3u or .pls is always appended; a name without a "
                    "folder part lands in DIR")
        ->required();
    cmd->add_option("DIR", options->folder,
                    "Folder whose MP3 files are listed (default: the current folder)");
    cmd->callback([options, &ctx] { ctx.exitCode = RunPlaylist(*options, ctx); });
}

} // namespace korvan::cli
