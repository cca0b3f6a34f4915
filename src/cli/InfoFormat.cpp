#include "cli/InfoFormat.h"

#include "cli/JsonText.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfoText.h"
#include "shell/Cp1250.h"

namespace korvan::cli {

namespace {

nlohmann::ordered_json TagJson(const TID3v1Tag& tag)
{
    if (!tag.HasTag)
        return nullptr;
    nlohmann::ordered_json t;
    t["title"] = Cp1250ToUtf8(tag.Title);
    t["artist"] = Cp1250ToUtf8(tag.Artist);
    t["album"] = Cp1250ToUtf8(tag.Album);
    t["year"] = Cp1250ToUtf8(tag.Year);
    t["comment"] = Cp1250ToUtf8(tag.Comment);
    t["track"] = tag.NoTrack ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(tag.Track);
    t["genre"] = tag.Genre;
    t["genre_name"] = tag.GenreName;
    return t;
}

} // namespace

nlohmann::ordered_json InfoJson(const std::string& path, const TAudioInfo& info)
{
    const TMpegFrameHdr& h = info.Header;
    const MpegInfoPanelTexts panel = MpegInfoPanel(info);
    nlohmann::ordered_json j;
    PutPath(j, "path", path);
    j["size"] = info.FileSize;
    j["header_valid"] = h.Valid;
    // A file without a valid header has none of these: a number would be a candidate's leftover
    // (or 13000 ms of random bytes), so they are null.
    auto value = [&h](auto v) {
        return h.Valid ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr);
    };
    j["first_frame_offset"] = value(info.FirstFrameOffset);
    j["version"] = value(h.Version);
    j["layer"] = value(h.Layer());
    j["bitrate"] = value(h.Bitrate);
    j["sample_rate"] = value(h.SampleRate);
    j["frame_length"] = value(h.FrameLength);
    j["channel_mode"] = value(h.ChannelMode());
    j["mode_extension"] = value(h.ModeExtension());
    j["has_crc"] = value(h.HasCrc());
    j["copyright"] = value(h.IsCopyright());
    j["original"] = value(h.IsOriginal());
    j["emphasis"] = value(h.Emphasis());
    j["xing"] = info.IsXing;
    j["duration_ms"] = value(info.DurationMs);
    j["quality"] = QualityText(info);
    j["panel"] = {panel.Label9,  panel.Label10, panel.Label11, panel.Label12,
                  panel.Label13, panel.Label14, panel.Label15, panel.XingVisible};
    j["tag"] = TagJson(info.Tag);
    return j;
}

nlohmann::ordered_json InfoErrorJson(const std::string& path, const std::string& reason)
{
    nlohmann::ordered_json j;
    PutPath(j, "path", path);
    j["error"] = reason;
    return j;
}

std::string InfoText(const std::string& path, const TAudioInfo& info)
{
    const MpegInfoPanelTexts panel = MpegInfoPanel(info);
    // A name or tag text holding a line feed must not pass for another line of the listing.
    std::string text = EscapeControls(path) + "\n";
    for (const std::string* line : {&panel.Label9, &panel.Label10, &panel.Label11, &panel.Label12,
                                    &panel.Label13, &panel.Label14, &panel.Label15}) {
        if (!line->empty())
            text += "  " + *line + "\n";
    }
    if (panel.XingVisible)
        text += std::string("  ") + kXingNotice + "\n";

    const TID3v1Tag& tag = info.Tag;
    if (!tag.HasTag) {
        text += "  Soubor nemá ID3 tag...\n";
        return text;
    }
    auto field = [&text](const char* label, const std::string& value) {
        text += std::string("  ") + label + " " + EscapeControls(value) + "\n";
    };
    field("Title:  ", Cp1250ToUtf8(tag.Title));
    field("Artist: ", Cp1250ToUtf8(tag.Artist));
    field("Album:  ", Cp1250ToUtf8(tag.Album));
    field("Year:   ", Cp1250ToUtf8(tag.Year));
    field("Comment:", Cp1250ToUtf8(tag.Comment));
    field("Track:  ", tag.NoTrack ? std::string("-") : std::to_string(tag.Track));
    field("Genre:  ", tag.GenreName.empty() ? std::to_string(tag.Genre)
                                            : tag.GenreName + " (" + std::to_string(tag.Genre) + ")");
    return text;
}

} // namespace korvan::cli
