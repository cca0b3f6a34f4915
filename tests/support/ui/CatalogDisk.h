#pragma once
// A disk catalogued as the add window catalogues it, for window tests that need records which
// match real files (checksums, sizes, dates).

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogTable.h"
#include "shell/FileSearch.h"

#include <filesystem>
#include <string>

namespace korvan::test {

// Appends a record for every MP3 file under folder to catalog (created when missing), with
// checksums; false when a file could not be read or the catalog written.
inline bool CatalogueDisk(const std::filesystem::path& catalog, const std::filesystem::path& folder,
                          const std::string& label)
{
    const CatalogTable none;
    CatalogAdder adder(none, catalog, {label, true, false});
    FileSearchOptions walk;
    walk.location = folder.string();
    walk.mask = "*.mp3";
    bool ok = true;
    FindFiles(walk, [&](const FoundFile& file) {
        std::error_code error;
        ok = adder.Add(file, error) == CatalogAddOutcome::Written;
        return ok;
    });
    return !adder.Finish() && ok;
}

} // namespace korvan::test
