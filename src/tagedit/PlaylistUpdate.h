#pragma once
// Playlists that follow a run's renames. For the renames of a run (old path -> new path), the
// .m3u and .pls files of the renamed files' folders that name a renamed file get those entries
// rewritten: the same form (relative, absolute, file URI, PLS key), only the name changed; every
// other byte of the file, line ends and BOM included, stays.

#include "tagedit/BatchTags.h"
#include "tagedit/PreviewRow.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace korvan {

struct RenamePlan;
struct ReplacePlan;

struct PlaylistRename {
    std::filesystem::path from;
    std::filesystem::path to;
};

struct PlaylistLineChange {
    std::size_t line = 0; // 1-based
    std::string before;   // the whole line (bytes, no line end)
    std::string after;
};

struct PlaylistFileUpdate {
    std::filesystem::path path;
    std::vector<PlaylistLineChange> changes;
    std::string newBytes;
    // Why the playlist cannot be updated: it cannot be read (whether it names a renamed file is
    // unknown; changes is empty) or written (read-only). It is named and left as it is.
    std::error_code cannotUpdate;
};

// The renames of a plan: those it will make (done false), or those it made (done true, after the
// run carried it out).
std::vector<PlaylistRename> PlaylistRenamesOf(const RenamePlan& plan, bool done);
std::vector<PlaylistRename> PlaylistRenamesOf(const ReplacePlan& plan, bool done);

// The playlists of the renamed files' folders that name a renamed file, with their new bytes.
// Reads the playlists; changes nothing. Renames whose name stays are ignored.
std::vector<PlaylistFileUpdate> PlanPlaylistUpdates(const std::vector<PlaylistRename>& renames);

// Preview rows: per playlist a row naming it, then "old line => new line" for each changed line;
// a playlist that cannot be written is flagged with the reason.
std::vector<PreviewRow> PlaylistPreviewRows(const std::vector<PlaylistFileUpdate>& updates);

struct PlaylistUpdateReport {
    int done = 0;
    struct Failure {
        std::filesystem::path path;
        std::error_code error;
    };
    std::vector<Failure> failed; // skipped read-only playlists and failed rewrites
};

// For the renames a run carried out: plans again from the playlists' present bytes and rewrites
// each (through a replacing file: atomic, mode kept). With the run's journal turned on, the
// playlists are a batch of their own ("update playlists", taken back before the renames), each
// recorded whole before it is touched; a journal failure leaves that playlist and the rest
// untouched. Read-only playlists are skipped and named.
PlaylistUpdateReport UpdatePlaylistsAfterRenames(const std::vector<PlaylistRename>& renames,
                                                 const BatchRunOptions& run);

} // namespace korvan
