#pragma once
// The rename, fill and replace commands keep the playlists of the renamed files' folders in step
// when asked (--update-playlists): the lines that will change are shown with the files' rows, and
// rewritten after the run.

#include "cli/Commands.h"

#include "tagedit/PlaylistUpdate.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace korvan::cli {

inline constexpr const char* kUpdatePlaylistsHelp =
    "Rewrite the entries of the .m3u/.pls playlists of the renamed files' folders that name them "
    "(other lines and bytes kept)";

// The playlist lines the planned renames will change: "PLAYLIST:LINE: OLD => NEW" (or one JSON
// object each); with warn, a playlist that cannot be written is named on stderr. Returns how many
// of those.
int PrintPlaylistPreview(std::string_view command, const std::vector<PlaylistRename>& planned, bool json,
                         CliContext& ctx, bool warn = true);

// Rewrites the playlists for the renames the run made; each one left alone is named on stderr.
// Returns their number. The run's journal options decide whether the rewrites are journaled
// (UpdatePlaylistsAfterRenames).
int UpdatePlaylistsAfterRun(std::string_view command, const std::vector<PlaylistRename>& done,
                            CliContext& ctx, const BatchRunOptions& run);

} // namespace korvan::cli
