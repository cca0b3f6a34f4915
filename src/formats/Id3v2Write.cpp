#include "formats/Id3v2Write.h"

namespace korvan {

std::error_code WriteTagsToFile(const std::filesystem::path&, const Id3v2TextEdit&, Id3v2WriteMode,
                                TID3v1Tag*, const TagsReplaceHook&, std::optional<JournalFileState>* after,
                                TagsWriteOutcome* outcome)
{
    if (after != nullptr)
        after->reset();
    if (outcome != nullptr)
        *outcome = {};
    return std::make_error_code(std::errc::function_not_supported);
}

} // namespace korvan
