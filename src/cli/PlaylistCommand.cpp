/*
 * Runs the playlist command in two modes. Without --check it drafts a playlist of a folder's MP3
 * files and writes it. It then checks the written text against mpv and VLC and reports the entries
 * they would miss, while still succeeding. With --check it reads an existing playlist and reports
 * the failing entries as text lines or JSON Lines rows. CLI11 fills a shared PlaylistOptions
 * during parsing, and the callback hands it to RunPlaylist; the preview and after-run update used
 * by the renaming commands live here too.
 */
#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/PlaylistUpdates.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "tagedit/Playlist.h"
#include "tagedit/PlaylistCheck.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

// A non-empty check selects check mode, and a NAME is then not allowed.
struct PlaylistOptions {
    bool pls = false;
    bool absolute = false;
    bool uri = false;
    bool force = false;
    bool json = false;
    bool null = false;
    std::string check;
    std::string name;
    std::string folder = ".";
};

// The folder as absolute entries name it: no "." or ".." steps and no trailing slash.
fs::path EntryFolder(const std::string& folder, std::error_code& ec)
{
    fs::path path = fs::absolute(folder, ec).lexically_normal();
    // A trailing slash leaves an empty filename after normalising, so "/home/u/b/" becomes
    // "/home/u/b". The root "/" has no filename either, but it is kept as it is.
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// "FILE:LINE: ENTRY: PLAYER: why" for every player an entry fails in.
void PrintFailures(const fs::path& playlist, const PlaylistCheckResult& result, std::ostream& out)
{
    // Only failing verdicts print. An entry that every player opens produces no line, and an entry
    // failing in both players gives two lines.
    for (const EntryCheck& check : result.entries)
        for (const Player player : kPlayers) {
            // verdicts is indexed by the Player enum value, one slot for each player in kPlayers.
            const PlayerVerdict& verdict = check.verdicts[static_cast<size_t>(player)];
            if (verdict.fault == EntryFault::None)
                continue;
            out << EscapeControls(playlist.string()) << ':' << check.entry.line << ": "
                << EscapeControls(check.entry.text) << ": " << PlayerName(player) << ": "
                << EntryFaultEnglish(verdict.fault) << '\n';
        }
}

void PrintJson(const fs::path& playlist, const PlaylistCheckResult& result, CliContext& ctx)
{
    // Unlike the text form, every entry gets a row, with ok true when no player fails it.
    for (const EntryCheck& check : result.entries) {
        nlohmann::ordered_json row;
        PutPath(row, "playlist", playlist.string());
        row["line"] = check.entry.line;
        PutPath(row, "entry", check.entry.text);
        row["remote"] = check.remote;
        row["ok"] = !check.Fails();
        nlohmann::ordered_json players = nlohmann::ordered_json::object();
        for (const Player player : kPlayers) {
            const PlayerVerdict& verdict = check.verdicts[static_cast<size_t>(player)];
            nlohmann::ordered_json one;
            one["ok"] = verdict.fault == EntryFault::None;
            // Remote entries name no local file, so a resolved path is given only for local
            // entries that resolved to something.
            if (!check.remote && !verdict.path.empty())
                PutPath(one, "path", verdict.path);
            if (verdict.fault != EntryFault::None) {
                one["reason"] = std::string(EntryFaultCode(verdict.fault));
                one["message"] = std::string(EntryFaultEnglish(verdict.fault));
            }
            // Mpv is keyed "mpv" and every other player "vlc".
            players[player == Player::Mpv ? "mpv" : "vlc"] = one;
        }
        row["players"] = players;
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunCheck(const PlaylistOptions& options, CliContext& ctx)
{
    // A NAME beside --check is a usage error, since check mode only reads.
    if (!options.name.empty()) {
        Complain(ctx) << "playlist: --check takes the playlist FILE alone\n";
        return kExitUsage;
    }
    const fs::path playlist = options.check;
    const PlaylistCheckResult result = CheckPlaylistFile(playlist);
    if (result.error) {
        RefuseFile(ctx, "playlist", options.check, result.error);
        return kExitFailed;
    }
    // Refused before any entry is judged, because line-based parsing means nothing for text
    // holding NUL bytes or UTF-16.
    if (!result.contents.text) {
        Complain(ctx) << "playlist: " << EscapeControls(options.check)
                      << ": not a text playlist (NUL bytes or UTF-16)\n";
        return kExitFailed;
    }
    if (options.json)
        PrintJson(playlist, result, ctx);
    else
        PrintFailures(playlist, result, ctx.out);
    const int failing = result.Failing();
    // The summary goes to stderr in text mode only, so JSON output stays rows alone. The exit
    // status is 1 whenever any entry fails, in either mode.
    if (failing > 0 && !options.json)
        Complain(ctx) << "playlist: " << EscapeControls(options.check) << ": " << failing << " of "
                      << result.entries.size() << " entries fail in a player\n";
    return failing == 0 ? kExitOk : kExitFailed;
}

int RunPlaylist(const PlaylistOptions& options, CliContext& ctx)
{
    if (!options.check.empty())
        return RunCheck(options, ctx);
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
    // --uri is tested first. The two flags are also declared exclusive, so at most one is set.
    const PlaylistEntries entries = options.uri        ? PlaylistEntries::Uri
                                    : options.absolute ? PlaylistEntries::Absolute
                                                       : PlaylistEntries::Relative;
    const PlaylistFormat format = options.pls ? PlaylistFormat::Pls : PlaylistFormat::M3u;
    const PlaylistDraft draft = DraftPlaylist(options.name, format, entries, folder);
    PlaylistWriteOptions write;
    write.replaceExisting = options.force;
    const PlaylistResult result = WritePlaylistDraft(draft, write);
    // Not created means either the file exists without --force or creating it failed with the
    // error code shown.
    if (!result.created) {
        Complain(ctx) << "playlist: cannot create " << EscapeControls(result.path.string()) << ": "
                      << (result.exists ? std::string("the file exists (--force replaces it)")
                                        : result.error.message())
                      << '\n';
        return kExitFailed;
    }
    // The file was created but writing into it failed.
    if (result.error) {
        Complain(ctx) << "playlist: " << EscapeControls(result.path.string()) << ": "
                      << result.error.message() << " (nothing written)\n";
        return kExitFailed;
    }
    // A notice only: the playlist was still written, with absolute entries.
    if (result.absoluteInstead)
        Complain(ctx) << "playlist: no relative way from "
                      << EscapeControls(result.path.parent_path().string()) << " to "
                      << EscapeControls(folder.string())
                      << " that every player follows (a symbolic link on the way up): the entries are "
                         "absolute\n";
    // An empty folder still gives a written, empty playlist and exit status 0.
    if (result.entries == 0)
        Complain(ctx) << "playlist: no MP3 files in " << EscapeControls(folder.string())
                      << ": the playlist is empty\n";
    // Written as asked; the entries a player would miss are said, with the form that avoids it.
    const PlaylistCheckResult check =
        CheckPlaylistText(draft.text, format == PlaylistFormat::Pls ? PlaylistKind::Pls : PlaylistKind::M3u,
                          result.path.parent_path());
    // The draft text is checked against the playlist's own folder. Failures go to stderr but leave
    // the exit status at 0.
    if (check.Failing() > 0) {
        PrintFailures(result.path, check, ctx.err);
        Complain(ctx) << "playlist: " << check.Failing() << " entries fail in a player"
                      << (entries == PlaylistEntries::Uri ? "" : "; --uri writes entries every player opens")
                      << '\n';
    }
    // The path is the only thing printed on stdout, so a script can capture it. With --null it
    // ends in NUL and is not escaped.
    WritePathLine(ctx.out, result.path.string(), options.null);
    return kExitOk;
}

} // namespace

int PrintPlaylistPreview(std::string_view command, const std::vector<PlaylistRename>& planned, bool json,
                         CliContext& ctx, bool warn)
{
    // Counted only with warn, so a call with warn false returns 0 even when some playlists cannot
    // be written.
    int cannotUpdate = 0;
    for (const PlaylistFileUpdate& update : PlanPlaylistUpdates(planned)) {
        for (const PlaylistLineChange& change : update.changes) {
            if (json) {
                nlohmann::ordered_json row;
                PutPath(row, "playlist", update.path.string());
                row["line"] = change.line;
                PutPath(row, "old_line", change.before);
                PutPath(row, "new_line", change.after);
                // Every changed line of a playlist that cannot be written carries "not-updated";
                // otherwise problem is null.
                row["problem"] = update.cannotUpdate ? nlohmann::ordered_json("not-updated") : nullptr;
                ctx.out << JsonLine(row) << '\n';
            } else {
                ctx.out << EscapeControls(update.path.string()) << ':' << change.line << ": "
                        << EscapeControls(change.before) << " => " << EscapeControls(change.after) << '\n';
            }
        }
        if (update.cannotUpdate && warn) {
            ++cannotUpdate;
            Complain(ctx) << command << ": playlist " << EscapeControls(update.path.string()) << ": "
                          << update.cannotUpdate.message() << ": it will not be updated\n";
        }
    }
    return cannotUpdate;
}

int UpdatePlaylistsAfterRun(std::string_view command, const std::vector<PlaylistRename>& done,
                            CliContext& ctx, const BatchRunOptions& run)
{
    const PlaylistUpdateReport report = UpdatePlaylistsAfterRenames(done, run);
    for (const PlaylistUpdateReport::Failure& failure : report.failed)
        Complain(ctx) << command << ": playlist " << EscapeControls(failure.path.string()) << ": "
                      << failure.error.message() << ": not updated\n";
    // Each playlist left unrewritten counts as one failure toward the caller's exit status.
    return static_cast<int>(report.failed.size());
}

void AddPlaylistCommand(CLI::App& app, CliContext& ctx)
{
    // Shared so that the callback keeps the options alive after this function returns; CLI11
    // writes into them during parsing.
    auto options = std::make_shared<PlaylistOptions>();
    CLI::App* cmd = app.add_subcommand(
        "playlist", "Write a playlist of every MP3 file of a folder (sorted by name bytes, CR LF lines) and "
                    "print its path, or check an existing playlist with --check");
    cmd->add_flag("--pls", options->pls, "PLS format (default: M3U)");
    CLI::Option* absolute =
        cmd->add_flag("--absolute", options->absolute,
                      "Entries with the full path (default: relative to the playlist's folder, ./name)");
    cmd->add_flag("--uri", options->uri,
                  "Entries as file:// URIs, percent-encoded: every player opens names holding #, ?, %XX "
                  "or bytes that are not UTF-8")
        ->excludes(absolute);
    cmd->add_flag("--force", options->force, "Replace an existing playlist of that name");
    cmd->add_flag("-0,--null", options->null,
                  "End the printed path with a NUL character instead of a line feed; the name is not "
                  "escaped");
    CLI::Option* check =
        cmd->add_option(
               "--check", options->check,
               "Check FILE (.m3u or .pls): list the entries that mpv or VLC would not open, and why; "
               "exit 1 when any fails")
            ->type_name("FILE");
    // CLI11 rejects --json when --check is absent.
    cmd->add_flag("--json", options->json, "With --check: one JSON object per entry")->needs(check);
    cmd->add_option("NAME", options->name,
                    "Playlist name without extension: .m3u or .pls is always appended; a name without a "
                    "folder part lands in DIR");
    cmd->add_option("DIR", options->folder,
                    "Folder whose MP3 files are listed (default: the current folder)");
    cmd->callback([options, &ctx] { ctx.exitCode = RunPlaylist(*options, ctx); });
}

} // namespace korvan::cli
