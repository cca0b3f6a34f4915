/*
 * Builds M3U or PLS playlists of the .mp3 files in a folder. DraftPlaylist works out the target
 * path, the sorted names and the entry prefix, falls back to absolute entries when no relative
 * prefix can be made, and renders the text. WritePlaylistDraft checks the target, then writes
 * through ReplacingFile and commits. WritePlaylist chains the two.
 */
#include "tagedit/Playlist.h"

#include "shell/Cp1250.h"
#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"
#include "shell/TextHelpers.h"
#include "tagedit/PlaylistRead.h"

#include <algorithm>
#include <memory>

namespace korvan {

namespace {

bool EndsWithMp3(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    const char* const lower = ".mp3";
    for (size_t i = 0; i < 4; ++i) {
        const char c = tail[i];
        // Only ASCII capitals are folded, for example 'M' + 32 == 'm'. So ".Mp3" matches, while
        // '.' and '3' must match exactly.
        if (c != lower[i] && !(c >= 'A' && c <= 'Z' && c + 32 == lower[i]))
            return false;
    }
    return true;
}

// An absolute, lexically normal folder path without a trailing separator ("/" stays "/").
std::filesystem::path PlainFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec).lexically_normal();
    // "/music/" normalizes with an empty filename, and parent_path turns it into "/music". A bare
    // root is kept.
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path;
}

} // namespace

std::vector<std::string> PlaylistNames(const std::filesystem::path& folder, std::error_code& ec)
{
    std::vector<std::string> names;
    ec.clear();
    std::filesystem::directory_iterator it(folder, ec);
    // An iteration error ends the loop and the function returns an empty list with ec set.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        // typeError is ignored, so an entry whose type cannot be read is left out.
        if (EndsWithMp3(name) && it->is_regular_file(typeError))
            names.push_back(std::move(name));
    }
    if (ec)
        return {};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Cp1250NameLess(a, b); });
    return names;
}

std::string PlaylistText(const std::vector<std::string>& names, PlaylistFormat format,
                         PlaylistEntries entries, std::string_view folder, std::string_view relativePrefix)
{
    // Absolute entries get the folder plus "/", for example "/m" gives "/m/a.mp3". Uri entries
    // pass that whole path through FileUri.
    const std::string prefix =
        entries == PlaylistEntries::Relative ? std::string(relativePrefix) : std::string(folder) + "/";
    std::string text;
    // For example one name "a.mp3" as PLS with prefix "./" gives
    // "[playlist]\r\nNumberOfEntries=1\r\nFile1=./a.mp3\r\n". Every line ends in CRLF and entries
    // are numbered from 1.
    if (format == PlaylistFormat::Pls)
        text += "[playlist]\r\nNumberOfEntries=" + std::to_string(names.size()) + "\r\n";
    for (size_t i = 0; i < names.size(); ++i) {
        if (format == PlaylistFormat::Pls)
            text += "File" + std::to_string(i + 1) + "=";
        text += entries == PlaylistEntries::Uri ? FileUri(prefix + names[i]) : prefix + names[i];
        text += "\r\n";
    }
    return text;
}

std::string RelativeEntryPrefix(const std::filesystem::path& musicFolder,
                                const std::filesystem::path& playlistFolder)
{
    const std::filesystem::path music = PlainFolder(musicFolder);
    const std::filesystem::path list = PlainFolder(playlistFolder);
    const std::filesystem::path way = music.lexically_relative(list);
    // lexically_relative gives an empty path when no relative way exists, for example across
    // different roots. The empty result makes the caller use absolute entries.
    if (way.empty())
        return {};
    // For example music /m and list /m give "./". Music /m/a and list /m give "./a/".
    if (way == ".")
        return "./";
    const bool up = *way.begin() == "..";
    // A way starting with "..", such as list /m/p and music /m/a giving "../a/", is used only when
    // the playlist folder equals its weakly canonical form. Otherwise the prefix is empty.
    if (up) {
        std::error_code ec;
        if (std::filesystem::weakly_canonical(list, ec) != list || ec)
            return {};
    }
    return (up ? std::string() : std::string("./")) + way.string() + "/";
}

std::filesystem::path PlaylistPath(std::string_view typedName, PlaylistFormat format,
                                   const std::filesystem::path& currentDir)
{
    std::string name(typedName);
    // The extension is always appended, so "mix" becomes "mix.m3u" even when a name already has an
    // extension.
    name += format == PlaylistFormat::M3u ? ".m3u" : ".pls";
    const std::filesystem::path path(name);
    return path.is_absolute() ? path : currentDir / path;
}

PlaylistDraft DraftPlaylist(std::string_view typedName, PlaylistFormat format, PlaylistEntries entries,
                            const std::filesystem::path& currentDir)
{
    PlaylistDraft draft;
    draft.format = format;
    draft.path = PlaylistPath(typedName, format, currentDir);
    // A listing error is kept in the draft rather than stopping here. WritePlaylistDraft reports
    // it after creating the file.
    draft.names = PlaylistNames(currentDir, draft.listError);
    std::string prefix = "./";
    if (entries == PlaylistEntries::Relative) {
        // The playlist's folder is the parent of the normalized target path.
        prefix = RelativeEntryPrefix(currentDir, PlainFolder(draft.path).parent_path());
        if (prefix.empty()) {
            entries = PlaylistEntries::Absolute;
            draft.absoluteInstead = true;
        }
    }
    // An empty folder gives an empty file, whichever the format.
    if (!draft.names.empty())
        draft.text =
            PlaylistText(draft.names, format, entries, LomitkoPryc(PlainFolder(currentDir).string()), prefix);
    return draft;
}

PlaylistResult WritePlaylist(std::string_view typedName, PlaylistFormat format, PlaylistEntries entries,
                             const std::filesystem::path& currentDir, const PlaylistWriteOptions& options)
{
    return WritePlaylistDraft(DraftPlaylist(typedName, format, entries, currentDir), options);
}

PlaylistResult WritePlaylistDraft(const PlaylistDraft& draft, const PlaylistWriteOptions& options)
{
    PlaylistResult result;
    result.path = draft.path;
    result.absoluteInstead = draft.absoluteInstead;

    // A file we may not write is refused even where the folder would let us replace it.
    FileStatus existing;
    // Any failure of GetFileStatus counts as the target not existing.
    const bool exists = !GetFileStatus(result.path, existing);
    if (exists && !existing.isRegular) {
        result.error = std::make_error_code(
            (existing.attributes & faDirectory) != 0 ? std::errc::is_a_directory : std::errc::file_exists);
        return result;
    }
    if (exists && !options.replaceExisting) {
        // exists tells the caller the refusal came only from replaceExisting being off.
        result.exists = true;
        result.error = std::make_error_code(std::errc::file_exists);
        return result;
    }
    if (exists && IsReadOnlyFile(result.path)) {
        result.error = std::make_error_code(std::errc::permission_denied);
        return result;
    }

    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(result.path, result.error);
    // On failure Create has already put its error into result.error.
    if (!file)
        return result;
    // created is set once the replacing file exists, even when the listing error then returns
    // without writing or committing.
    result.created = true;
    if (draft.listError) {
        result.error = draft.listError;
        return result;
    }
    file->Write(draft.text);
    if ((result.error = file->Commit()))
        return result;
    // The entry count is filled only after a successful commit.
    result.entries = static_cast<int>(draft.names.size());
    return result;
}

} // namespace korvan
