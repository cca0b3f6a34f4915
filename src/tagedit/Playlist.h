#pragma once
// Playlists of the MP3 files of one folder, in the M3U or the PLS format, with entries relative to
// the playlist's folder ("./name"), absolute ("/folder/name") or file URIs ("file:///folder/name",
// percent-encoded), lines ended by CR LF.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class PlaylistFormat { M3u, Pls };
enum class PlaylistEntries { Relative, Absolute, Uri };

// The names of every regular file of the folder whose name ends in ".mp3" in any letter case,
// hidden ones included, in Windows-1250 order (Cp1250NameLess: "B.mp3" before "a.mp3", "Ša" before "ča").
std::vector<std::string> PlaylistNames(const std::filesystem::path& folder, std::error_code& ec);

// The playlist's bytes. folder is the folder as LomitkoPryc gives it (the root "/" as "").
// relativePrefix is what relative entries start with: "./" for a playlist beside the files, the
// way from the playlist's folder to theirs otherwise ("../Music/").
std::string PlaylistText(const std::vector<std::string>& names, PlaylistFormat format,
                         PlaylistEntries entries, std::string_view folder,
                         std::string_view relativePrefix = "./");

// What relative entries of a playlist in playlistFolder start with to reach the files of
// musicFolder (both absolute): "./" when they are one folder, "./sub/" or "../Music/" otherwise.
// Empty when no relative form reaches them in every player: the way leads up ("..") out of a
// folder reached through a symbolic link, where players that resolve ".." by the text and those
// that ask the system would end in different folders.
std::string RelativeEntryPrefix(const std::filesystem::path& musicFolder,
                                const std::filesystem::path& playlistFolder);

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
    // Not created because a file of that name exists and replaceExisting was off.
    bool exists = false;
    bool absoluteInstead = false; // as in the draft
    // With created: a failure after the file could be created (listing the folder, writing,
    // replacing); the old file of that name, if any, is still whole.
    std::error_code error;
};

// A playlist ready to be written: where, what, and in which form the entries came out.
struct PlaylistDraft {
    std::filesystem::path path;
    PlaylistFormat format = PlaylistFormat::M3u;
    std::vector<std::string> names;
    std::string text;
    // Relative entries were asked for but no relative form exists (RelativeEntryPrefix): the
    // entries are absolute.
    bool absoluteInstead = false;
    std::error_code listError; // the folder could not be listed
};

// Lists the MP3 files of currentDir and builds the playlist's bytes for PlaylistPath; nothing is
// written. Relative entries are relative to the playlist's own folder.
PlaylistDraft DraftPlaylist(std::string_view typedName, PlaylistFormat format, PlaylistEntries entries,
                            const std::filesystem::path& currentDir);

struct PlaylistWriteOptions {
    // False: an existing file of that name is left alone and the result says exists.
    bool replaceExisting = true;
};

// Writes a draft. The file is written beside its target and renamed over it when complete, so a
// failure never leaves a half-written playlist; an existing file of that name is replaced only
// when it is writable (and options allow it).
PlaylistResult WritePlaylistDraft(const PlaylistDraft& draft, const PlaylistWriteOptions& options = {});

// DraftPlaylist and WritePlaylistDraft in one.
PlaylistResult WritePlaylist(std::string_view typedName, PlaylistFormat format, PlaylistEntries entries,
                             const std::filesystem::path& currentDir,
                             const PlaylistWriteOptions& options = {});

} // namespace korvan
