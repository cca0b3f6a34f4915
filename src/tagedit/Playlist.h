#pragma once
// Playlists of the MP3 files of one folder, in the M3U or the PLS format, with entries relative to
// the folder ("./name") or absolute ("/folder/name"), lines ended by CR LF.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class PlaylistFormat { M3u, Pls };
enum class PlaylistEntries { Relative, Absolute };

// The names of every regular file of the folder whose name ends in ".mp3" in any letter case,
// hidden ones included, in Windows-1250 order (Cp1250NameLess: "B.mp3" before "a.mp3", "Ša" before "ča").
std::vector<std::string> PlaylistNames(const std::filesystem::path& folder, std::error_code& ec);

// The playlist's bytes. folder is the folder as LomitkoPryc gives it (the root "/" as "").
std::string PlaylistText(const std::vector<std::string>& names, PlaylistFormat format,
                         PlaylistEntries entries, std::string_view folder);

// The file a typed name gives: the name with ".m3u" or ".pls" appended (always, also after an
// extension of its own), in currentDir when the name has no folder part.
std::filesystem::path PlaylistPath(std::string_view typedName, PlaylistFormat format,
                                   const std::filesystem::path& currentDir);

struct PlaylistResult {
    // False: the file could not be created (a folder part that does not exist, a folder we may not
    // write, a write-protected file or a folder of that name); nothing was written, and error says
    // why.
    bool created = false;
    std::filesystem::path path;
    int entries = 0;
    // With created: a failure after the file could be created (listing the folder, writing,
    // replacing); the old file of that name, if any, is still whole.
    std::error_code error;
};

// Lists the MP3 files of currentDir and writes the playlist under PlaylistPath. The file is
// written beside its target and renamed over it when complete, so a failure never leaves a
// half-written playlist; an existing file of that name is replaced only when it is writable.
PlaylistResult WritePlaylist(std::string_view typedName, PlaylistFormat format, PlaylistEntries entries,
                             const std::filesystem::path& currentDir);

} // namespace korvan
