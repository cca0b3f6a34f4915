#pragma once
// Where a file has no ID3v1 tag, its ID3v2 values stand in for it on request: rename, list,
// search and catalog add with the fallback on read a file this way. Off by default, so what a
// catalog records stays what the files' ID3v1 tags hold.

#include <filesystem>

namespace korvan {

class TID3v1Tag;

// When tag has no tag (HasTag false) and the file at path has an ID3v2 tag, fills tag from the
// ID3v2 values as "tag from-v2" converts them (every field, from an emptied tag) and marks it
// present; returns whether it did. A tag the file has is left as it is. The file is only read.
bool FillTagFromId3v2(const std::filesystem::path& path, TID3v1Tag& tag);

} // namespace korvan
