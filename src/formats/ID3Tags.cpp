/*
 * Reads, edits and writes the 128-byte ID3v1 record at the end of an MP3 file, and maps genre
 * numbers to names. Load parses a record in memory into the tag's text fields, track and genre,
 * and Save lays them back out. The stream, file and descriptor methods find that record at the end
 * of the data. The setters raise Modified only on a real change, and Load and Save clear it.
 * Saving overwrites an existing trailing record or appends one, removing truncates it, and
 * afterwards HandOverState passes the journal the file's new state read from the still-open
 * descriptor.
 */
#include "formats/ID3Tags.h"

#include "shell/Journal.h"
#include "shell/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvan {

namespace {

// clang-format off
constexpr std::array<std::string_view, 148> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk/Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangs", "Heavy Metal", "Black Metal",
    "Crossover", "Contemporary Ch?", "Cristian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime",
    "JPop", "Synthpop",
};
// clang-format on

constexpr std::string_view kMarker = "TAG";

// Compares only the first 3 bytes, so the caller must supply at least that many.
bool HasMarker(const uint8_t* bytes)
{
    return std::memcmp(bytes, kMarker.data(), 3) == 0;
}

// Reads the 3 marker bytes of the last 128 bytes, or "NON" when the stream is shorter than a tag.
bool StreamEndsWithTag(Stream& stream, int64_t size)
{
    if (size < TID3v1Tag::RecordSize)
        return false;
    uint8_t marker[3] = {'N', 'O', 'N'};
    // Seeks to the absolute offset size - 128, so this assumes the examined data starts at offset
    // 0 of the stream.
    stream.Seek(size - TID3v1Tag::RecordSize);
    // A short read counts as no tag rather than as an error.
    if (stream.Read(marker, 3) != 3)
        return false;
    return HasMarker(marker);
}

// The stream's own error is preferred; fallback covers failures the stream did not record.
std::error_code ErrorOr(Stream& stream, std::error_code fallback)
{
    return stream.Error() ? stream.Error() : fallback;
}

using TagRecord = std::array<uint8_t, TID3v1Tag::RecordSize>;

// Writes the tag over the one at the end, or appends it, keeping the bytes written in record; a
// record only partly appended is cut off again, so the stream keeps its bytes.
std::error_code StoreRecord(Stream& stream, TID3v1Tag& tag, TagRecord& record)
{
    // The size before writing is the length restored if an append fails partway.
    const int64_t size = stream.Size();
    // An existing tag is overwritten in place so the file never ends up with two; otherwise the
    // record goes after the last byte.
    stream.Seek(StreamEndsWithTag(stream, size) ? size - TID3v1Tag::RecordSize : size);
    if (stream.Error())
        return stream.Error();
    // Save fills record before the write so SaveOn can hand these exact bytes to the journal.
    tag.Save(record);
    if (!stream.Write(record.data(), TID3v1Tag::RecordSize)) {
        const std::error_code writeError = ErrorOr(stream, std::make_error_code(std::errc::io_error));
        // A tag only partly appended would leave a broken file: cut it back to what it was.
        if (stream.Size() > size)
            stream.SetSize(size);
        return writeError;
    }
    return {};
}

// The state a written file is left in, on the descriptor still open: nothing of it when it cannot
// be read, so the journal falls back to reading the file.
void HandOverState(const FileStream& file, std::string_view written, std::optional<JournalFileState>* after)
{
    // A null after means the caller wants no state back.
    if (after == nullptr)
        return;
    JournalFileState state;
    // A true result from the read counts as failure and leaves after empty.
    if (ReadJournalFileStateOf(file.Descriptor(), written, state))
        after->reset();
    else
        *after = std::move(state);
}

// A text field: up to the first zero byte, trailing blanks and control characters dropped.
std::string ReadTagField(std::span<const uint8_t> record, int offset, int length)
{
    const auto* begin = reinterpret_cast<const char*>(record.data()) + offset;
    std::string_view field(begin, static_cast<size_t>(length));
    // Example: the bytes "Abc  \0xyz" give "Abc": the zero cuts off "xyz", then the two trailing
    // spaces go. Bytes above 127 are kept.
    if (const auto zero = field.find('\0'); zero != std::string_view::npos)
        field = field.substr(0, zero);
    while (!field.empty() && static_cast<unsigned char>(field.back()) <= 32)
        field.remove_suffix(1);
    return std::string(field);
}

void WriteTagField(std::span<uint8_t> record, int offset, int length, std::string_view text)
{
    // Longer text is cut to the field width and shorter text is padded with spaces, e.g. "Rock" in
    // a 30-byte field is "Rock" plus 26 spaces; ReadTagField strips that padding again.
    const size_t n = std::min(text.size(), static_cast<size_t>(length));
    std::memcpy(record.data() + offset, text.data(), n);
    std::memset(record.data() + offset + n, ' ', static_cast<size_t>(length) - n);
}

} // namespace

const std::vector<GenreEntry>& GenreList()
{
    // Built once on first use; each entry's number equals its position, 0 to 147.
    static const std::vector<GenreEntry> list = [] {
        std::vector<GenreEntry> entries;
        entries.reserve(kGenreNames.size());
        for (size_t i = 0; i < kGenreNames.size(); ++i)
            entries.push_back({kGenreNames[i], static_cast<int>(i)});
        return entries;
    }();
    return list;
}

std::string_view GenreNameOf(int number)
{
    // A linear search, so any number outside 0 to 147 gives an empty name.
    for (const GenreEntry& entry : GenreList())
        if (entry.number == number)
            return entry.name;
    return {};
}

int GenreNumberOf(std::string_view name)
{
    // An exact, case-sensitive match; an unknown name gives -1.
    for (const GenreEntry& entry : GenreList())
        if (entry.name == name)
            return entry.number;
    return -1;
}

// Goes through the setters so Modified is raised when anything changes. SetNoTrack(true) is still
// needed when Track is already 0, because SetTrack(0) then changes nothing.
void ResetWorkingTag(TID3v1Tag& tag)
{
    tag.SetText(tfTitle, "");
    tag.SetText(tfArtist, "");
    tag.SetText(tfAlbum, "");
    tag.SetText(tfYear, "");
    tag.SetText(tfComment, "");
    tag.SetGenre(NoGenre);
    tag.SetTrack(0);
    tag.SetNoTrack(true);
}

std::string* TID3v1Tag::TextOf(int field)
{
    switch (field) {
    case tfTitle:
        return &Title;
    case tfArtist:
        return &Artist;
    case tfYear:
        return &Year;
    case tfAlbum:
        return &Album;
    case tfComment:
        return &Comment;
    }
    // SetText ignores an unknown field, but Load and Save dereference the result, so kTagLayout
    // may name only these five fields.
    return nullptr;
}

void TID3v1Tag::SetText(int field, std::string_view value)
{
    std::string* target = TextOf(field);
    if (target == nullptr)
        return;
    // The comment width depends on the current NoTrack flag, so a track should be set before the
    // comment, or a long comment is cut to the wider limit and then overlaps the track bytes on
    // save.
    const auto width =
        static_cast<size_t>(field == tfComment && !NoTrack ? kTrackCommentWidth : TagFieldWidth(field));
    const std::string_view cut = value.substr(0, std::min(value.size(), width));
    // An equal value leaves Modified untouched.
    if (*target != cut) {
        target->assign(cut);
        Modified = true;
    }
}

void TID3v1Tag::SetTrack(int number)
{
    if (number != Track) {
        Track = number;
        // Setting 0 also marks the tag as having no track, and any nonzero number turns the track
        // on.
        NoTrack = number == 0;
        Modified = true;
    }
}

void TID3v1Tag::SetNoTrack(bool flag)
{
    if (flag != NoTrack) {
        NoTrack = flag;
        Modified = true;
    }
}

void TID3v1Tag::SetGenre(int number)
{
    if (number != Genre) {
        Genre = number;
        Modified = true;
    }
}

void TID3v1Tag::Load(std::span<const uint8_t> buffer)
{
    HasTag = false;
    Modified = false;
    // A buffer shorter than 128 bytes or without "TAG" leaves the old text fields as they were and
    // only clears HasTag.
    if (buffer.size() < RecordSize || !HasMarker(buffer.data()))
        return;
    HasTag = true;
    // In the track layout byte 125 is zero, so the comment read stops there by itself.
    for (const TagFieldLayout& layout : kTagLayout)
        *TextOf(layout.field) = ReadTagField(buffer, layout.offset, layout.width);
    // The track form is taken only when the marker byte is zero and the track byte is not, so a
    // track of 0 reads as no track.
    if (buffer[kTrackMarkerByte] == 0 && buffer[kTrackByte] != 0) {
        NoTrack = false;
        Track = buffer[kTrackByte];
    } else {
        NoTrack = true;
        Track = 0;
    }
    Genre = buffer[kGenreByte];
    // A genre number without a name leaves GenreName empty.
    GenreName = std::string(GenreNameOf(Genre));
}

bool TID3v1Tag::Save(std::span<uint8_t> buffer)
{
    if (buffer.size() < RecordSize)
        return false;
    std::memcpy(buffer.data(), kMarker.data(), 3);
    for (const TagFieldLayout& layout : kTagLayout)
        WriteTagField(buffer, layout.offset, layout.width, *TextOf(layout.field));
    // Without a track, these two bytes keep whatever the field loop wrote there.
    if (!NoTrack) {
        buffer[kTrackMarkerByte] = 0;
        // Only the low byte is kept, so a track of 300 is stored as 44.
        buffer[kTrackByte] = static_cast<uint8_t>(Track & 0xFF);
    }
    // Masked to one byte, so -1 is stored as 255.
    buffer[kGenreByte] = static_cast<uint8_t>(Genre & 0xFF);
    Modified = false;
    return true;
}

bool TID3v1Tag::LoadFromStream(Stream& stream, int64_t size)
{
    // A range shorter than a tag is not an error: it returns true with HasTag false.
    if (size < RecordSize) {
        HasTag = false;
        return true;
    }
    std::array<uint8_t, RecordSize> record{};
    // Seeks relative to the current position, to the last 128 bytes of the range.
    stream.Seek(stream.Position() + size - RecordSize);
    // A short read clears the tag and reports failure.
    if (stream.Read(record.data(), RecordSize) != RecordSize) {
        HasTag = false;
        Modified = false;
        return false;
    }
    Load(record);
    return true;
}

bool TID3v1Tag::SaveToStream(Stream& stream)
{
    std::array<uint8_t, RecordSize> record{};
    // Save's result is ignored because the record always holds 128 bytes.
    Save(record);
    return stream.Write(record.data(), RecordSize);
}

std::error_code TID3v1Tag::LoadFromFile(const std::filesystem::path& path)
{
    std::error_code ec;
    auto file = FileStream::Open(path, OpenMode::Read, ec);
    if (!file)
        return ec;
    if (!LoadFromStream(*file, file->Size()))
        return ErrorOr(*file, std::make_error_code(std::errc::io_error));
    // An error from closing is still returned after a successful read.
    return file->Close();
}

namespace {

std::error_code SaveOn(FileStream& file, TID3v1Tag& tag, std::optional<JournalFileState>* after)
{
    TagRecord record{};
    if (const std::error_code storeError = StoreRecord(file, tag, record))
        return storeError;
    // The record just written is the file's last 128 bytes.
    HandOverState(file, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()), after);
    return {};
}

std::error_code RemoveOn(FileStream& file, std::optional<JournalFileState>* after)
{
    const int64_t size = file.Size();
    // Strips only a trailing record that starts with "TAG"; a file without one is left unchanged
    // and still succeeds.
    if (StreamEndsWithTag(file, size))
        file.SetSize(size - TID3v1Tag::RecordSize);
    if (file.Error())
        return file.Error();
    // Nothing was written, so an empty text goes to the journal.
    HandOverState(file, {}, after);
    return {};
}

} // namespace

std::error_code TID3v1Tag::SaveToFile(const std::filesystem::path& path,
                                      std::optional<JournalFileState>* after)
{
    // Cleared first so that every early return leaves after empty.
    if (after != nullptr)
        after->reset();
    std::error_code ec;
    auto file = FileStream::Open(path, OpenMode::ReadWrite, ec);
    if (!file)
        return ec;
    if (const std::error_code saveError = SaveOn(*file, *this, after))
        return saveError;
    // An error from closing is still reported after a successful save.
    return file->Close();
}

std::error_code TID3v1Tag::SaveToDescriptor(int fd, std::optional<JournalFileState>* after)
{
    if (after != nullptr)
        after->reset();
    // Unlike SaveToFile, nothing is closed here.
    return SaveOn(*FileStream::Borrow(fd), *this, after);
}

std::error_code TID3v1Tag::StoreInStream(Stream& stream)
{
    TagRecord record{};
    // The record is only scratch space here; no journal state is produced.
    return StoreRecord(stream, *this, record);
}

std::error_code TID3v1Tag::RemoveFromFile(const std::filesystem::path& path,
                                          std::optional<JournalFileState>* after)
{
    if (after != nullptr)
        after->reset();
    std::error_code ec;
    auto file = FileStream::Open(path, OpenMode::ReadWrite, ec);
    if (!file)
        return ec;
    // A failed cut still closes the file; its error is the one reported.
    const std::error_code removeError = RemoveOn(*file, after);
    // The file is closed whether or not the cut failed.
    const std::error_code closeError = file->Close();
    return removeError ? removeError : closeError;
}

std::error_code TID3v1Tag::RemoveFromDescriptor(int fd, std::optional<JournalFileState>* after)
{
    if (after != nullptr)
        after->reset();
    return RemoveOn(*FileStream::Borrow(fd), after);
}

} // namespace korvan
