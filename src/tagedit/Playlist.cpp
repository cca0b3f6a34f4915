#include "tagedit/Playlist.h"

#include "shell/Cp1250.h"
#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"
#include "shell/TextHelpers.h"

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
        if (c != lower[i] && !(c >= 'A' && c <= 'Z' && c + 32 == lower[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> PlaylistNames(const std::filesystem::path& folder, std::error_code& ec)
{
    std::vector<std::string> names;
    ec.clear();
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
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
                         PlaylistEntries entries, std::string_view folder)
{
    const std::string prefix =
        entries == PlaylistEntries::Relative ? std::string("./") : std::string(folder) + "/";
    std::string text;
    if (format == PlaylistFormat::Pls)
        text += "[playlist]\r\nNumberOfEntries=" + std::to_string(names.size()) + "\r\n";
    for (size_t i = 0; i < names.size(); ++i) {
        if (format == PlaylistFormat::Pls)
            text += "File" + std::to_string(i + 1) + "=";
        text += prefix + names[i] + "\r\n";
    }
    return text;
}

std::filesystem::path PlaylistPath(std::string_view typedName, PlaylistFormat format,
                                   const std::filesystem::path& currentDir)
{
    std::string name(typedName);
    name += format == PlaylistFormat::M3u ? ".m3u" : ".pls";
    const std::filesystem::path path(name);
    return path.is_absolute() ? path : currentDir / path;
}

PlaylistResult WritePlaylist(std::string_view typedName, PlaylistFormat format, PlaylistEntries entries,
                             const std::filesystem::path& currentDir)
{
    PlaylistResult result;
    result.path = PlaylistPath(typedName, format, currentDir);

    // A file we may not write is refused even where the folder would let us replace it.
    FileStatus existing;
    const bool exists = !GetFileStatus(result.path, existing);
    if (exists && !existing.isRegular) {
        result.error = std::make_error_code(
            (existing.attributes & faDirectory) != 0 ? std::errc::is_a_directory : std::errc::file_exists);
        return result;
    }
    if (exists && IsReadOnlyFile(result.path)) {
        result.error = std::make_error_code(std::errc::permission_denied);
        return result;
    }

    std::error_code ec;
    const std::vector<std::string> names = PlaylistNames(currentDir, ec);
    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(result.path, result.error);
    if (!file)
        return result;
    result.created = true;
    if (ec) {
        result.error = ec;
        return result;
    }
    // An empty folder gives an empty file, whichever the format.
    if (!names.empty())
        file->Write(PlaylistText(names, format, entries, LomitkoPryc(currentDir.string())));
    if ((result.error = file->Commit()))
        return result;
    result.entries = static_cast<int>(names.size());
    return result;
}

} // namespace korvan
