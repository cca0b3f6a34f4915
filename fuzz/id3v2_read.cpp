// ReadId3v2 over arbitrary bytes (TagLib behind it), and the conversion of whatever it reads into
// an ID3v1 tag.
#include "formats/Id3v2.h"

#include "shell/Stream.h"
#include "shell/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const std::optional<korvan::Id3v2Fields> v2 = korvan::ReadId3v2(bytes);
    // Reading a file skips the frames no field comes from; it must read what the whole tag reads.
    korvan::MemoryStream stream(std::vector<uint8_t>(data, data + size));
    std::error_code error;
    const std::optional<korvan::Id3v2Fields> walked = korvan::ReadId3v2(stream, bytes.first(size / 2), error);
    if (walked.has_value() != v2.has_value() ||
        (v2 &&
         (walked->version != v2->version || walked->title != v2->title || walked->artist != v2->artist ||
          walked->album != v2->album || walked->year != v2->year || walked->track != v2->track ||
          walked->genre != v2->genre || walked->comment != v2->comment || walked->tagBytes != v2->tagBytes)))
        __builtin_trap();
    if (!v2)
        return 0;
    if (!korvan::StartsWithId3v2(bytes) || v2->tagBytes > size ||
        (v2->version != "2.2" && v2->version != "2.3" && v2->version != "2.4"))
        __builtin_trap();
    for (const std::string* text :
         {&v2->title, &v2->artist, &v2->album, &v2->year, &v2->track, &v2->genre, &v2->comment})
        if (!korvan::IsValidUtf8(*text))
            __builtin_trap();

    korvan::TID3v1Tag tag;
    korvan::ResetWorkingTag(tag);
    korvan::SetFieldsFromId3v2(tag, *v2, korvan::kId3v2FieldOrder);
    if (tag.Title.size() > 30 || tag.Artist.size() > 30 || tag.Album.size() > 30 || tag.Year.size() > 4 ||
        tag.Comment.size() > (tag.NoTrack ? 30u : 28u) || tag.Genre < 0 || tag.Genre > 255 ||
        (!tag.NoTrack && (tag.Track < 1 || tag.Track > 255)))
        __builtin_trap();
    // Once the ID3v1 tag holds what from-v2 writes, nothing is shadowed.
    tag.HasTag = true;
    if (!korvan::ShadowedFields(tag, *v2).empty())
        __builtin_trap();
    return 0;
}
