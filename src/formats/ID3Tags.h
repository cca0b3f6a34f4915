#pragma once
// The ID3v1 tag: the fixed 128-byte record at the end of an MP3 file, and the genre list.
// Text fields hold raw Windows-1250 bytes, never converted here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

class Stream;
struct JournalFileState;

struct GenreEntry {
    std::string_view name;
    int number;
};

// The 148 genres in the order they are numbered, 0 to 147.
const std::vector<GenreEntry>& GenreList();
// The name of the first entry carrying the number; empty for 148..255.
std::string_view GenreNameOf(int number);
// The number of the entry with exactly this name, or -1.
int GenreNumberOf(std::string_view name);

inline constexpr int NoGenre = 255;

// Field indexes of SetText; other Parts of the program pass them around as numbers.
enum TagField : int { tfTitle = 1, tfArtist = 2, tfYear = 3, tfAlbum = 4, tfComment = 5 };

// The 128-byte record: "TAG", then the text fields at these offsets and widths (load, save and
// SetText all read this one table). With a track number the comment is 28 bytes wide and bytes
// 125 (zero) and 126 (the number) follow it; byte 127 is the genre.
struct TagFieldLayout {
    TagField field;
    int offset;
    int width;
};
inline constexpr TagFieldLayout kTagLayout[] = {
    {tfTitle, 3, 30}, {tfArtist, 33, 30}, {tfAlbum, 63, 30}, {tfYear, 93, 4}, {tfComment, 97, 30},
};
inline constexpr int kTrackCommentWidth = 28;
inline constexpr int kTrackMarkerByte = 125;
inline constexpr int kTrackByte = 126;
inline constexpr int kGenreByte = 127;

// The width of a text field in the record (the comment's without a track number); 0 for others.
constexpr int TagFieldWidth(int field)
{
    for (const TagFieldLayout& layout : kTagLayout)
        if (layout.field == field)
            return layout.width;
    return 0;
}

inline constexpr std::string_view kTagSaveBufferTooSmall = "TID3v1Tag.Save: Buffer too small";

class TID3v1Tag {
public:
    static constexpr int RecordSize = 128;

    bool HasTag = false;
    bool Modified = false;
    bool NoTrack = false;
    std::string Title;
    std::string Artist;
    std::string Album;
    int Track = 0;
    std::string Comment;
    std::string Year;
    int Genre = 0;
    std::string GenreName;

    void SetText(int field, std::string_view value);
    // The text member of a field of kTagLayout; nullptr for any other number.
    std::string* TextOf(int field);
    const std::string* TextOf(int field) const { return const_cast<TID3v1Tag*>(this)->TextOf(field); }
    void SetTrack(int number);
    void SetNoTrack(bool flag);
    void SetGenre(int number);

    void Load(std::span<const uint8_t> buffer);
    // False (kTagSaveBufferTooSmall) when the buffer holds fewer than 128 bytes; nothing is written.
    bool Save(std::span<uint8_t> buffer);

    // Reads the record that ends size bytes after the stream's position; false on a read error.
    bool LoadFromStream(Stream& stream, int64_t size);
    bool SaveToStream(Stream& stream);

    std::error_code LoadFromFile(const std::filesystem::path& path);
    // Overwrites the file's tag in place, or appends one. With after, the file's state once written
    // (ReadJournalFileStateOf on the descriptor that wrote it, the tag as its tail), or nullopt when
    // it could not be read; the journal then reads the file itself.
    std::error_code SaveToFile(const std::filesystem::path& path,
                               std::optional<JournalFileState>* after = nullptr);
    // SaveToFile's work on an open stream: a tag that could only partly be appended is cut off
    // again, so the stream keeps its bytes.
    std::error_code StoreInStream(Stream& stream);
    // Cuts the tag off; a file without one is left byte for byte unchanged.
    // after as with SaveToFile.
    std::error_code RemoveFromFile(const std::filesystem::path& path,
                                   std::optional<JournalFileState>* after = nullptr);
    // SaveToFile and RemoveFromFile on a file the caller holds open for reading and writing (and
    // closes itself).
    std::error_code SaveToDescriptor(int fd, std::optional<JournalFileState>* after = nullptr);
    std::error_code RemoveFromDescriptor(int fd, std::optional<JournalFileState>* after = nullptr);
};

// Empties a tag object that is reused from file to file (the working tag of the batch operations,
// the catalog's reader): texts empty, genre 255, no track number. The track number itself is
// cleared too, so that a later SetTrack with the previous file's number is not taken for "no
// change" on a file without a tag.
void ResetWorkingTag(TID3v1Tag& tag);

} // namespace korvan
