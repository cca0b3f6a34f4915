/*
 * Fills a tagless ID3v1 working tag from every ID3v2 field and marks it present; an existing tag
 * or a missing ID3v2 read leaves it untouched and returns false.
 */
#include "tagedit/TagFallback.h"

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "tagedit/FromV2.h"

namespace korvan {

bool FillTagFromId3v2(const std::filesystem::path& path, TID3v1Tag& tag)
{
    if (tag.HasTag)
        return false;
    std::error_code error;
    const std::optional<Id3v2Fields> v2 = ReadId3v2(path, error);
    if (!v2)
        return false;
    ResetWorkingTag(tag);
    ApplyId3v2Fields(tag, *v2, AllFromV2Fields());
    tag.HasTag = true;
    return true;
}

} // namespace korvan
