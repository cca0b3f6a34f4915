#pragma once
// How the command line shows a file's ID3v2 tag beside its ID3v1 tag: the "id3v2" and "shadowed"
// members of info, list and search rows, and the short marks of their text forms.

#include "cli/JsonText.h"

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"

#include <optional>
#include <string>
#include <vector>

namespace korvan::cli {

// "id3v2": {"version", "size", "title", ..., "comment"} or null, then "shadowed": the names of
// ShadowedFields against tag (an empty list without ID3v2).
void AppendId3v2Json(JsonObjectWriter& j, const std::optional<Id3v2Fields>& v2, const TID3v1Tag& tag);

// The tag column of a listing row: "yes"/"no" for the ID3v1 tag, "+v2" when the file has an ID3v2
// tag, and "!" after it when a player shows some field other than the ID3v1 tag holds.
std::string TagColumnText(bool hasTag, const std::optional<Id3v2Fields>& v2,
                          const std::vector<int>& shadowed);

} // namespace korvan::cli
