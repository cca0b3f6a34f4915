/*
 * Plans, previews and writes track numbers for the checked files. PlanNumbering sorts the paths by
 * Windows-1250 name order and checks the start and the count against 255. It then reads each tag
 * through the shared workingInfo, assigns consecutive numbers and keeps notes on comments the
 * track will cut. NumberPreviewRows only reads the plan. CarryOutNumbering passes the entries to
 * RunBatchWork in plan order, so the callback's index selects the matching entry.
 */
#include "tagedit/NumberPlan.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>

namespace korvan {

namespace {

std::string TrackText(int track)
{
    // Track 0 means none and is shown as "-".
    return track == 0 ? std::string("-") : std::to_string(track);
}

} // namespace

int NumbersLeft(int start)
{
    // For example start 250 leaves 255 - 250 + 1 = 6 numbers. A start outside 1..255 leaves 0.
    return start < 1 || start > kLastTrack ? 0 : kLastTrack - start + 1;
}

NumberPlan PlanNumbering(const std::vector<BatchFile>& files, const NumberOptions& options,
                         TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    NumberPlan plan;
    plan.options = options;
    std::vector<std::filesystem::path> checked;
    for (const BatchFile& file : files)
        if (file.checked)
            checked.push_back(file.path);
    // The order of the renames and playlists: the names' Windows-1250 codes.
    std::stable_sort(checked.begin(), checked.end(), [](const auto& a, const auto& b) {
        return Cp1250NameLess(a.filename().string(), b.filename().string());
    });
    const int count = static_cast<int>(checked.size());
    // The start is checked first, so a bad start never reaches the count message. For example 7
    // files from 250 exceed the 6 numbers left and are refused.
    if (options.start < 1 || options.start > kLastTrack)
        plan.refusal = "Číslo první stopy musí být od 1 do 255.";
    else if (count > NumbersLeft(options.start))
        plan.refusal = "Souborů je " + std::to_string(count) + ", od stopy " + std::to_string(options.start) +
                       " jich lze očíslovat nejvýš " + std::to_string(NumbersLeft(options.start)) +
                       " (ID3 tag pojme stopu nejvýš 255). Nic se nezapíše.";
    // Entries are built even for a refused plan, so the preview can list every file. Their
    // newTrack stays 0.
    for (int k = 1; k <= count; ++k) {
        NumberEntry entry;
        entry.path = checked[static_cast<size_t>(k - 1)];
        TID3v1Tag& tag = workingInfo.Tag;
        ResetWorkingTag(tag);
        // Old values are filled only on a successful load of a file that has a tag. Otherwise they
        // keep their defaults: no track and an empty comment.
        if (!workingInfo.LoadFromFile(entry.path) && tag.HasTag) {
            entry.hasTag = true;
            entry.oldTrack = tag.NoTrack ? 0 : tag.Track;
            entry.oldComment = tag.Comment;
        }
        entry.newTrack = plan.Refused() ? 0 : options.start + k - 1;
        // The track takes the comment's last two bytes.
        entry.notes = FitIntoField("comment", Cp1250ToUtf8(entry.oldComment), CommentWidth(true));
        // Only "cut" notes are kept; other kinds of fit notes are not shown for numbering.
        std::erase_if(entry.notes, [](const FitNote& note) { return note.kind != "cut"; });
        plan.entries.push_back(std::move(entry));
        run.progress.Step(ListProgressPosition(k, count));
    }
    return plan;
}

std::vector<PreviewRow> NumberPreviewRows(const NumberPlan& plan)
{
    std::vector<PreviewRow> rows;
    if (plan.Refused()) {
        PreviewRow refused = MakeTextRow("", "", "");
        refused.reason = plan.refusal;
        refused.before = plan.refusal;
        rows.push_back(std::move(refused));
    }
    for (const NumberEntry& entry : plan.entries) {
        const std::string name = ToValidUtf8(entry.path.filename().string());
        rows.push_back(MakeTextRow(name, "=>", name));
        rows.push_back(
            MakeTextRow(entry.hasTag ? "track: " + TrackText(entry.oldTrack) : " (soubor nemá ID3 tag)", "=>",
                        plan.Refused() ? "" : "track: " + TrackText(entry.newTrack)));
        if (!entry.notes.empty()) {
            // The new comment text is the stored value of the first note.
            PreviewRow comment = MakeTextRow("comment: " + Cp1250ToUtf8(entry.oldComment), "=>",
                                             "comment: " + entry.notes.front().stored);
            for (const FitNote& note : entry.notes)
                comment.notes.push_back(FitNoteCzech(note));
            rows.push_back(std::move(comment));
        }
        rows.push_back(PreviewRow{});
    }
    return rows;
}

BatchReport CarryOutNumbering(NumberPlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    // A refused plan returns before RunBatchWork, so no journal is started.
    if (plan.Refused())
        return {};
    std::vector<BatchFile> files;
    // files mirrors plan.entries one for one, all checked, so the index passed to the callback is
    // the entry's index.
    for (const NumberEntry& entry : plan.entries)
        files.push_back({entry.path, true});
    return RunBatchWork(
        files, run, "tag number",
        [&](std::size_t index, const std::filesystem::path& path, std::optional<JournalFileState>* after) {
            NumberEntry& entry = plan.entries[index];
            TID3v1Tag& tag = workingInfo.Tag;
            ResetWorkingTag(tag);
            // The tag is reloaded at write time, so only the track differs from the file's current
            // tag.
            if (const std::error_code ec = workingInfo.LoadFromFile(path))
                return ec;
            // A file without a tag starts again from the reset state, so the new tag is built from
            // defaults plus the track.
            if (!tag.HasTag)
                ResetWorkingTag(tag);
            tag.SetTrack(entry.newTrack);
            const std::error_code ec = tag.SaveToFile(path, after);
            // done is set from this save's result alone.
            entry.done = !ec;
            return ec;
        });
}

} // namespace korvan
