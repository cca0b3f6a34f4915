/*
 * Plans, previews and carries out filling Title, Artist, Album and the track from file names.
 * PlanFill reads each checked file's ID3v1 tag through the shared workingInfo, parses the name,
 * applies the overwrite rule, and records two kinds of notes: fields an ID3v2 tag would hide, and
 * letters or length the fields lose. CarryOutFill writes every entry under the "fill" journal. The
 * journal must Begin before any file, then each file passes BeforeTouch, WithWriteAccess and
 * TakeFileOutcome in order, and End closes the run.
 */
#include "tagedit/FillPlan.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"
#include "tagedit/RunJournal.h"
#include "tagedit/ToV2.h"
#include "tagedit/WriteAccess.h"

namespace korvan {

namespace {

PreviewRow Row(std::string before, std::string after)
{
    return MakeTextRow(std::move(before), "=>", std::move(after));
}

std::string Shown(const char* label, const std::string& cp1250)
{
    return label + Cp1250ToUtf8(cp1250);
}

std::vector<FitNote> FillFitNotes(const FillEntry& entry)
{
    // Letters the name has that Windows-1250 lacks were "?" before the text got here.
    const std::string lost = LettersWithoutCp1250(entry.path.filename().string());
    // A single width serves title, artist and album.
    const std::size_t width = static_cast<std::size_t>(TagFieldWidth(tfTitle)); // so are artist and album
    std::vector<FitNote> notes;
    const auto add = [&](const char* field, const std::string& before, const std::string& after) {
        // With a tag, an unchanged text gets no note. Without a tag, before is compared as empty,
        // so every "?" in after counts as new.
        if (entry.hasTag && before == after)
            return; // the tag's own text, kept
        for (FitNote& note :
             FitConvertedIntoField(field, entry.hasTag ? before : std::string(), after, width, lost))
            notes.push_back(std::move(note));
    };
    add("title", entry.old.title, entry.values.title);
    add("artist", entry.old.artist, entry.values.artist);
    add("album", entry.old.album, entry.values.album);
    return notes;
}

PreviewRow Noted(PreviewRow row, const FillEntry& entry, std::string_view field)
{
    // Replaces any notes the row had with this field's notes.
    row.notes = FitNotesCzechFor(entry.notes, field);
    return row;
}

void Advance(const BatchRunOptions& run, int k, int n)
{
    run.progress.Step(ListProgressPosition(k, n));
}

} // namespace

FillPlan PlanFill(const std::vector<BatchFile>& files, const FillOptions& options, TAudioInfo& workingInfo,
                  const BatchRunOptions& run)
{
    // The separator goes through the same conversion as the parse text so that find() matches
    // their bytes.
    const std::string separator = Utf8ToCp1250(options.separator);
    FillPlan plan;
    const int n = static_cast<int>(files.size());
    for (int k = 1; k <= n; ++k) {
        const BatchFile& file = files[static_cast<size_t>(k - 1)];
        if (file.checked) {
            FillEntry entry;
            entry.path = file.path;
            entry.parseText = FillParseText(file.path.filename().string());
            TID3v1Tag& tag = workingInfo.Tag;
            ResetWorkingTag(tag);
            if (!workingInfo.LoadFromFile(file.path) && tag.HasTag) {
                entry.hasTag = true;
                // A tag without a track reads as 0, the same "none" that FillValues uses.
                entry.old = {tag.Title, tag.Artist, tag.Album, tag.NoTrack ? 0 : tag.Track};
            }
            const FillValues parsed = ParseFileName(entry.parseText, options.fieldOrder, separator);
            entry.values = ApplyOverwriteRule(parsed, entry.old, entry.hasTag, options.overwrite);
            // Only when Id3v2BesideRun returns fields: a copy of the tag with the new values is
            // compared against the ID3v2 fields. HasTag is set so the copy counts as tagged even
            // for a file that has no tag yet.
            if (const std::optional<Id3v2Fields> v2 = Id3v2BesideRun(file.path, run)) {
                TID3v1Tag after = tag;
                ApplyBatchFields(after, {.title = entry.values.title,
                                         .artist = entry.values.artist,
                                         .album = entry.values.album,
                                         .track = entry.values.track});
                after.HasTag = true;
                entry.hidden = HiddenFieldNotes(tag, after, *v2, {tfTitle, tfArtist, tfAlbum, kShadowTrack});
            }
            entry.notes = FillFitNotes(entry);
            plan.entries.push_back(std::move(entry));
        }
        Advance(run, k, n);
    }
    return plan;
}

std::vector<PreviewRow> FillPreviewRows(const FillPlan& plan)
{
    std::vector<PreviewRow> rows;
    // Each file adds six rows: name, title, artist, album, track and a blank.
    rows.reserve(plan.entries.size() * 6);
    for (const FillEntry& entry : plan.entries) {
        const std::string name = ToValidUtf8(entry.path.filename().string());
        const FillValues& o = entry.old;
        const FillValues& v = entry.values;
        rows.push_back(Row(name, name));
        // For a file without a tag, only the title row says so, and the other rows' old side stays
        // empty.
        rows.push_back(Noted(Row(entry.hasTag ? Shown("title: ", o.title) : " (soubor nemá ID3 tag)",
                                 Shown("title: ", v.title)),
                             entry, "title"));
        AddHiddenNote(rows.back(), entry.hidden, tfTitle);
        rows.push_back(
            Noted(Row(entry.hasTag ? Shown("artist: ", o.artist) : "", Shown("artist: ", v.artist)), entry,
                  "artist"));
        AddHiddenNote(rows.back(), entry.hidden, tfArtist);
        rows.push_back(Noted(Row(entry.hasTag ? Shown("album: ", o.album) : "", Shown("album: ", v.album)),
                             entry, "album"));
        AddHiddenNote(rows.back(), entry.hidden, tfAlbum);
        // A track of 0 is shown as "track: 0" on either side.
        rows.push_back(Row(entry.hasTag ? "track: " + std::to_string(o.track) : "",
                           "track: " + std::to_string(v.track)));
        AddHiddenNote(rows.back(), entry.hidden, kShadowTrack);
        rows.push_back(PreviewRow{});
    }
    return rows;
}

BatchReport CarryOutFill(FillPlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    BatchReport report;
    RunJournal journal(run, "fill");
    std::vector<JournalPlannedFile> planned;
    for (const FillEntry& entry : plan.entries)
        planned.push_back({entry.path, JournalChange::Tail, {}, run.alsoV2});
    // If the journal cannot begin, no file is touched and the report carries the stop.
    if (const std::error_code ec = journal.Begin(std::move(planned))) {
        journal.Stop(report.journal, ec);
        return report;
    }
    const int n = static_cast<int>(plan.entries.size());
    for (int k = 1; k <= n; ++k) {
        const std::size_t index = static_cast<size_t>(k - 1);
        FillEntry& entry = plan.entries[index];
        bool touch = true;
        // BeforeTouch can clear touch. The file is then passed on as an empty WriteAccessResult
        // and is not opened.
        if (const std::error_code ec = journal.BeforeTouch(index, touch)) {
            journal.Stop(report.journal, ec);
            break;
        }
        WriteAccessResult result =
            !touch
                ? WriteAccessResult{}
                : WithWriteAccess(entry.path, run.changeAttributes, [&](const std::filesystem::path& path) {
                      TID3v1Tag& tag = workingInfo.Tag;
                      ResetWorkingTag(tag);
                      // Loading from disk again keeps Year, Comment and genre as the file holds
                      // them now, not as they were planned.
                      if (const std::error_code ec = workingInfo.LoadFromFile(path))
                          return WriteWorkResult{path, ec};
                      tag.SetText(tfTitle, entry.values.title);
                      tag.SetText(tfArtist, entry.values.artist);
                      tag.SetText(tfAlbum, entry.values.album);
                      tag.SetTrack(entry.values.track);
                      WriteWorkResult done{path, {}};
                      done.error = SaveTagAndV2(tag, path, {tfTitle, tfArtist, tfAlbum, kShadowTrack}, run,
                                                journal, index, journal.Enabled() ? &done.after : nullptr);
                      return done;
                  });
        const FileOutcome outcome = TakeFileOutcome(result, entry.path, journal, index, report);
        entry.done = result.ran && !result.error; // written, even when the journal then failed
        // TakeFileOutcome files the result into the report and the journal, and it alone decides
        // whether the run stops here.
        if (outcome == FileOutcome::Stop)
            break;
        Advance(run, k, n);
    }
    // The journal is closed with whether the run stopped and its done and failed counts.
    journal.End(report.Stopped(), static_cast<std::size_t>(report.done), report.failed.size());
    return report;
}

} // namespace korvan
