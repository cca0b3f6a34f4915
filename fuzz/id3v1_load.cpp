// TID3v1Tag::Load on arbitrary bytes, and the promise that a loaded tag saves and loads back the same.
#include "formats/ID3Tags.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Compares every field that Load fills in, GenreName included.
bool SameFields(const korvan::TID3v1Tag& a, const korvan::TID3v1Tag& b)
{
    return a.Title == b.Title && a.Artist == b.Artist && a.Album == b.Album && a.Year == b.Year &&
           a.Comment == b.Comment && a.NoTrack == b.NoTrack && a.Track == b.Track && a.Genre == b.Genre &&
           a.GenreName == b.GenreName;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvan::TID3v1Tag tag;
    tag.Load(std::span<const uint8_t>(data, size));
    if (!tag.HasTag)
        return 0;
    // Each limit is a slot of the record: 30 bytes for each text, 4 for the year, a one-byte
    // genre, and a comment of 28 bytes when a track number takes the last two.
    if (tag.Title.size() > 30 || tag.Artist.size() > 30 || tag.Album.size() > 30 || tag.Year.size() > 4 ||
        tag.Comment.size() > (tag.NoTrack ? 30u : 28u) || tag.Genre < 0 || tag.Genre > 255)
        __builtin_trap();

    // Starting from a zero-filled record, Save must succeed for any loaded tag, and loading the
    // result must give back the same fields.
    std::array<uint8_t, korvan::TID3v1Tag::RecordSize> record{};
    if (!tag.Save(record))
        __builtin_trap();
    korvan::TID3v1Tag again;
    again.Load(record);
    if (!again.HasTag || !SameFields(tag, again))
        __builtin_trap();
    return 0;
}
