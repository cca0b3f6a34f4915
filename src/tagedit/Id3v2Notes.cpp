/*
 * Warns when new ID3v1 values will be hidden by a file's ID3v2 tag, which players show first.
 * ShownId3v1Value and ShownId3v2Value render a field as preview text. HiddenFieldNotes keeps only
 * changed fields that ShadowedFields reports for the new tag. HiddenBatchSaveRows runs this for
 * each checked file: it gets the ID3v2 tag through Id3v2BesideRun, loads ID3v1 through the shared
 * workingInfo, applies the batch fields to a copy and builds rows. Nothing is written.
 */
#include "tagedit/Id3v2Notes.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"

#include <algorithm>

namespace korvan {

namespace {

// The ID3v1 field of a shadowed-field number as the preview shows it, UTF-8.
std::string ShownId3v1Value(const TID3v1Tag& tag, int field)
{
    // A missing tag shows every field empty. A track of 0 is also shown empty.
    if (!tag.HasTag)
        return {};
    if (const std::string* text = tag.TextOf(field))
        return Cp1250ToUtf8(*text);
    if (field == kShadowTrack)
        return tag.NoTrack || tag.Track == 0 ? std::string() : std::to_string(tag.Track);
    return field == kShadowGenre ? Cp1250ToUtf8(GenreNameOf(tag.Genre)) : std::string();
}

bool FieldChanges(const TID3v1Tag& before, const TID3v1Tag& after, int field)
{
    // When there was no tag before, every field counts as changed.
    return !before.HasTag || ShownId3v1Value(before, field) != ShownId3v1Value(after, field);
}

std::vector<int> TickedFields(const BatchTagFields& fields)
{
    std::vector<int> ticked;
    // Ticked fields come out in the fixed order title, artist, album, year, comment, track, genre,
    // whatever order the options were set in.
    const std::pair<bool, int> all[] = {
        {fields.title.has_value(), tfTitle},     {fields.artist.has_value(), tfArtist},
        {fields.album.has_value(), tfAlbum},     {fields.year.has_value(), tfYear},
        {fields.comment.has_value(), tfComment}, {fields.track.has_value(), kShadowTrack},
        {fields.genre.has_value(), kShadowGenre}};
    for (const auto& [on, field] : all)
        if (on)
            ticked.push_back(field);
    return ticked;
}

} // namespace

std::string ShownId3v2Value(const Id3v2Fields& v2, int field)
{
    if (field != kShadowGenre)
        return Id3v2FieldValue(v2, field);
    const int number = Id3v2GenreNumber(v2.genre);
    // A genre text that Id3v2GenreNumber does not match to a list number is shown as the tag holds
    // it. A matched one is shown by its list name.
    return number == NoGenre ? v2.genre : Cp1250ToUtf8(GenreNameOf(number));
}

std::optional<Id3v2Fields> Id3v2BesideRun(const std::filesystem::path& path, const BatchRunOptions& run)
{
    // With alsoV2 the run writes the same values into ID3v2, so nothing can be hidden. The read
    // error is discarded, so an unreadable ID3v2 tag counts as none.
    if (run.alsoV2)
        return std::nullopt;
    std::error_code error;
    return ReadId3v2(path, error);
}

HiddenNotes HiddenFieldNotes(const TID3v1Tag& before, const TID3v1Tag& after, const Id3v2Fields& v2,
                             const std::vector<int>& fields)
{
    HiddenNotes notes;
    // Shadowing is judged on the tag after the run, against v2.
    const std::vector<int> shadowed = ShadowedFields(after, v2);
    for (const int field : fields) {
        if (std::find(shadowed.begin(), shadowed.end(), field) == shadowed.end() ||
            !FieldChanges(before, after, field))
            continue;
        notes.emplace_back(field, "přehrávače ukážou z ID3v2 tagu „" + ShownId3v2Value(v2, field) + "“");
    }
    return notes;
}

void AddHiddenNote(PreviewRow& row, const HiddenNotes& notes, int field)
{
    for (const auto& [noted, note] : notes)
        if (noted == field)
            row.notes.push_back(note);
}

std::vector<PreviewRow> HiddenBatchSaveRows(const std::vector<BatchFile>& files, const BatchTagFields& fields,
                                            TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    std::vector<PreviewRow> rows;
    const std::vector<int> ticked = TickedFields(fields);
    for (const BatchFile& file : files) {
        if (!file.checked)
            continue;
        // Files without a comparable ID3v2 tag are dropped before their ID3v1 tag is loaded.
        const std::optional<Id3v2Fields> v2 = Id3v2BesideRun(file.path, run);
        if (!v2)
            continue;
        TID3v1Tag& tag = workingInfo.Tag;
        ResetWorkingTag(tag);
        if (workingInfo.LoadFromFile(file.path))
            continue; // the run meets it and reports it
        const TID3v1Tag before = tag;
        TID3v1Tag after = tag;
        ApplyBatchFields(after, fields);
        // Saving creates the tag, so after always has one. A file without a tag before then counts
        // each ticked shadowed field as changed.
        after.HasTag = true;
        const HiddenNotes notes = HiddenFieldNotes(before, after, *v2, ticked);
        if (notes.empty())
            continue;
        const std::string name = ToValidUtf8(file.path.filename().string());
        // The file name appears in both columns as the group's header.
        rows.push_back(MakeTextRow(name, "", name));
        for (const auto& [field, note] : notes) {
            const std::string label = std::string(Id3v2FieldName(field)) + ": ";
            PreviewRow row = MakeTextRow(label + ShownId3v1Value(before, field), "=>",
                                         label + ShownId3v1Value(after, field));
            row.notes.push_back(note);
            rows.push_back(std::move(row));
        }
        rows.push_back(PreviewRow{});
    }
    return rows;
}

} // namespace korvan
