#include "cli/InfoFormat.h"

#include "cli/CliTexts.h"
#include "cli/JsonText.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfoText.h"
#include "shell/Cp1250.h"

namespace korvan::cli {

namespace {

void AppendTagJson(std::string& out, const TID3v1Tag& tag)
{
    if (!tag.HasTag) {
        out += "null";
        return;
    }
    JsonObjectWriter t(out);
    t.String("title", Cp1250ToUtf8(tag.Title));
    t.String("artist", Cp1250ToUtf8(tag.Artist));
    t.String("album", Cp1250ToUtf8(tag.Album));
    t.String("year", Cp1250ToUtf8(tag.Year));
    t.String("comment", Cp1250ToUtf8(tag.Comment));
    if (tag.NoTrack)
        t.Null("track");
    else
        t.Int("track", tag.Track);
    t.Int("genre", tag.Genre);
    t.String("genre_name", tag.GenreName);
    t.End();
}

} // namespace

// Written as text straight away: `info` prints thousands of these, and building a JSON tree first
// cost more than reading the file.
void AppendInfoJson(std::string& out, const std::string& path, const TAudioInfo& info)
{
    const TMpegFrameHdr& h = info.Header;
    const MpegInfoPanelTexts panel = MpegInfoPanel(info);
    JsonObjectWriter j(out);
    j.Path("path", path);
    j.Int("size", info.FileSize);
    j.Bool("header_valid", h.Valid);
    // A file without a valid header has none of these: a number would be a candidate's leftover
    // (or 13000 ms of random bytes), so they are null.
    auto number = [&](std::string_view key, int64_t v) {
        if (h.Valid)
            j.Int(key, v);
        else
            j.Null(key);
    };
    auto flag = [&](std::string_view key, bool v) {
        if (h.Valid)
            j.Bool(key, v);
        else
            j.Null(key);
    };
    number("first_frame_offset", info.FirstFrameOffset);
    number("version", h.Version);
    number("layer", h.Layer());
    number("bitrate", h.Bitrate);
    number("sample_rate", h.SampleRate);
    number("frame_length", h.FrameLength);
    number("channel_mode", h.ChannelMode());
    number("mode_extension", h.ModeExtension());
    flag("has_crc", h.HasCrc());
    flag("copyright", h.IsCopyright());
    flag("original", h.IsOriginal());
    number("emphasis", h.Emphasis());
    j.Bool("xing", info.IsXing);
    number("duration_ms", info.DurationMs);
    j.String("quality", QualityWords(info));
    std::string array = "[";
    for (const std::string* label : {&panel.Label9, &panel.Label10, &panel.Label11, &panel.Label12,
                                     &panel.Label13, &panel.Label14, &panel.Label15}) {
        AppendJsonString(array, *label);
        array += ',';
    }
    array += panel.XingVisible ? "true]" : "false]";
    j.Raw("panel", array);
    std::string tag;
    AppendTagJson(tag, info.Tag);
    j.Raw("tag", tag);
    j.End();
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
    // A name or tag text holding a line feed must not pass for another line of the listing.
    std::string text = EscapeControls(path) + "\n";
    for (const std::string& line : MpegInfoLines(info))
        if (!line.empty())
            text += "  " + line + "\n";

    const TID3v1Tag& tag = info.Tag;
    if (!tag.HasTag) {
        text += std::string("  ") + kNoTagWords + "\n";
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
