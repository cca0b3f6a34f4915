#include "tagedit/Charset.h"

#include "formats/ID3Tags.h"

namespace korvan {

std::string_view CharsetName(Charset charset)
{
    switch (charset) {
    case Charset::Cp1250:
        return "windows-1250";
    case Charset::Iso8859_2:
        return "iso-8859-2";
    case Charset::Cp852:
        return "cp852";
    case Charset::Cp1252:
        return "windows-1252";
    case Charset::Cp1251:
        return "cp1251";
    case Charset::Utf8:
        break;
    }
    return "utf-8";
}

std::optional<Charset> CharsetFromName(std::string_view)
{
    return std::nullopt;
}

std::string DecodeCharset(std::string_view bytes, Charset)
{
    return std::string(bytes);
}

bool DecodesCleanly(std::string_view, Charset)
{
    return true;
}

TagTextBytes TagTextBytesOf(const TID3v1Tag& tag)
{
    return {{tag.Title, tag.Artist, tag.Album, tag.Comment}};
}

CharsetDetection DetectCharset(const TagTextBytes&)
{
    return {};
}

bool SuspiciousCharset(const TID3v1Tag&)
{
    return false;
}

} // namespace korvan
