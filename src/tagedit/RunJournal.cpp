/*
 * Wraps a JournalBatch for one run. The constructor copies the run's journal options and header
 * and stamps the operation name. Begin writes the header and then plans the files. Each file then
 * goes through BeforeTouch and AfterTouch in plan order, and End closes the run. Both touch calls
 * pass an error on only once the batch itself has failed, so a file whose own state cannot be read
 * is skipped without stopping the run.
 */
#include "tagedit/RunJournal.h"

namespace korvan {

RunJournal::RunJournal(const BatchRunOptions& run, std::string operation)
    : options_(run.journal), header_(run.journalHeader), batch_(run.journal)
{
    header_.operation = std::move(operation);
    // Only the operation and changeAttributes are set per run; every other header field comes from
    // run.journalHeader as given.
    header_.changeAttributes = run.changeAttributes;
}

std::error_code RunJournal::Begin(std::vector<JournalPlannedFile> files)
{
    // Plan is reached only after the header is written; on a header error nothing is planned and
    // the caller must touch no file.
    if (std::error_code ec = batch_.Begin(header_))
        return ec;
    batch_.Plan(std::move(files));
    return {};
}

std::error_code RunJournal::BeforeTouch(std::size_t index, bool& touch)
{
    // With KeepFilesOpen the before state is read through a descriptor parked in kept_ for
    // TakeOpen to hand over.
    const std::error_code ec = keepOpen_ ? batch_.BeforeTouch(index, kept_) : batch_.BeforeTouch(index);
    touch = !ec;
    // Before the journal itself failed, an error is the file's own.
    return ec && batch_.Failed() ? ec : std::error_code{};
}

std::error_code RunJournal::AfterTouch(std::size_t index, const std::filesystem::path& nowAt,
                                       std::optional<JournalFileState> after)
{
    const std::error_code ec =
        after ? batch_.AfterTouch(index, nowAt, std::move(*after)) : batch_.AfterTouch(index, nowAt);
    return ec && batch_.Failed() ? ec : std::error_code{};
}

std::optional<JournalKeptFile> RunJournal::TakeOpen(std::size_t index, const std::filesystem::path& path,
                                                    uint64_t& device, uint64_t& inode)
{
    // A descriptor BeforeTouch parked comes first; failing that, one is opened by path now, and if
    // that fails too the caller works by path.
    std::optional<JournalKeptFile> file = kept_.Take(index);
    if (!file && kept_.Keep(index, path))
        file = kept_.Take(index);
    if (!file)
        return std::nullopt;
    // The file the before line names; without one (no journal), the file just opened.
    if (!batch_.RecordedIdentity(index, device, inode)) {
        device = file->opened.device;
        inode = file->opened.inode;
    }
    return file;
}

std::error_code RunJournal::Replacing(std::size_t index, const std::filesystem::path& nowAt,
                                      const JournalFileState& replacement)
{
    return batch_.RecordReplacement(index, nowAt, replacement);
}

void RunJournal::End(bool stopped, std::size_t done, std::size_t failed)
{
    batch_.End(stopped, done, failed);
}

std::filesystem::path RunJournal::Where() const
{
    std::filesystem::path file = batch_.File();
    if (!file.empty())
        return file;
    // No batch file was made: the configured folder, or DefaultJournalFolder when none is
    // configured.
    return options_.folder.empty() ? DefaultJournalFolder() : options_.folder;
}

void RunJournal::Stop(JournalStop& stop, const std::error_code& error) const
{
    stop.error = error;
    stop.path = Where();
}

FileOutcome TakeFileOutcome(WriteAccessResult& result, const std::filesystem::path& file, RunJournal& journal,
                            std::size_t index, BatchReport& report)
{
    // A file that never ran is listed as failed without stopping the run or counting as done.
    if (!result.ran) {
        report.failed.push_back(file);
        return FileOutcome::Left;
    }
    if (result.error) {
        report.stoppedAt = file;
        report.error = result.error;
        return FileOutcome::Stop;
    }
    // Counted before the after line is written, so a journal failure here still counts the file
    // that was written.
    ++report.done;
    if (const std::error_code ec = journal.AfterTouch(index, result.path, std::move(result.after))) {
        journal.Stop(report.journal, ec);
        return FileOutcome::Stop;
    }
    return FileOutcome::Done;
}

} // namespace korvan
