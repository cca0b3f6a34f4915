#pragma once
// Merging two catalogs into a third: one header (the first catalog's), then every data line of A
// and of B once, byte for byte, in that order; a line that stands again (in either) is dropped.
// A label found in both with different records stops the merge and is named, unless it is
// renamed in B (every B line of that label gets the new label; only that field changes). The
// result is written atomically (ReplacingFile) and never over A or B: the same file is told by
// device and inode, whatever names or links lead to it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace korvan {

struct CatalogLabelRename {
    std::string from; // Windows-1250, as the records store it
    std::string to;
};

// "OLD=NEW" (UTF-8, as typed) into a rename in Windows-1250; false when there is no "=", or either
// side is empty.
bool ParseLabelRename(std::string_view text, CatalogLabelRename& rename);

enum class CatalogMergeStatus {
    Merged,
    Missing,       // which names the input
    Unreadable,    // which names the input, error says why
    NotCatalog,    // which names the input
    SameFile,      // the output is A or B (which names it)
    LabelConflict, // label names the label in both with different records
    UnknownRename, // a rename's label is not in B (label names it)
    WriteFailed,   // error says why; nothing was left behind
};

struct CatalogMergeResult {
    CatalogMergeStatus status = CatalogMergeStatus::Merged;
    std::error_code error;
    std::filesystem::path which;
    std::string label;       // Windows-1250
    std::size_t fromA = 0;   // data lines written from A
    std::size_t fromB = 0;   // from B
    std::size_t dropped = 0; // lines left out as standing already
};

// The merge of the bytes alone (no files): the new catalog's text, or a status other than Merged.
CatalogMergeStatus MergeCatalogTexts(std::string_view a, std::string_view b,
                                     const std::vector<CatalogLabelRename>& renames, std::string& out,
                                     CatalogMergeResult& result);

CatalogMergeResult MergeCatalogs(const std::filesystem::path& a, const std::filesystem::path& b,
                                 const std::filesystem::path& output,
                                 const std::vector<CatalogLabelRename>& renames = {});

} // namespace korvan
