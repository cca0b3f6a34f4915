/*
 * Builds one row of a file-info table from a file's name and its audio info, and joins a row's
 * columns with tabs into one line of text. The name is made valid UTF-8, the ID3v1 tag fields are
 * converted from CP1250 to UTF-8, and a quality text is added; kFileInfoColumns gives each column
 * a heading and a number.
 */
#include "compare/FileInfoRow.h"

#include "formats/AudioInfo.h"
#include "formats/AudioInfoText.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"

namespace korvan {

const std::array<FileInfoColumnSpec, ficCount> kFileInfoColumns = {{
    {"Název souboru", 205},
    {"Tag", 31},
    {"Title", 110},
    {"Artist", 110},
    {"Album", 110},
    {"Genre", 41},
    {"Year", 41},
    {"Track", 41},
    {"Com.", 110},
    {"Kvalita", 180},
}};

FileInfoRow BuildFileInfoRow(std::string_view fullPath, std::string_view fileName, const TAudioInfo& info,
                             bool withPath)
{
    FileInfoRow row;
    // NameBytes keeps the raw bytes of the name, while the column holds a valid UTF-8 form for
    // display.
    row.NameBytes = std::string(withPath ? fullPath : fileName);
    row.Columns[ficName] = ToValidUtf8(row.NameBytes);
    const TID3v1Tag& tag = info.Tag;
    row.HasTag = tag.HasTag;
    row.Columns[ficTag] = tag.HasTag ? "Ano" : "Ne";
    // Without a tag, every tag column stays an empty string.
    if (tag.HasTag) {
        row.Columns[ficTitle] = Cp1250ToUtf8(tag.Title);
        row.Columns[ficArtist] = Cp1250ToUtf8(tag.Artist);
        row.Columns[ficAlbum] = Cp1250ToUtf8(tag.Album);
        // GenreName goes in as it is, without the CP1250 conversion the other fields get.
        row.Columns[ficGenre] = tag.GenreName;
        row.Columns[ficYear] = Cp1250ToUtf8(tag.Year);
        // With NoTrack the track column stays empty rather than showing a number.
        if (!tag.NoTrack)
            row.Columns[ficTrack] = std::to_string(tag.Track);
        row.Columns[ficComment] = Cp1250ToUtf8(tag.Comment);
    }
    row.Columns[ficQuality] = QualityText(info);
    return row;
}

std::string FileInfoRowText(const FileInfoRow& row)
{
    std::string line;
    for (int c = 0; c < ficCount; ++c) {
        // Tabs go only between columns, so the line has no leading or trailing tab and empty
        // columns still keep their place.
        if (c > 0)
            line += '\t';
        line += row.Columns[static_cast<size_t>(c)];
    }
    return line;
}

} // namespace korvan
