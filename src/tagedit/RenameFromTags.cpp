/*
 * Builds and carries out renames from ID3v1 tags. PlanRename reads each checked file's tag through
 * the shared workingInfo and sorts the entries by old name. Only then does it number them and
 * build and check each new name, so automatic track numbers follow the sorted order. BuildNewName
 * joins the fields of options.fieldOrder with the separator and appends the old extension.
 * CarryOutRename lists the journaled renames, opens the journal and then renames entry by entry
 * between BeforeTouch and AfterTouch.
 */
#include "tagedit/RenameFromTags.h"

#include "formats/AudioInfo.h"
#include "formats/Id3v2.h"
#include "shell/Cp1250.h"
#include "tagedit/RunJournal.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>

namespace korvan {

namespace {

// The extension as it stands on disk (".MP3" stays ".MP3"), from the last dot on.
size_t ExtensionStart(std::string_view name)
{
    // Taken from the last dot, so "a.b.MP3" keeps ".MP3"; a name without a dot gets size(), which
    // gives an empty extension and makes the whole name the stem.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name.size() : dot;
}

struct TagData {
    bool hasTag = false;
    bool noTrack = true;
    int track = 0;
    std::string title, artist, album; // Windows-1250
};

std::string BuildNewName(const TagData& tag, const RenameOptions& options, int k, int n,
                         std::string_view oldName)
{
    // A file without a tag keeps its old name, so its entry's Keep() is true and the run leaves
    // the file alone.
    if (!tag.hasTag)
        return std::string(oldName);
    std::string name;
    for (size_t i = 0; i < options.fieldOrder.size(); ++i) {
        switch (options.fieldOrder[i]) {
        case kTrackDigit:
            name += TrackPart(options.track, k, n, tag.noTrack, tag.track);
            break;
        case kTitleDigit:
            name += Cp1250ToUtf8(tag.title);
            break;
        case kAlbumDigit:
            name += Cp1250ToUtf8(tag.album);
            break;
        case kArtistDigit:
            name += Cp1250ToUtf8(tag.artist);
            break;
        }
        // The separator goes only between fields, never after the last one: with track and title
        // and " ", k=3 of n=12, title "Song" and old name "a.MP3", the result is "03 Song", then
        // ".MP3".
        if (i + 1 < options.fieldOrder.size())
            name += options.separator;
    }
    return name + std::string(oldName.substr(ExtensionStart(oldName)));
}

} // namespace

std::string TrackPart(TrackSource source, int k, int n, bool noTrack, int tagTrack)
{
    if (source == TrackSource::FromTag) {
        // From the tag, a missing number becomes zero, and the number is padded to two digits: 7
        // gives "07", 12 gives "12", and no number gives "00".
        const int number = noTrack ? 0 : tagTrack;
        return (number < 10 ? "0" : "") + std::to_string(number);
    }
    // In automatic mode k is padded to the number of digits in n, at least two: k=7 of n=150 gives
    // "007", and of n=12 gives "07".
    const size_t width = std::max<size_t>(2, std::to_string(n).size());
    std::string digits = std::to_string(k);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

RenamePlan PlanRename(const std::vector<BatchFile>& files, const RenameOptions& options,
                      TAudioInfo& workingInfo, const BatchRunOptions& run,
                      const std::function<void()>& buildingNames, const RenameOps& ops)
{
    struct Collected {
        RenameEntry entry;
        TagData tag;
    };
    std::vector<Collected> collected;
    const int listSize = static_cast<int>(files.size());
    // Here k counts every list item, checked or not, so the progress reaches the end of the list;
    // the name numbering uses its own k further down.
    for (int k = 1; k <= listSize; ++k) {
        const BatchFile& file = files[static_cast<size_t>(k - 1)];
        if (file.checked) {
            Collected item;
            item.entry.folder = file.path.parent_path();
            item.entry.oldName = file.path.filename().string();
            // An unreadable or vanished file counts as one without a tag: it keeps its name, and
            // the run finds out about it when it gets there.
            if (!workingInfo.LoadFromFile(file.path) &&
                (workingInfo.Tag.HasTag ||
                 (options.v2Fallback && FillTagFromId3v2(file.path, workingInfo.Tag)))) {
                // Reached when the load worked (LoadFromFile returns an error code) and either the
                // ID3v1 tag exists or, with v2Fallback, FillTagFromId3v2 filled it. The values are
                // copied because workingInfo is reused for the next file.
                const TID3v1Tag& tag = workingInfo.Tag;
                item.tag = {true, tag.NoTrack, tag.Track, tag.Title, tag.Artist, tag.Album};
            }
            item.entry.hasTag = item.tag.hasTag;
            collected.push_back(std::move(item));
        }
        run.progress.Step(ListProgressPosition(k, listSize));
    }

    // Windows-1250 order of the names (upper case before lower case); each tag moves with its name.
    std::stable_sort(collected.begin(), collected.end(), [](const Collected& a, const Collected& b) {
        return Cp1250NameLess(a.entry.oldName, b.entry.oldName);
    });

    if (buildingNames)
        buildingNames();
    RenamePlan plan;
    plan.entries.reserve(collected.size());
    std::vector<std::filesystem::path> runPaths;
    for (const Collected& item : collected)
        runPaths.push_back(item.entry.OldPath());
    // One flag per sorted entry, in the same order as runPaths, read below at index k-1.
    const std::vector<bool> linked = LinksIntoRun(runPaths);
    NewNameChecker checker(ops);
    const int n = static_cast<int>(collected.size());
    for (int k = 1; k <= n; ++k) {
        Collected& item = collected[static_cast<size_t>(k - 1)];
        RenameEntry& entry = item.entry;
        entry.newName = BuildNewName(item.tag, options, k, n, entry.oldName);
        const size_t stem = ExtensionStart(entry.newName);
        // A tag's "." or ".." would make a hidden file that listings no longer show.
        if (!entry.Keep() && linked[static_cast<size_t>(k - 1)])
            entry.problem = NameProblem::LinkedInRun;
        else if (!entry.Keep() && entry.newName.starts_with('.') &&
                 CheckNameText(entry.newName, stem) == NameProblem::None)
            entry.problem = NameProblem::InvalidName;
        else
            entry.problem = checker.Check(entry.folder, entry.oldName, entry.newName, stem);
        plan.entries.push_back(std::move(entry));
    }
    return plan;
}

std::vector<PreviewRow> RenamePreviewRows(const RenamePlan& plan)
{
    std::vector<PreviewRow> rows;
    rows.reserve(plan.entries.size());
    for (const RenameEntry& entry : plan.entries)
        rows.push_back(MakeNameRow(entry.oldName, entry.newName, entry.problem));
    return rows;
}

RenameReport CarryOutRename(RenamePlan& plan, const BatchRunOptions& run, const RenameOps& ops)
{
    RenameReport report;
    RunJournal journal(run, "rename");
    // Only the renames the plan lets through are journaled; journalIndex maps an entry to its place.
    std::vector<JournalPlannedFile> planned;
    // Entries that are not journaled get index 0. Only entries with no problem and a changed name
    // read this index below, and those are exactly the entries given a place.
    std::vector<std::size_t> journalIndex(plan.entries.size(), 0);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const RenameEntry& entry = plan.entries[i];
        if (entry.problem == NameProblem::None && !entry.Keep()) {
            journalIndex[i] = planned.size();
            planned.push_back({entry.OldPath(), JournalChange::Name, entry.newName});
        }
    }
    if (const std::error_code ec = journal.Begin(std::move(planned))) {
        journal.Stop(report.journal, ec);
        return report;
    }
    const int n = static_cast<int>(plan.entries.size());
    for (int k = 1; k <= n; ++k) {
        RenameEntry& entry = plan.entries[static_cast<size_t>(k - 1)];
        // A kept name counts as done without touching the file or the journal.
        if (entry.problem == NameProblem::None && entry.Keep()) {
            entry.done = true;
        } else if (entry.problem == NameProblem::None) {
            const std::size_t index = journalIndex[static_cast<size_t>(k - 1)];
            bool touch = true;
            // BeforeTouch may clear touch; the work is then skipped and result is a default
            // WriteAccessResult.
            if (const std::error_code ec = journal.BeforeTouch(index, touch)) {
                journal.Stop(report.journal, ec);
                break;
            }
            std::error_code renameError;
            const WriteAccessResult result =
                !touch ? WriteAccessResult{}
                       : WithWriteAccess(entry.OldPath(), run.changeAttributes,
                                         [&](const std::filesystem::path& path) -> WriteWorkResult {
                                             // The rename uses the path WithWriteAccess hands
                                             // over. On failure it returns an empty result and
                                             // leaves the error in renameError for the checks
                                             // below.
                                             renameError = RenameNoReplace(path, entry.NewPath(), ops);
                                             if (renameError)
                                                 return {};
                                             return {entry.NewPath(), {}};
                                         });
            // If the work did not run, the write-protection rule refused the file. A file_exists
            // error from the rename becomes Exists; any other rename error becomes WriteProtected.
            if (!result.ran)
                entry.problem = NameProblem::WriteProtected;
            else if (renameError == std::errc::file_exists)
                entry.problem = NameProblem::Exists;
            else if (renameError)
                entry.problem = NameProblem::WriteProtected;
            else
                entry.done = true;
            if (entry.done) {
                // A rename that happened is counted before stopping on a journal failure, because
                // the break skips the count below; later entries are left neither done nor failed.
                if (const std::error_code ec = journal.AfterTouch(index, result.path)) {
                    ++report.done;
                    journal.Stop(report.journal, ec);
                    break;
                }
            }
        }
        if (entry.done)
            ++report.done;
        else
            ++report.failed;
        run.progress.Step(ListProgressPosition(k, n));
    }
    journal.End(static_cast<bool>(report.journal), static_cast<std::size_t>(report.done),
                static_cast<std::size_t>(report.failed));
    return report;
}

} // namespace korvan
