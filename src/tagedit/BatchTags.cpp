#include "tagedit/BatchTags.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "tagedit/RunJournal.h"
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

BatchReport RunBatchWork(const std::vector<BatchFile>& files, const BatchRunOptions& options,
                         const char* operation, const BatchWork& work)
{
    BatchReport report;
    RunJournal journal(options, operation);
    std::vector<JournalPlannedFile> planned;
    for (const BatchFile& file : files)
        if (file.checked)
            planned.push_back({file.path, JournalChange::Tail, {}});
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
            const WriteAccessResult result =
                touch ? WithWriteAccess(file.path, options.changeAttributes,
                                        [&](const std::filesystem::path& path) {
                                            WriteWorkResult done{path, {}};
                                            done.error = work(static_cast<std::size_t>(k - 1), path,
                                                              journal.Enabled() ? &done.after : nullptr);
                                            return done;
                                        })
                      : WriteAccessResult{};
            if (!result.ran) {
                report.failed.push_back(file.path);
            } else if (result.error) {
                report.stoppedAt = file.path;
                report.error = result.error;
                break;
            } else {
                ++report.done;
                if (const std::error_code ec = journal.AfterTouch(index, result.path, result.after)) {
                    journal.Stop(report.journal, ec);
                    break;
                }
            }
            ++index;
        }
        options.progress.Step(ListProgressPosition(k, n));
    }
    journal.End(report.Stopped(), static_cast<std::size_t>(report.done), report.failed.size());
    return report;
}

BatchReport SaveBatchTags(const std::vector<BatchFile>& files, const BatchTagFields& fields,
                          TAudioInfo& workingInfo, const BatchRunOptions& options)
{
    return RunBatchWork(
        files, options, "tag set",
        [&](std::size_t, const std::filesystem::path& path, std::optional<JournalFileState>* after) {
            TID3v1Tag& tag = workingInfo.Tag;
            ResetWorkingTag(tag);
            if (const std::error_code ec = workingInfo.LoadFromFile(path))
                return ec;
            if (!tag.HasTag)
                ResetWorkingTag(tag);
            ApplyBatchFields(tag, fields);
            return tag.SaveToFile(path, after);
        });
}

BatchReport RemoveBatchTags(const std::vector<BatchFile>& files, const BatchRunOptions& options)
{
    TID3v1Tag tag;
    return RunBatchWork(
        files, options, "tag remove",
        [&tag](std::size_t, const std::filesystem::path& path, std::optional<JournalFileState>* after) {
            return tag.RemoveFromFile(path, after);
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
