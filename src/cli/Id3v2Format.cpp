/*
 * Writes the ID3v2 part of listing output. AppendId3v2Json nests the version, size and seven field
 * values as one raw object under "id3v2" and then names the ShadowedFields under "shadowed".
 * TagColumnText adds "+v2" or "+v2!" to the ID3v1 yes/no text.
 */
#include "cli/Id3v2Format.h"

#include "cli/CliTexts.h"

namespace korvan::cli {

void AppendId3v2Json(JsonObjectWriter& j, const std::optional<Id3v2Fields>& v2, const TID3v1Tag& tag)
{
    if (!v2) {
        j.Null("id3v2");
        j.Raw("shadowed", "[]");
        return;
    }
    // The object is built in its own string inside a scope, so End closes it before Raw inserts
    // it.
    std::string object;
    {
        JsonObjectWriter o(object);
        o.String("version", v2->version);
        o.Int("size", v2->tagBytes);
        for (const int field :
             {static_cast<int>(tfTitle), static_cast<int>(tfArtist), static_cast<int>(tfAlbum),
              static_cast<int>(tfYear), static_cast<int>(tfComment), kShadowTrack, kShadowGenre})
            o.String(Id3v2FieldName(field), Id3v2FieldValue(*v2, field));
        o.End();
    }
    j.Raw("id3v2", object);
    // A comma goes before every name but the first, since the size passes 1 only after a name
    // follows "[".
    std::string names = "[";
    for (const int field : ShadowedFields(tag, *v2)) {
        if (names.size() > 1)
            names += ',';
        AppendJsonString(names, Id3v2FieldName(field));
    }
    names += ']';
    j.Raw("shadowed", names);
}

std::string TagColumnText(bool hasTag, const std::optional<Id3v2Fields>& v2, const std::vector<int>& shadowed)
{
    std::string text(HasTagText(hasTag));
    if (v2)
        text += shadowed.empty() ? "+v2" : "+v2!";
    return text;
}

} // namespace korvan::cli
