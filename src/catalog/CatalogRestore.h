#pragma once
// Taking back a journaled catalog rewrite: the lines a delete removed go back at their numbers
// (and lines an earlier undo put in go out again) through the same locked rewrite as a delete, so a
// catalog is never left half-written. Only a catalog exactly as the rewrite left it (size and hash)
// is rewritten so; one that has only had records appended since gets the lines back at its end.

#include "shell/Journal.h"

#include <functional>
#include <system_error>

namespace korvan {

enum class CatalogRestoreStatus {
    Restore,      // as the rewrite left it: the lines go back at their numbers
    AppendAtEnd,  // only records were appended since: the removed lines go back at its end
    Unchanged,    // as it was before the rewrite (undone already): nothing to do
    ChangedSince, // anything else: left alone
    Missing,      // no catalog at the path
    Failed,       // a step failed (error says which); the catalog is as it was
};

// What a restore would do now; reads the catalog, changes nothing.
CatalogRestoreStatus CheckCatalogRestore(const JournalCatalogChange& change, std::error_code& error);

struct CatalogRestoreResult {
    CatalogRestoreStatus status = CatalogRestoreStatus::Failed;
    std::error_code error;
    // The rewrite that took the change back, as the journal records it (so it can be undone too).
    JournalCatalogChange reverse;
};

// Takes the change back when CheckCatalogRestore allows it, deciding again under the catalog's lock.
// record is told the reverse change before the rewrite (without its after fields) and again once it
// replaced the catalog; an error from the first call stops the restore before anything is written.
CatalogRestoreResult
RestoreCatalogChange(const JournalCatalogChange& change,
                     const std::function<std::error_code(const JournalCatalogChange&)>& record);

} // namespace korvan
