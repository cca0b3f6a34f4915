/*
 * Copies ID3v1 texts into ID3v2 frames. PlanToV2 reads both tags of each checked file and picks an
 * action, ToV2PreviewRows shows the plan, and CarryOutToV2 writes only the Create and Overwrite
 * entries under the journal and the write-protection rule. Id3v2EditOf turns the chosen ID3v1
 * fields into UTF-8 frame texts. SaveTagAndV2 reuses it so that other runs can save an ID3v1 tag
 * and, with run.alsoV2, the matching ID3v2 frames in one write. Journal indexes count only the
 * entries being written, not their places in plan.entries.
 */
#include "tagedit/ToV2.h"

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"
#include "tagedit/RunJournal.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>
#include <utility>

namespace korvan {

namespace {

// An ID3v1 text as a frame takes it: UTF-8, without the blanks that fill the record.
std::string FrameText(std::string_view cp1250)
{
    // Only trailing spaces are cut; leading spaces and any other padding bytes stay in the text.
    while (!cp1250.empty() && cp1250.back() == ' ')
        cp1250.remove_suffix(1);
    return Cp1250ToUtf8(cp1250);
}

// The rows of the values an entry writes: what the ID3v2 tag holds now => what it will hold.
void ValueRows(const ToV2Entry& entry, std::vector<PreviewRow>& rows)
{
    // An empty v2Version marks a file without an ID3v2 tag. Its first row then carries the no-tag
    // note on the left and every later row a blank left side.
    const bool hasV2 = !entry.v2Version.empty();
    bool first = true;
    const auto row = [&](int field, const std::string& old, const std::optional<std::string>& value) {
        // A field the edit leaves unset gets no row, so only the values that will be written are
        // shown.
        if (!value)
            return;
        const std::string label = std::string(Id3v2FieldName(field)) + ": ";
        std::string before = hasV2 ? label + old : std::string();
        if (!hasV2 && std::exchange(first, false))
            before = " (soubor nemá ID3v2 tag)";
        rows.push_back(MakeTextRow(before, "=>", label + *value));
    };
    const Id3v2Fields& v2 = entry.old;
    const Id3v2TextEdit& edit = entry.edit;
    row(tfTitle, v2.title, edit.title);
    row(tfArtist, v2.artist, edit.artist);
    row(tfAlbum, v2.album, edit.album);
    row(tfYear, v2.year, edit.year);
    row(tfComment, v2.comment, edit.comment);
    if (edit.track)
        row(kShadowTrack, v2.track, std::to_string(*edit.track));
    row(kShadowGenre, v2.genre, edit.genre);
}

} // namespace

Id3v2TextEdit Id3v2EditOf(const TID3v1Tag& tag, const std::vector<int>& fields)
{
    Id3v2TextEdit edit;
    for (const int field : fields) {
        switch (field) {
        case tfTitle:
            edit.title = FrameText(tag.Title);
            break;
        case tfArtist:
            edit.artist = FrameText(tag.Artist);
            break;
        case tfAlbum:
            edit.album = FrameText(tag.Album);
            break;
        case tfYear:
            edit.year = FrameText(tag.Year);
            break;
        case tfComment:
            edit.comment = FrameText(tag.Comment);
            break;
        case kShadowTrack:
            // A tag marked NoTrack gives 0, the no-track value, whatever Track holds.
            edit.track = tag.NoTrack ? 0 : tag.Track;
            break;
        case kShadowGenre:
            edit.genre = std::string(GenreNameOf(tag.Genre));
            break;
        // Field numbers other than the seven handled above are ignored.
        default:
            break;
        }
    }
    return edit;
}

std::error_code SaveTagAndV2(TID3v1Tag& tag, const std::filesystem::path& path,
                             const std::vector<int>& fields, const BatchRunOptions& run, RunJournal& journal,
                             std::size_t index, std::optional<JournalFileState>* after)
{
    // Without alsoV2 only the ID3v1 record is saved. With it, the ID3v2 frames of the given fields
    // are written in InStep mode with the ID3v1 tag passed along. A replacement file is first
    // recorded through journal.Replacing, and an error there means the file is not renamed into
    // place.
    if (!run.alsoV2)
        return tag.SaveToFile(path, after);
    return WriteTagsToFile(
        path, Id3v2EditOf(tag, fields), Id3v2WriteMode::InStep, &tag,
        [&](const JournalFileState& replacement) { return journal.Replacing(index, path, replacement); },
        after);
}

ToV2Plan PlanToV2(const std::vector<BatchFile>& files, const ToV2Options& options)
{
    ToV2Plan plan;
    plan.options = options;
    for (const BatchFile& file : files) {
        if (!file.checked)
            continue;
        ToV2Entry entry;
        entry.path = file.path;
        TID3v1Tag tag;
        // A failed ID3v1 read skips the ID3v2 read; either failure makes the entry Unreadable, and
        // it is then never written.
        std::error_code ec = tag.LoadFromFile(file.path);
        std::optional<Id3v2Fields> v2;
        if (!ec)
            v2 = ReadId3v2(file.path, ec);
        if (ec) {
            entry.action = ToV2Action::Unreadable;
            plan.entries.push_back(std::move(entry));
            continue;
        }
        if (v2) {
            entry.v2Version = v2->version;
            entry.old = *v2;
        }
        // Empty ID3v1 fields say nothing: they are left out, so an existing frame keeps its value.
        const Id3v2TextEdit all =
            Id3v2EditOf(tag, {std::begin(kId3v2FieldOrder), std::end(kId3v2FieldOrder)});
        const auto given = [](const std::optional<std::string>& text) {
            return text && !text->empty() ? text : std::nullopt;
        };
        // Without an ID3v1 tag the edit stays empty, so the entry falls to NoV1 below.
        if (tag.HasTag) {
            entry.edit.title = given(all.title);
            entry.edit.artist = given(all.artist);
            entry.edit.album = given(all.album);
            entry.edit.year = given(all.year);
            entry.edit.comment = given(all.comment);
            entry.edit.genre = given(all.genre);
            // A track of 0 (none, or NoTrack) is left out just like an empty text.
            if (all.track && *all.track > 0)
                entry.edit.track = all.track;
        }
        // Having nothing to copy is checked before an existing ID3v2 tag. For example, a file with
        // both tags is HasV2 with overwrite off and Overwrite with it on.
        if (!entry.edit.Any())
            entry.action = ToV2Action::NoV1;
        else if (v2 && !options.overwrite)
            entry.action = ToV2Action::HasV2;
        else
            entry.action = v2 ? ToV2Action::Overwrite : ToV2Action::Create;
        plan.entries.push_back(std::move(entry));
    }
    return plan;
}

std::vector<PreviewRow> ToV2PreviewRows(const ToV2Plan& plan)
{
    std::vector<PreviewRow> rows;
    for (const ToV2Entry& entry : plan.entries) {
        rows.push_back(MakeTextRow(ToValidUtf8(entry.path.filename().string()), "", ""));
        const auto left = [&](const char* shown, const char* reason) {
            PreviewRow row = MakeTextRow(shown, "", "");
            row.reason = reason;
            rows.push_back(std::move(row));
        };
        switch (entry.action) {
        case ToV2Action::Unreadable:
            left(" (soubor nelze přečíst)", "Soubor nelze přečíst.");
            break;
        case ToV2Action::NoV1:
            left(" (soubor nemá ID3v1 tag)", "Soubor nemá ID3v1 tag, není z čeho vytvořit ID3v2.");
            break;
        case ToV2Action::HasV2:
            left(" (soubor už má ID3v2 tag)", "Soubor už má ID3v2 tag; přepsat jej lze volbou přepsání.");
            break;
        case ToV2Action::Create:
        case ToV2Action::Overwrite:
            ValueRows(entry, rows);
            break;
        }
        rows.push_back(PreviewRow{});
    }
    return rows;
}

BatchReport CarryOutToV2(ToV2Plan& plan, const BatchRunOptions& run)
{
    BatchReport report;
    RunJournal journal(run, "tag to-v2");
    // writing maps each journal index to the entry's place in plan.entries, so the journal sees
    // only the files it will touch.
    std::vector<std::size_t> writing;
    std::vector<JournalPlannedFile> planned;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const ToV2Action action = plan.entries[i].action;
        if (action == ToV2Action::Create || action == ToV2Action::Overwrite) {
            writing.push_back(i);
            planned.push_back({plan.entries[i].path, JournalChange::Tail, {}, true});
        }
    }
    // A journal that cannot begin stops the run before any file is touched, with nothing counted.
    if (const std::error_code ec = journal.Begin(std::move(planned))) {
        journal.Stop(report.journal, ec);
        return report;
    }
    const int n = static_cast<int>(writing.size());
    // k runs from 1 to n for the progress position, and index = k - 1 is the journal's own index.
    for (int k = 1; k <= n; ++k) {
        const std::size_t index = static_cast<std::size_t>(k - 1);
        ToV2Entry& entry = plan.entries[writing[index]];
        bool touch = true;
        if (const std::error_code ec = journal.BeforeTouch(index, touch)) {
            journal.Stop(report.journal, ec);
            break;
        }
        WriteAccessResult result =
            !touch
                ? WriteAccessResult{}
                : WithWriteAccess(entry.path, run.changeAttributes, [&](const std::filesystem::path& path) {
                      WriteWorkResult done{path, {}};
                      // Create mode is used with no ID3v1 tag passed. The after state is asked for
                      // only when the journal is enabled, so a run without a journal does not read
                      // it.
                      done.error = WriteTagsToFile(
                          path, entry.edit, Id3v2WriteMode::Create, nullptr,
                          [&](const JournalFileState& replacement) {
                              return journal.Replacing(index, path, replacement);
                          },
                          journal.Enabled() ? &done.after : nullptr);
                      return done;
                  });
        const FileOutcome outcome = TakeFileOutcome(result, entry.path, journal, index, report);
        // Set from the write alone, so an entry written before the journal failed still counts as
        // done.
        entry.done = result.ran && !result.error; // written, even when the journal then failed
        if (outcome == FileOutcome::Stop)
            break;
        // Progress advances only after a file that did not stop the run.
        run.progress.Step(ListProgressPosition(k, n));
    }
    // The end line is written after a stop too; a failure to write it leaves the report as it is.
    journal.End(report.Stopped(), static_cast<std::size_t>(report.done), report.failed.size());
    return report;
}

} // namespace korvan
