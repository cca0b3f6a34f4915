/*
 * Turns one loaded TAudioInfo into the info command's output. AppendInfoJson writes a JSON object
 * directly into a string through JsonObjectWriter, and InfoText builds the indented text block.
 * Both take the ID3v2 fields separately and use ShadowedFields to mark the fields where they
 * differ from the ID3v1 tag. InfoErrorJson is the row for a file that could not be loaded. Tag
 * texts are converted from Windows-1250 to UTF-8 before they are output.
 */
#include "cli/InfoFormat.h"

#include "cli/CliTexts.h"
#include "cli/Id3v2Format.h"
#include "cli/JsonText.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfoText.h"
#include "shell/Cp1250.h"

#include <algorithm>

namespace korvan::cli {

namespace {

void AppendTagJson(std::string& out, const TID3v1Tag& tag)
{
    // A file without an ID3v1 tag gets null rather than an object of empty fields.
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
void AppendInfoJson(std::string& out, const std::string& path, const TAudioInfo& info,
                    const std::optional<Id3v2Fields>& v2)
{
    const TMpegFrameHdr& h = info.Header;
    // The panel texts are computed once and feed the "panel" array.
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
    // The frame offset is also tied to a valid header and is null without one.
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
    // xing and quality are written whether or not the header is valid.
    j.Bool("xing", info.IsXing);
    number("duration_ms", info.DurationMs);
    j.String("quality", QualityWords(info));
    // Seven label strings, then XingVisible as a final boolean; the comma after each label stays
    // valid because the boolean always follows.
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
    // Adds the "id3v2" and "shadowed" members before the object is closed.
    AppendId3v2Json(j, v2, info.Tag);
    j.End();
}

nlohmann::ordered_json InfoErrorJson(const std::string& path, const std::string& reason)
{
    nlohmann::ordered_json j;
    PutPath(j, "path", path);
    j["error"] = reason;
    return j;
}

std::string InfoText(const std::string& path, const TAudioInfo& info, const std::optional<Id3v2Fields>& v2)
{
    // A name or tag text holding a line feed must not pass for another line of the listing.
    std::string text = EscapeControls(path) + "\n";
    // Empty lines from MpegInfoLines are skipped, so no blank indented lines appear.
    for (const std::string& line : MpegInfoLines(info))
        if (!line.empty())
            text += "  " + line + "\n";

    const TID3v1Tag& tag = info.Tag;
    // Without ID3v2, shadowed is empty, so mark returns before it would dereference v2.
    const std::vector<int> shadowed = v2 ? ShadowedFields(tag, *v2) : std::vector<int>();
    if (v2)
        text += "  ID3v2:   " + v2->version + ", " + std::to_string(v2->tagBytes) + " bytes\n";
    // What a player shows instead of the ID3v1 field, beside it (or alone without an ID3v1 tag).
    auto mark = [&](int number) {
        if (std::find(shadowed.begin(), shadowed.end(), number) == shadowed.end())
            return std::string();
        return "  [ID3v2: " + EscapeControls(Id3v2FieldValue(*v2, number)) + "]";
    };
    auto field = [&](const char* label, int number, const std::string& value) {
        text += std::string("  ") + label + " " + EscapeControls(value) + mark(number) + "\n";
    };
    // Without an ID3v1 tag, the fields a player takes from ID3v2 are listed on their own.
    if (!tag.HasTag) {
        text += std::string("  ") + kNoTagWords + "\n";
        for (const int number : shadowed)
            text += "  ID3v2 " + std::string(Id3v2FieldName(number)) + ": " +
                    EscapeControls(Id3v2FieldValue(*v2, number)) + "\n";
        return text;
    }
    field("Title:  ", tfTitle, Cp1250ToUtf8(tag.Title));
    field("Artist: ", tfArtist, Cp1250ToUtf8(tag.Artist));
    field("Album:  ", tfAlbum, Cp1250ToUtf8(tag.Album));
    field("Year:   ", tfYear, Cp1250ToUtf8(tag.Year));
    field("Comment:", tfComment, Cp1250ToUtf8(tag.Comment));
    field("Track:  ", kShadowTrack, tag.NoTrack ? std::string("-") : std::to_string(tag.Track));
    // The genre is shown as "Name (n)", or as the bare number when it has no name.
    field("Genre:  ", kShadowGenre,
          tag.GenreName.empty() ? std::to_string(tag.Genre)
                                : tag.GenreName + " (" + std::to_string(tag.Genre) + ")");
    return text;
}

} // namespace korvan::cli
