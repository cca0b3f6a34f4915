/*
 * Plans and carries out a text replace in file names and ID3v1 tags. PlanReplace reads each
 * checked file through the shared workingInfo and transforms the name's stem and the ticked tag
 * fields. It then checks the new name and collects notes on cut or lost letters and on values an
 * ID3v2 tag beside the file would hide. ReplacePreviewRows shows a name row per file and, with
 * inTags, four field rows. CarryOutReplace journals every entry that may change; then, for each
 * entry, it reloads the file, writes the tag under the old name and only after that renames it.
 */
#include "tagedit/ReplacePlan.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "tagedit/RunJournal.h"
#include "tagedit/ToV2.h"
#include "tagedit/WriteAccess.h"

#include <optional>

namespace korvan {

namespace {

// These tables are indexed by the rf field index, in the order title, artist, album, comment.
constexpr const char* kLabels[rfCount] = {"title: ", "artist: ", "album: ", "comment: "};
constexpr const char* kFieldNames[rfCount] = {"title", "artist", "album", "comment"};
constexpr int kTagFields[rfCount] = {tfTitle, tfArtist, tfAlbum, tfComment};

bool Ticked(const ReplaceOptions& options, int field)
{
    switch (field) {
    case rfTitle:
        return options.title;
    case rfArtist:
        return options.artist;
    case rfAlbum:
        return options.album;
    // Any other index, rfComment among them, reads the comment box.
    default:
        return options.comment;
    }
}

std::vector<FitNote> ReplaceFitNotes(const ReplaceEntry& entry, const ReplaceOptions& options)
{
    std::vector<FitNote> notes;
    // There are no notes when tags are not replaced or the file has no tag. Only fields with a new
    // text are checked: the comment against a width that depends on whether the entry has a track,
    // the other three against the title's field width.
    if (!options.inTags || !entry.hasTag)
        return notes;
    // The letters of the replacement text that the code page lacks, computed once for all fields.
    const std::string lost = LettersWithoutCp1250(options.steps.with);
    for (int field = 0; field < rfCount; ++field) {
        if (entry.newText[field].empty())
            continue;
        const std::size_t width = field == rfComment ? CommentWidth(entry.hasTrack)
                                                     : static_cast<std::size_t>(TagFieldWidth(tfTitle));
        for (FitNote& note : FitConvertedIntoField(kFieldNames[field], entry.oldText[field],
                                                   entry.newText[field], width, lost))
            notes.push_back(std::move(note));
    }
    return notes;
}

void Advance(const BatchRunOptions& run, int k, int n)
{
    run.progress.Step(ListProgressPosition(k, n));
}

} // namespace

ReplacePlan PlanReplace(const std::vector<BatchFile>& files, const ReplaceOptions& options,
                        TAudioInfo& workingInfo, const BatchRunOptions& run, const RenameOps& ops)
{
    ReplacePlan plan;
    plan.options = options;
    // Artist, Album and Comment never lose a leading number.
    TransformSteps otherFields = options.steps;
    otherFields.stripTrack = false;
    std::vector<std::filesystem::path> runPaths;
    for (const BatchFile& file : files)
        runPaths.push_back(file.checked ? file.path : std::filesystem::path());
    const std::vector<bool> linked = LinksIntoRun(runPaths);
    NewNameChecker checker(ops);
    const int n = static_cast<int>(files.size());
    for (int k = 1; k <= n; ++k) {
        const BatchFile& file = files[static_cast<size_t>(k - 1)];
        if (file.checked) {
            ReplaceEntry entry;
            entry.folder = file.path.parent_path();
            entry.oldName = file.path.filename().string();
            TID3v1Tag& tag = workingInfo.Tag;
            // ResetWorkingTag runs before each load, because workingInfo.Tag is shared by every
            // file of the loop and is read below as this file's tag.
            ResetWorkingTag(tag);
            if (!workingInfo.LoadFromFile(file.path) && tag.HasTag) {
                entry.hasTag = true;
                entry.hasTrack = !tag.NoTrack;
                entry.oldText[rfTitle] = tag.Title;
                entry.oldText[rfArtist] = tag.Artist;
                entry.oldText[rfAlbum] = tag.Album;
                entry.oldText[rfComment] = tag.Comment;
            }
            // Only the stem is transformed; the extension is added back unchanged, and the stem's
            // length is what the checker gets.
            const NameParts name = SplitExtension(entry.oldName);
            std::string stem = name.stem;
            if (options.inNames)
                stem = TransformValue(name.stem, {}, options.steps, TextKind::FileName);
            entry.newName = stem + name.extension;
            // A changed name of a file linked into the run is refused as LinkedInRun before the
            // checker runs; with inNames off, problem stays None.
            if (options.inNames && entry.newName != entry.oldName && linked[static_cast<size_t>(k - 1)])
                entry.problem = NameProblem::LinkedInRun;
            else if (options.inNames)
                entry.problem = checker.Check(entry.folder, entry.oldName, entry.newName, stem.size());
            // Only ticked fields get a new text. The title uses the steps as chosen; the other
            // fields use the same steps without stripTrack.
            if (options.inTags && entry.hasTag)
                for (int field = 0; field < rfCount; ++field)
                    if (Ticked(options, field))
                        entry.newText[field] =
                            TransformValue(entry.oldText[field], {},
                                           field == rfTitle ? options.steps : otherFields, TextKind::TagText);
            // When an ID3v2 tag stands beside the run's file, the old tag and a copy holding the
            // new texts are compared with it for hidden-field notes. A field with an empty new
            // text stays nullopt and is therefore unchanged in the copy.
            if (options.inTags && entry.hasTag)
                if (const std::optional<Id3v2Fields> v2 = Id3v2BesideRun(file.path, run)) {
                    TID3v1Tag after = tag;
                    std::optional<std::string> text[rfCount];
                    for (int field = 0; field < rfCount; ++field)
                        if (!entry.newText[field].empty())
                            text[field] = entry.newText[field];
                    ApplyBatchFields(after, {.title = text[rfTitle],
                                             .artist = text[rfArtist],
                                             .album = text[rfAlbum],
                                             .comment = text[rfComment]});
                    // Here tag still holds this file's loaded tag, since no other file has been
                    // read since.
                    entry.hidden = HiddenFieldNotes(tag, after, *v2, {tfTitle, tfArtist, tfAlbum, tfComment});
                }
            entry.notes = ReplaceFitNotes(entry, options);
            plan.entries.push_back(std::move(entry));
        }
        Advance(run, k, n);
    }
    return plan;
}

std::vector<PreviewRow> ReplacePreviewRows(const ReplacePlan& plan)
{
    std::vector<PreviewRow> rows;
    for (const ReplaceEntry& entry : plan.entries) {
        rows.push_back(MakeNameRow(entry.oldName, entry.newName, entry.problem));
        // Without inTags an entry is only its name row, with no blank row after it.
        if (!plan.options.inTags)
            continue;
        if (entry.hasTag) {
            // All four fields are shown, ticked or not, each with the fit notes and the hidden
            // note of its own field.
            for (int field = 0; field < rfCount; ++field) {
                PreviewRow row = MakeTextRow(kLabels[field] + Cp1250ToUtf8(entry.oldText[field]), "=>",
                                             kLabels[field] + Cp1250ToUtf8(entry.Result(field)));
                row.notes = FitNotesCzechFor(entry.notes, kFieldNames[field]);
                AddHiddenNote(row, entry.hidden, kTagFields[field]);
                rows.push_back(std::move(row));
            }
        } else {
            rows.push_back(MakeTextRow("   (soubor nemá ID3 tag)", "", ""));
        }
        rows.push_back(PreviewRow{});
    }
    return rows;
}

BatchReport CarryOutReplace(ReplacePlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run,
                            const RenameOps& ops)
{
    const ReplaceOptions& options = plan.options;
    BatchReport report;
    RunJournal journal(run, options.inNames && options.inTags ? "replace names and tags"
                            : options.inNames                 ? "replace names"
                                                              : "replace tags");
    // What each entry may change, and its place in the journal; an entry that changes nothing is
    // not journaled.
    std::vector<JournalPlannedFile> planned;
    // nullopt marks an entry with nothing to change: no tag write under inTags, and no allowed new
    // name under inNames.
    std::vector<std::optional<std::size_t>> journalIndex(plan.entries.size());
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const ReplaceEntry& entry = plan.entries[i];
        const bool tag = options.inTags && entry.hasTag;
        const bool name =
            options.inNames && entry.problem == NameProblem::None && entry.newName != entry.oldName;
        if (!tag && !name)
            continue;
        journalIndex[i] = planned.size();
        // The change kind follows what may be done. The new name is recorded only when the file is
        // renamed, and the ID3v2 flag only when the tag is written with alsoV2.
        planned.push_back({entry.OldPath(),
                           tag && name ? JournalChange::TailAndName
                           : tag       ? JournalChange::Tail
                                       : JournalChange::Name,
                           name ? entry.newName : std::string(), tag && run.alsoV2});
    }
    if (const std::error_code ec = journal.Begin(std::move(planned))) {
        journal.Stop(report.journal, ec);
        return report;
    }
    const int n = static_cast<int>(plan.entries.size());
    for (int k = 1; k <= n; ++k) {
        ReplaceEntry& entry = plan.entries[static_cast<size_t>(k - 1)];
        const std::optional<std::size_t> index = journalIndex[static_cast<size_t>(k - 1)];
        bool touch = true;
        // An entry with no journal place skips BeforeTouch; its work still runs.
        if (index) {
            if (const std::error_code ec = journal.BeforeTouch(*index, touch)) {
                journal.Stop(report.journal, ec);
                break;
            }
        }
        std::error_code renameError;
        const WriteAccessResult result =
            !touch ? WriteAccessResult{}
                   : WithWriteAccess(
                         entry.OldPath(), run.changeAttributes, [&](const std::filesystem::path& path) {
                             TID3v1Tag& tag = workingInfo.Tag;
                             ResetWorkingTag(tag);
                             // The file is reloaded under write access, so the tag that is written
                             // builds on the file's present bytes; a load error ends the whole run
                             // below.
                             if (const std::error_code ec = workingInfo.LoadFromFile(path))
                                 return WriteWorkResult{path, ec};
                             // The tag goes in under the old name, before the rename
                             // (which leaves the state the save hands over as it is).
                             WriteWorkResult done{path, {}};
                             if (options.inTags && entry.hasTag) {
                                 std::vector<int> changed;
                                 for (int field = 0; field < rfCount; ++field)
                                     if (Ticked(options, field) && !entry.newText[field].empty()) {
                                         tag.SetText(kTagFields[field], entry.newText[field]);
                                         changed.push_back(kTagFields[field]);
                                     }
                                 // Here index is set, because an entry with inTags and a tag is
                                 // always journaled. The state after the save is requested only
                                 // when the journal is on.
                                 if ((done.error = SaveTagAndV2(tag, path, changed, run, journal, *index,
                                                                journal.Enabled() ? &done.after : nullptr)))
                                     return done;
                             }
                             // A planned name refusal keeps the written tag and the old path.
                             if (!options.inNames || entry.problem != NameProblem::None)
                                 return done;
                             renameError = RenameNoReplace(path, entry.NewPath(), ops);
                             // Only a successful rename moves done.path to the new name; otherwise
                             // the journal records the old path.
                             if (!renameError)
                                 done.path = entry.NewPath();
                             return done;
                         });
        // If the work did not run, write protection refused the file. An error from the work stops
        // the run at this entry, which is then counted neither done nor failed and is not recorded
        // after.
        if (!result.ran) {
            entry.problem = NameProblem::WriteProtected;
        } else if (result.error) {
            report.stoppedAt = entry.OldPath();
            report.error = result.error;
            break;
        } else if (renameError) {
            entry.problem =
                renameError == std::errc::file_exists ? NameProblem::Exists : NameProblem::WriteProtected;
        } else if (options.inNames && entry.problem != NameProblem::None) {
            // Planned refusal: the tag is written, the name stays.
        } else {
            entry.done = true;
        }
        // A planned name refusal lands in failed even though its tag was written.
        if (entry.done)
            ++report.done;
        else
            report.failed.push_back(entry.OldPath());
        // The tag may have been written even when the rename was refused: the new state is recorded
        // for every file the work ran on.
        if (index && result.ran) {
            if (const std::error_code ec = journal.AfterTouch(*index, result.path, result.after)) {
                journal.Stop(report.journal, ec);
                break;
            }
        }
        Advance(run, k, n);
    }
    // Ends the batch with whether it stopped and with the counts, also after a break.
    journal.End(report.Stopped(), static_cast<std::size_t>(report.done), report.failed.size());
    return report;
}

} // namespace korvan
