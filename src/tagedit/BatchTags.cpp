#include "tagedit/BatchTags.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "tagedit/RunJournal.h"
#include "tagedit/ToV2.h"
#include "tagedit/WriteAccess.h"

namespace korvan {

void ApplyBatchFields(TID3v1Tag& tag, const BatchTagFields& fields)
{
    // The comment is set before the track, so its width follows the file's own track state.
    if (fields.title)
        tag.SetText(tfTitle, *fields.title);
    if (fields.artist)
        tag.SetText(tfArtist, *fields.artist);
    if (fields.album)
        tag.SetText(tfAlbum, *fields.album);
    if (fields.year)
        tag.SetText(tfYear, *fields.year);
    if (fields.comment)
        tag.SetText(tfComment, *fields.comment);
    if (fields.genre)
        tag.SetGenre(*fields.genre);
    if (fields.track) {
        if (*fields.track == 0)
            tag.SetNoTrack(true);
        else
            tag.SetTrack(*fields.track);
    }
}

namespace {

// Goes through the list, runs the work on every checked file under the write-protection rule and
// keeps the report, the progress and the journal (every checked file is planned: its tag may change).
// The work gets, besides the file's list index and path, the descriptor the run holds it open by
// (>= 0) or -1 (by path), the journal and the file's place in it, for a change that must tell it of
// a new file before the rename. Each file is opened once: the journal reads its before state through
// the descriptor the work then writes through and takes its after state from. headToo: the change
// may rewrite the ID3v2 tag as well (the journal keeps the file's head). byPath: the work opens the
// file itself (it may put a new file in the old one's place, or it writes by path only); no
// descriptor is held for it, as its own lock would wait on ours.
using FileWork =
    std::function<std::error_code(std::size_t listIndex, const std::filesystem::path&, int fd,
                                  std::optional<JournalFileState>*, RunJournal&, std::size_t journalIndex)>;

BatchReport RunBatch(const std::vector<BatchFile>& files, const BatchRunOptions& options,
                     const char* operation, bool headToo, bool byPath, const FileWork& work)
{
    BatchReport report;
    RunJournal journal(options, operation);
    if (!byPath)
        journal.KeepFilesOpen();
    std::vector<JournalPlannedFile> planned;
    for (const BatchFile& file : files)
        if (file.checked)
            planned.push_back({file.path, JournalChange::Tail, {}, headToo});
    if (const std::error_code ec = journal.Begin(std::move(planned))) {
        journal.Stop(report.journal, ec);
        return report;
    }
    std::size_t index = 0;
    const int n = static_cast<int>(files.size());
    for (int k = 1; k <= n; ++k) {
        const BatchFile& file = files[static_cast<size_t>(k - 1)];
        if (file.checked) {
            bool touch = true;
            if (const std::error_code ec = journal.BeforeTouch(index, touch)) {
                journal.Stop(report.journal, ec);
                break;
            }
            WriteAccessResult result;
            if (touch) {
                uint64_t device = 0;
                uint64_t inode = 0;
                std::optional<JournalKeptFile> kept;
                if (!byPath)
                    kept = journal.TakeOpen(index, file.path, device, inode);
                result = WithWriteAccess(file.path, options.changeAttributes, std::move(kept), device, inode,
                                         [&](const std::filesystem::path& path, int fd) {
                                             WriteWorkResult done{path, {}};
                                             done.error = work(static_cast<std::size_t>(k - 1), path, fd,
                                                               journal.Enabled() ? &done.after : nullptr,
                                                               journal, index);
                                             return done;
                                         });
            }
            if (TakeFileOutcome(result, file.path, journal, index, report) == FileOutcome::Stop)
                break;
            ++index;
        }
        options.progress.Step(ListProgressPosition(k, n));
    }
    journal.End(report.Stopped(), static_cast<std::size_t>(report.done), report.failed.size());
    return report;
}

} // namespace

BatchReport RunBatchWork(const std::vector<BatchFile>& files, const BatchRunOptions& options,
                         const char* operation, const BatchWork& work)
{
    return RunBatch(files, options, operation, false, true,
                    [&work](std::size_t listIndex, const std::filesystem::path& path, int,
                            std::optional<JournalFileState>* after, RunJournal&,
                            std::size_t) { return work(listIndex, path, after); });
}

BatchReport SaveBatchTags(const std::vector<BatchFile>& files, const BatchTagFields& fields,
                          TAudioInfo& workingInfo, const BatchRunOptions& options)
{
    std::vector<int> ticked;
    for (const auto& [field, given] : {std::pair{int{tfTitle}, fields.title.has_value()},
                                       {int{tfArtist}, fields.artist.has_value()},
                                       {int{tfAlbum}, fields.album.has_value()},
                                       {int{tfYear}, fields.year.has_value()},
                                       {int{tfComment}, fields.comment.has_value()},
                                       {kShadowGenre, fields.genre.has_value()},
                                       {kShadowTrack, fields.track.has_value()}})
        if (given)
            ticked.push_back(field);
    return RunBatch(files, options, "tag set", options.alsoV2, options.alsoV2,
                    [&](std::size_t, const std::filesystem::path& path, int fd,
                        std::optional<JournalFileState>* after, RunJournal& journal, std::size_t index) {
                        TID3v1Tag& tag = workingInfo.Tag;
                        ResetWorkingTag(tag);
                        if (const std::error_code ec = fd >= 0 ? workingInfo.LoadFromDescriptor(fd, path)
                                                               : workingInfo.LoadFromFile(path))
                            return ec;
                        if (!tag.HasTag)
                            ResetWorkingTag(tag);
                        ApplyBatchFields(tag, fields);
                        if (fd >= 0)
                            return tag.SaveToDescriptor(fd, after);
                        return SaveTagAndV2(tag, path, ticked, options, journal, index, after);
                    });
}

BatchReport RemoveBatchTags(const std::vector<BatchFile>& files, const BatchRunOptions& options)
{
    TID3v1Tag tag;
    return RunBatch(files, options, "tag remove", false, false,
                    [&tag](std::size_t, const std::filesystem::path& path, int fd,
                           std::optional<JournalFileState>* after, RunJournal&, std::size_t) {
                        return fd >= 0 ? tag.RemoveFromDescriptor(fd, after)
                                       : tag.RemoveFromFile(path, after);
                    });
}

std::string JournalStopText(const JournalStop& stop)
{
    return "journal: " + stop.path.string() + ": " + stop.error.message();
}

std::string BatchErrorText(const BatchReport& report)
{
    if (report.journal)
        return JournalStopText(report.journal);
    if (!report.error)
        return {};
    return report.stoppedAt.string() + ": " + report.error.message();
}

} // namespace korvan
