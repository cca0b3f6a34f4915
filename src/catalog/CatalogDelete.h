#pragma once
// Deleting records from a catalog file. Under the catalog's lock the catalog is read, copied without
// the lines of the records to a new file beside it (ReplacingFile: a temporary name no other run
// can take), which is flushed to disk and renamed over the catalog in one step: at every moment the
// catalog on disk is either the old file or the complete new one, and a failure anywhere leaves
// the old one byte for byte. Bytes after a 0x1A end the data and are kept, as appends keep them.
// A catalog with more hard links: the name given gets the new file, the other names keep the old.

#include "catalog/CatalogTable.h"
#include "shell/Journal.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

// The message every failed deletion shows ("\r" breaks the line in the box).
inline constexpr const char* kDeleteFailedMessage =
    "Chyba při mazání ! Soubor s katalogem je\rpravděpodobně chráněn proti zápisu...";

// The message when the journal cannot record a deletion; the journal's path and the system's
// reason follow.
inline constexpr const char* kDeleteJournalFailedMessage = "Deník změn nelze zapsat, katalog nebyl změněn:\r";

enum class CatalogRewriteStep {
    Check,  // the catalog is missing, a folder, write-protected, or its folder is
    Create, // the new file cannot be made
    Lock,
    Read,
    Write,
    Flush,  // the new file's bytes to the disk
    Rename, // the new file over the catalog
};

enum class CatalogDeleteStatus {
    Deleted,       // the catalog now lacks the records
    Failed,        // step and error say where and why; the catalog is unchanged
    Changed,       // the file is not the one the numbers were taken from; nothing changed
    NotCatalog,    // some line of the file is not a catalog line; nothing changed
    UnknownRecord, // a number names no record of the file; nothing changed
    JournalFailed, // the journal could not record the lines to be removed; nothing changed
};

struct CatalogDeleteResult {
    CatalogDeleteStatus status = CatalogDeleteStatus::Failed;
    CatalogRewriteStep step = CatalogRewriteStep::Check;
    std::error_code error;
    std::size_t removed = 0;   // records taken out (a number given twice counts once)
    std::size_t remaining = 0; // records the new catalog holds
    std::size_t unknownRecord = 0;
    std::filesystem::path journalPath; // JournalFailed: the journal's batch file or folder
};

// Whether and how a deletion is journaled: the lines it removes, raw with their line numbers, and
// the catalog's size and hash before (on disk before the rewrite) and after.
struct CatalogDeleteJournal {
    JournalOptions options = Off();
    JournalHeader header = {}; // source and action; the operation is "catalog delete"

    static JournalOptions Off()
    {
        JournalOptions off;
        off.enabled = false;
        return off;
    }
};

// The bytes of a catalog (data) without the records marked in gone (index = record number; the
// header is always kept): the kept lines as the catalog's reading rules split them, each ended with
// CR LF, then the 0x1A and whatever follows it unchanged.
std::string CatalogTextWithout(std::string_view data, const std::vector<char>& gone);

// What a rewrite makes of the catalog's bytes, read under the lock after the stamp and line checks:
// the new bytes and, for the undo, the lines taken out (numbered in the old file, the header being
// line 0) and put in (numbered in the new file). With neither, the catalog is not touched at all.
struct CatalogEdit {
    std::string text;
    std::vector<JournalCatalogLine> removed;
    std::vector<JournalCatalogLine> inserted;
};
// Gets the whole file and its line count (header included; every line passed IsCatalogLine). A
// status other than Deleted refuses the rewrite with that status; result carries the counts.
using CatalogEditor = std::function<CatalogDeleteStatus(std::string_view data, std::size_t lines,
                                                        CatalogEdit& edit, CatalogDeleteResult& result)>;

// One deletion, in the two steps of the window: Prepare before the question (so that a catalog that
// cannot be rewritten is reported without asking), Delete after a Yes. Nothing is created before
// Delete holds the lock, and nothing it created stays when it does not complete.
class CatalogDeleter {
public:
    explicit CatalogDeleter(std::filesystem::path catalogPath);

    // The catalog is a regular file we may read and write, in a folder we may write (MayWriteCatalog).
    // Touches nothing; the error says why not.
    std::error_code Prepare();

    // Rewrites the catalog without the records of the given numbers (record n is line n + 1). With
    // loadedAs set, a file whose stamp differs (appended to or replaced since the numbers were
    // taken) is refused as Changed. Runs Prepare first when it has not run. The catalog is locked
    // against appenders and other deletions from reading to renaming. With the journal on, a
    // deletion the journal cannot record is refused as JournalFailed before the catalog changes.
    CatalogDeleteResult Delete(const std::vector<std::size_t>& numbers,
                               const std::optional<CatalogFileStamp>& loadedAs,
                               const CatalogDeleteJournal& journal = {});

    // Any other rewrite of the catalog, with every guarantee of Delete: editor decides the new bytes
    // under the lock; operation names it in the journal ("catalog update").
    CatalogDeleteResult Edit(const CatalogEditor& editor, const std::optional<CatalogFileStamp>& loadedAs,
                             const CatalogDeleteJournal& journal, std::string_view operation);

private:
    CatalogDeleteResult Rewrite(int catalogFd, const CatalogEditor& editor,
                                const std::optional<CatalogFileStamp>& loadedAs, JournalBatch& batch,
                                const std::filesystem::path& journalFolder, bool& rewritten);
    CatalogDeleteResult WriteNewCatalog(std::string_view text);

    std::filesystem::path catalogPath_; // the file itself, a symbolic link followed
    bool prepared_ = false;
};

// Prepare and Delete in one call.
CatalogDeleteResult DeleteCatalogRecords(const std::filesystem::path& catalogPath,
                                         const std::vector<std::size_t>& numbers,
                                         const std::optional<CatalogFileStamp>& loadedAs = std::nullopt,
                                         const CatalogDeleteJournal& journal = {});

} // namespace korvan
