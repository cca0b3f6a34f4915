/*
 * Plans, previews and writes ID3v1 values filled from each checked file's ID3v2 tag. PlanFromV2
 * reads both tags through the shared workingInfo.Tag, keeps the old tag, and applies the chosen
 * fields to a copy while collecting fit notes. FromV2PreviewRows only reads that plan.
 * CarryOutFromV2 takes the entries whose Writes() holds and registers them with the journal. Under
 * write access it reloads each file's tag and applies the stored v2 values and fields again, so
 * what gets saved is the file's tag as it is then, not the planned copy. workingInfo is scratch
 * state, reset before every load.
 */
#include "tagedit/FromV2.h"

#include "formats/AudioInfo.h"
#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"
#include "shell/Utf8.h"
#include "tagedit/RunJournal.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>
#include <utility>

namespace korvan {

namespace {

// True for a value of only spaces, and also for an empty string, since all_of over no characters
// is true.
bool Blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool Chosen(const std::vector<int>& fields, int field)
{
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Track is compared only when NoTrack is false, and NoTrack is already known to be equal. So a
// leftover Track number in two tags without a track is not counted as a change.
bool SameValues(const TID3v1Tag& a, const TID3v1Tag& b)
{
    return a.HasTag == b.HasTag && a.Title == b.Title && a.Artist == b.Artist && a.Album == b.Album &&
           a.Year == b.Year && a.Comment == b.Comment && a.NoTrack == b.NoTrack &&
           (a.NoTrack || a.Track == b.Track) && a.Genre == b.Genre;
}

// The value of a field as the preview shows it (UTF-8).
std::string Shown(const TID3v1Tag& tag, int field)
{
    // Text fields come from TextOf and are converted from Windows-1250. The track is empty when
    // the tag has none. Any field that is not text, track or genre shows empty.
    if (const std::string* text = tag.TextOf(field))
        return Cp1250ToUtf8(*text);
    if (field == kShadowTrack)
        return tag.NoTrack ? std::string() : std::to_string(tag.Track);
    if (field != kShadowGenre)
        return {};
    const std::string_view name = GenreNameOf(tag.Genre);
    // A genre number that GenreNameOf gives no name for is shown as its digits rather than as an
    // empty cell.
    return name.empty() ? std::to_string(tag.Genre) : std::string(name);
}

void Advance(const BatchRunOptions& run, int k, int n)
{
    // k runs from 1, so ListProgressPosition gets the count of items already handled out of n.
    run.progress.Step(ListProgressPosition(k, n));
}

} // namespace

std::vector<int> AllFromV2Fields()
{
    return {std::begin(kId3v2FieldOrder), std::end(kId3v2FieldOrder)};
}

bool ParseFromV2Fields(std::string_view list, std::vector<int>& fields, std::string& unknown)
{
    // Both outputs are cleared first, so a false return leaves fields empty and unknown holding
    // only the bad name.
    fields.clear();
    unknown.clear();
    std::vector<int> named;
    for (const std::string& part : SplitCommaList(list)) {
        std::string_view name = part;
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        const int field = Id3v2FieldNumber(name);
        // Id3v2FieldNumber gives 0 for a name it does not know. The parse stops there before
        // fields is filled.
        if (field == 0) {
            unknown = name;
            return false;
        }
        named.push_back(field);
    }
    // The output follows kId3v2FieldOrder and only asks whether each field was named. So the typed
    // order does not matter, and a name given twice adds its field once.
    for (const int field : kId3v2FieldOrder)
        if (Chosen(named, field))
            fields.push_back(field);
    return true;
}

void ApplyId3v2Fields(TID3v1Tag& tag, const Id3v2Fields& v2, const std::vector<int>& fields,
                      std::vector<FitNote>* notes)
{
    // Both values are taken before SetFieldsFromId3v2 changes the tag. They are needed to tell
    // whether this conversion added the track and what the comment was then.
    const bool hadTrack = !tag.NoTrack;
    const std::string oldComment = tag.Comment;
    SetFieldsFromId3v2(tag, v2, fields);
    if (!notes)
        return;
    // FitIntoField reports what a UTF-8 value loses in a field of the given width. Its notes are
    // appended under the field's Id3v2FieldName, which FromV2PreviewRows matches on.
    const auto fit = [&](int field, std::string_view utf8, std::size_t width) {
        std::vector<FitNote> more = FitIntoField(Id3v2FieldName(field), utf8, width);
        notes->insert(notes->end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    };
    // Only chosen fields with a non-blank ID3v2 value get notes. The comment width is read after
    // the conversion, so it already reflects whether the tag now holds a track.
    const auto text = [&](int field, const std::string& value) {
        if (Chosen(fields, field) && !Blank(value))
            fit(field, value,
                field == tfComment ? CommentWidth(!tag.NoTrack)
                                   : static_cast<std::size_t>(TagFieldWidth(field)));
    };
    text(tfTitle, v2.title);
    text(tfArtist, v2.artist);
    text(tfAlbum, v2.album);
    text(tfComment, v2.comment);
    // A new track number took the last two letters of a comment that came from the tag itself.
    const bool commentFromV2 = Chosen(fields, tfComment) && !Blank(v2.comment);
    // hadTrack is false and NoTrack is now false only when this conversion gave the tag a track. A
    // comment that was not replaced must then fit the narrower CommentWidth(true).
    if (!hadTrack && !tag.NoTrack && !commentFromV2)
        fit(tfComment, Cp1250ToUtf8(oldComment), CommentWidth(true));
}

bool FromV2Entry::Writes() const
{
    // A file with a read error or without ID3v2 is never written, and neither is one whose values
    // equal the old tag.
    return hasV2 && !readError && !SameValues(old, values);
}

FromV2Plan PlanFromV2(const std::vector<BatchFile>& files, const std::vector<int>& fields,
                      TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    FromV2Plan plan;
    plan.fields = fields;
    const int n = static_cast<int>(files.size());
    // An unchecked file gets no entry but still advances the progress, so progress runs over the
    // whole list.
    for (int k = 1; k <= n; ++k) {
        const BatchFile& file = files[static_cast<size_t>(k - 1)];
        if (file.checked) {
            FromV2Entry entry;
            entry.path = file.path;
            TID3v1Tag& tag = workingInfo.Tag;
            // The tag is reset before every load, so nothing from the previous file survives a
            // failed load or a file without a tag.
            ResetWorkingTag(tag);
            entry.readError = workingInfo.LoadFromFile(file.path);
            entry.old = tag;
            if (!entry.readError) {
                // ID3v2 is read only after the ID3v1 read succeeded. ReadId3v2 may itself set
                // readError.
                std::optional<Id3v2Fields> v2 = ReadId3v2(file.path, entry.readError);
                if (v2) {
                    entry.hasV2 = true;
                    entry.v2 = std::move(*v2);
                }
            }
            // values starts as the old tag, so fields not chosen keep their values. HasTag is
            // forced true because writing creates the tag.
            entry.values = entry.old;
            if (entry.hasV2) {
                ApplyId3v2Fields(entry.values, entry.v2, fields, &entry.notes);
                entry.values.HasTag = true;
            }
            plan.entries.push_back(std::move(entry));
        }
        Advance(run, k, n);
    }
    return plan;
}

std::vector<PreviewRow> FromV2PreviewRows(const FromV2Plan& plan)
{
    std::vector<PreviewRow> rows;
    for (const FromV2Entry& entry : plan.entries) {
        const std::string name = ToValidUtf8(entry.path.filename().string());
        rows.push_back(MakeTextRow(name, "", ""));
        // A read error is checked before a missing ID3v2 tag, so an unreadable file always shows
        // as unreadable.
        if (entry.readError || !entry.hasV2) {
            PreviewRow row =
                MakeTextRow(entry.readError ? " (soubor nelze přečíst)" : " (soubor nemá ID3v2 tag)", "", "");
            row.reason =
                entry.readError ? "Soubor nelze přečíst." : "Soubor nemá ID3v2 tag, není z čeho doplnit.";
            rows.push_back(std::move(row));
        } else if (!entry.Writes()) {
            rows.push_back(MakeTextRow(" (ID3v1 tag už odpovídá ID3v2 tagu)", "", ""));
        } else {
            bool first = true;
            for (const int field : plan.fields) {
                const std::string label = std::string(Id3v2FieldName(field)) + ": ";
                std::string before = entry.old.HasTag ? label + Shown(entry.old, field) : "";
                // For a file without an ID3v1 tag, std::exchange puts the "no tag" text on the
                // first field row only and leaves later before cells empty. All chosen fields are
                // listed, because the skip below applies only to an existing tag.
                if (!entry.old.HasTag && std::exchange(first, false))
                    before = " (soubor nemá ID3 tag)";
                const std::string after = label + Shown(entry.values, field);
                // Fields whose shown text is the same before and after get no row.
                if (entry.old.HasTag && before == after)
                    continue;
                PreviewRow row = MakeTextRow(before, "=>", after);
                // Notes are tied to fields by name, the same Id3v2FieldName string
                // ApplyId3v2Fields stored.
                for (const FitNote& note : entry.notes)
                    if (note.field == Id3v2FieldName(field))
                        row.notes.push_back(FitNoteCzech(note));
                rows.push_back(std::move(row));
            }
        }
        rows.push_back(PreviewRow{});
    }
    return rows;
}

BatchReport CarryOutFromV2(FromV2Plan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    BatchReport report;
    RunJournal journal(run, "tag from-v2");
    // writing holds plan indices of the entries that Writes(). A file's position in writing is the
    // index the journal knows it by.
    std::vector<std::size_t> writing;
    std::vector<JournalPlannedFile> planned;
    for (std::size_t i = 0; i < plan.entries.size(); ++i)
        if (plan.entries[i].Writes()) {
            writing.push_back(i);
            planned.push_back({plan.entries[i].path, JournalChange::Tail, {}});
        }
    // When the journal cannot begin, the run stops before any file is touched and the report holds
    // only the journal state.
    if (const std::error_code ec = journal.Begin(std::move(planned))) {
        journal.Stop(report.journal, ec);
        return report;
    }
    const int n = static_cast<int>(writing.size());
    for (int k = 1; k <= n; ++k) {
        const std::size_t index = static_cast<size_t>(k - 1);
        FromV2Entry& entry = plan.entries[writing[index]];
        bool touch = true;
        // BeforeTouch may clear touch. The file is then not opened, and a default
        // WriteAccessResult goes to TakeFileOutcome.
        if (const std::error_code ec = journal.BeforeTouch(index, touch)) {
            journal.Stop(report.journal, ec);
            break;
        }
        WriteAccessResult result =
            !touch
                ? WriteAccessResult{}
                : WithWriteAccess(entry.path, run.changeAttributes, [&](const std::filesystem::path& path) {
                      // The tag as it is now, under the file's lock, gets the planned fields.
                      TID3v1Tag& tag = workingInfo.Tag;
                      ResetWorkingTag(tag);
                      if (const std::error_code ec = workingInfo.LoadFromFile(path))
                          return WriteWorkResult{path, ec};
                      // No notes are collected here; they were already gathered in the plan.
                      ApplyId3v2Fields(tag, entry.v2, plan.fields);
                      WriteWorkResult done{path, {}};
                      // The after state is captured only when the journal is enabled.
                      done.error = tag.SaveToFile(path, journal.Enabled() ? &done.after : nullptr);
                      return done;
                  });
        const FileOutcome outcome = TakeFileOutcome(result, entry.path, journal, index, report);
        entry.done = result.ran && !result.error; // written, even when the journal then failed
        if (outcome == FileOutcome::Stop)
            break;
        // Progress advances only for files after which the run goes on.
        Advance(run, k, n);
    }
    // The journal is closed with whether the run stopped and how many files were done or failed.
    journal.End(report.Stopped(), static_cast<std::size_t>(report.done), report.failed.size());
    return report;
}

} // namespace korvan
