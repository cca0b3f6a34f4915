/*
 * Deletes records from a catalog and carries out other whole-file rewrites through one path.
 * Delete turns record numbers into an editor; Edit checks writability, begins a journal batch,
 * takes the catalog's lock and hands over to Rewrite. Rewrite checks the stamp and every line,
 * asks the editor for the new bytes, journals the removed and inserted lines before
 * WriteNewCatalog replaces the file, then journals the after state. Results come from Failure (a
 * step and an error) or Refusal (a status alone), and once begun the batch is ended on every path.
 */
#include "catalog/CatalogDelete.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogLock.h"
#include "catalog/CatalogSelection.h"
#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/ReplaceFile.h"

#include <string>

namespace korvan {

namespace fs = std::filesystem;

namespace {

CatalogDeleteResult Failure(CatalogRewriteStep step, std::error_code error)
{
    CatalogDeleteResult result;
    result.status = CatalogDeleteStatus::Failed;
    result.step = step;
    result.error = error;
    return result;
}

CatalogDeleteResult Refusal(CatalogDeleteStatus status)
{
    CatalogDeleteResult result;
    result.status = status;
    return result;
}

CatalogRewriteStep StepOf(ReplacingFile::Step step)
{
    // Write, and any value the switch does not name, map to Write.
    switch (step) {
    case ReplacingFile::Step::Write:
        break;
    case ReplacingFile::Step::Flush:
        return CatalogRewriteStep::Flush;
    case ReplacingFile::Step::Rename:
        return CatalogRewriteStep::Rename;
    }
    return CatalogRewriteStep::Write;
}

CatalogDeleteResult JournalRefusal(const JournalBatch& batch, const fs::path& folder, std::error_code error)
{
    CatalogDeleteResult result = Refusal(CatalogDeleteStatus::JournalFailed);
    result.error = error;
    // A batch that has no file yet is reported by its folder.
    result.journalPath = batch.File().empty() ? folder : batch.File();
    return result;
}

} // namespace

std::string CatalogTextWithout(std::string_view data, const std::vector<char>& gone)
{
    std::string out;
    out.reserve(data.size() + 2);
    CatalogLineReader reader(data);
    std::string_view line;
    for (std::size_t index = 0; reader.Next(line); ++index) {
        // Index 0 is the header and is always kept; lines beyond the end of gone are kept too, so
        // gone deletes only what it covers.
        if (index == 0 || index >= gone.size() || !gone[index]) {
            out.append(line);
            // Every kept line gets the catalog's line end, so a last line that lacked one gets it
            // here.
            out.append(kCatalogLineEnd);
        }
    }
    // Everything from the first 0x1A on is copied unchanged, so the bytes after the end-of-data
    // mark survive the rewrite.
    if (const std::size_t end = data.find('\x1A'); end != std::string_view::npos)
        out.append(data.substr(end));
    return out;
}

CatalogDeleter::CatalogDeleter(fs::path catalogPath) : catalogPath_(std::move(catalogPath))
{
    // A catalog reached through a symbolic link is rewritten where it lives: renaming over the link
    // would replace the link and leave the real catalog as it was.
    std::error_code ec;
    if (fs::is_symlink(catalogPath_, ec)) {
        // When the link cannot be resolved, the path stays as given.
        fs::path real = fs::canonical(catalogPath_, ec);
        if (!ec)
            catalogPath_ = std::move(real);
    }
}

std::error_code CatalogDeleter::Prepare()
{
    // Only a successful check is remembered; a failed one runs again on the next call.
    if (prepared_)
        return {};
    if (std::error_code ec = MayWriteCatalog(catalogPath_, CatalogWrite::Rewrite))
        return ec;
    prepared_ = true;
    return {};
}

CatalogDeleteResult CatalogDeleter::Delete(const std::vector<std::size_t>& numbers,
                                           const std::optional<CatalogFileStamp>& loadedAs,
                                           const CatalogDeleteJournal& journal)
{
    const CatalogEditor without = [&numbers](std::string_view data, std::size_t lines, CatalogEdit& edit,
                                             CatalogDeleteResult& result) {
        // lines includes the header, so SelectDeletion is given lines - 1 records: a file of 11
        // lines holds 10.
        const RecordDeletion deletion = SelectDeletion(numbers, lines - 1);
        if (deletion.unknown) {
            result.unknownRecord = *deletion.unknown;
            return CatalogDeleteStatus::UnknownRecord;
        }
        result.removed = deletion.removed;
        result.remaining = deletion.remaining;
        // Nothing to take out: the catalog is not touched at all.
        if (deletion.removed == 0)
            return CatalogDeleteStatus::Deleted;
        edit.text = CatalogTextWithout(data, deletion.gone);
        CatalogLineReader reader(data);
        std::string_view line;
        // The removed lines are copied out with the index they had in the old file, the same index
        // gone uses, so they stay valid after Rewrite frees data.
        for (std::size_t index = 0; reader.Next(line); ++index)
            if (index > 0 && index < deletion.gone.size() && deletion.gone[index])
                edit.removed.push_back({index, std::string(line)});
        return CatalogDeleteStatus::Deleted;
    };
    return Edit(without, loadedAs, journal, "catalog delete");
}

CatalogDeleteResult CatalogDeleter::Edit(const CatalogEditor& editor,
                                         const std::optional<CatalogFileStamp>& loadedAs,
                                         const CatalogDeleteJournal& journal, std::string_view operation)
{
    if (std::error_code e = Prepare())
        return Failure(CatalogRewriteStep::Check, e);
    // The batch begins before the catalog's lock is taken, in the order an undo takes the two locks.
    JournalBatch batch(journal.options);
    const fs::path folder = journal.options.folder.empty() ? DefaultJournalFolder() : journal.options.folder;
    JournalHeader header = journal.header;
    header.operation = std::string(operation);
    if (std::error_code e = batch.Begin(header))
        return JournalRefusal(batch, folder, e);
    // Appenders hold the same lock for every line they add, and other rewrites for their whole
    // rewrite: from the read to the rename nothing can change the old file, where the rename would
    // drop it. The lock also makes sure the file read is the one the path names after any wait.
    std::error_code lockError;
    CatalogLock lock(catalogPath_, false, lockError);
    if (!lock.Locked()) {
        // Ends the begun batch as failed, with both counts 0, before the lock error is returned.
        batch.End(true, 0, 0);
        return Failure(CatalogRewriteStep::Lock, lockError);
    }
    bool rewritten = false;
    CatalogDeleteResult result = Rewrite(lock.Descriptor(), editor, loadedAs, batch, folder, rewritten);
    // Any status other than Deleted, refusals included, ends the batch as failed; the second count
    // says whether the catalog was replaced and the third whether the outcome was Failed.
    batch.End(result.status != CatalogDeleteStatus::Deleted, rewritten ? 1 : 0,
              result.status == CatalogDeleteStatus::Failed ? 1 : 0);
    return result;
}

CatalogDeleteResult CatalogDeleter::Rewrite(int catalogFd, const CatalogEditor& editor,
                                            const std::optional<CatalogFileStamp>& loadedAs,
                                            JournalBatch& batch, const fs::path& journalFolder,
                                            bool& rewritten)
{
    FileStatus status;
    // The status comes from the locked descriptor, so the stamp compared is that of the file
    // actually read.
    if (std::error_code e = GetFileStatus(catalogFd, status))
        return Failure(CatalogRewriteStep::Read, e);
    if (loadedAs && CatalogStampOf(status) != *loadedAs)
        return Refusal(CatalogDeleteStatus::Changed);
    std::string data;
    if (std::error_code e = ReadToEnd(catalogFd, data))
        return Failure(CatalogRewriteStep::Read, e);

    std::size_t lines = 0;
    {
        CatalogLineReader reader(data);
        std::string_view line;
        while (reader.Next(line)) {
            // One line that is not a catalog line refuses the whole rewrite before anything is
            // written.
            if (!IsCatalogLine(line))
                return Refusal(CatalogDeleteStatus::NotCatalog);
            ++lines;
        }
    }
    // A file without even a header line is refused as well, which also keeps lines - 1 in the
    // editor from wrapping below zero.
    if (lines == 0)
        return Refusal(CatalogDeleteStatus::NotCatalog);
    CatalogDeleteResult counts;
    CatalogEdit edit;
    if (const CatalogDeleteStatus verdict = editor(data, lines, edit, counts);
        verdict != CatalogDeleteStatus::Deleted) {
        counts.status = verdict;
        return counts;
    }
    CatalogDeleteResult result;
    // An edit that removes and inserts nothing skips both the journal and the write, leaving the
    // file untouched.
    if (!edit.removed.empty() || !edit.inserted.empty()) {
        // What the undo needs to put the lines back, on disk before the rewrite replaces the catalog.
        JournalCatalogChange change;
        std::error_code absoluteError;
        const fs::path absolute = fs::absolute(catalogPath_, absoluteError);
        // The journal names the catalog by its absolute path when one can be formed, else by the
        // path as given.
        change.catalog = (absoluteError ? catalogPath_ : absolute).string();
        change.removed = std::move(edit.removed);
        change.inserted = std::move(edit.inserted);
        change.sizeBefore = data.size();
        change.hashBefore = JournalContentHash(data);
        if (std::error_code e = batch.RecordCatalogChange(change))
            return JournalRefusal(batch, journalFolder, e);
        // Frees the old bytes before the new file is written; nothing later reads data, the
        // removed lines having been copied.
        std::string().swap(data);
        result = WriteNewCatalog(edit.text);
        if (result.status != CatalogDeleteStatus::Deleted)
            return result;
        rewritten = true;
        change.sizeAfter = edit.text.size();
        change.hashAfter = JournalContentHash(edit.text);
        // A lost "after" record leaves the rewrite undoable as long as the catalog has not changed
        // since: the undo then knows the catalog from the removed lines and the state before.
        batch.RecordCatalogChange(change);
    }
    // counts, not result, is returned: result only held the write's outcome, while counts carries
    // the editor's numbers.
    counts.status = CatalogDeleteStatus::Deleted;
    return counts;
}

CatalogDeleteResult CatalogDeleter::WriteNewCatalog(std::string_view text)
{
    std::error_code ec;
    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(catalogPath_, ec);
    if (!file)
        return Failure(CatalogRewriteStep::Create, ec);
    file->Write(text);
    // Success is judged by Commit alone; FailedStep then tells which step failed: writing,
    // flushing or renaming.
    if ((ec = file->Commit()))
        return Failure(StepOf(file->FailedStep()), ec);
    CatalogDeleteResult result;
    result.status = CatalogDeleteStatus::Deleted;
    return result;
}

CatalogDeleteResult DeleteCatalogRecords(const fs::path& catalogPath, const std::vector<std::size_t>& numbers,
                                         const std::optional<CatalogFileStamp>& loadedAs,
                                         const CatalogDeleteJournal& journal)
{
    // A fresh deleter, so Delete runs Prepare itself before locking.
    CatalogDeleter deleter(catalogPath);
    return deleter.Delete(numbers, loadedAs, journal);
}

} // namespace korvan
