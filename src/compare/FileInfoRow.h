#pragma once
// One row of the file listings (the search and the directory information of the "Hledání" page,
// `korvan2-cli search` and `list`): the name, whether there is a tag, the tag fields and the audio
// quality, as the user sees them.

#include <array>
#include <string>
#include <string_view>

namespace korvan {

class TAudioInfo;

enum FileInfoColumn : int {
    ficName,    // "Název souboru"
    ficTag,     // "Tag"
    ficTitle,   // "Title"
    ficArtist,  // "Artist"
    ficAlbum,   // "Album"
    ficGenre,   // "Genre"
    ficYear,    // "Year"
    ficTrack,   // "Track"
    ficComment, // "Com."
    ficQuality, // "Kvalita"
    ficCount
};

struct FileInfoRow {
    // Valid UTF-8 in every column: tag text converted from Windows-1250, a name's malformed bytes as
    // U+FFFD.
    std::array<std::string, ficCount> Columns;
    bool HasTag = false;
    // The name as the file system holds it (full path or bare name, as the first column shows it).
    std::string NameBytes;
};

// The captions and widths of the list's columns, in order.
struct FileInfoColumnSpec {
    const char* caption;
    int width;
};
extern const std::array<FileInfoColumnSpec, ficCount> kFileInfoColumns;

// The first column is the full path when withPath is set (listings with subfolders), else the bare
// name.
FileInfoRow BuildFileInfoRow(std::string_view fullPath, std::string_view fileName, const TAudioInfo& info,
                             bool withPath);

// The ten columns joined by TAB characters.
std::string FileInfoRowText(const FileInfoRow& row);

} // namespace korvan
