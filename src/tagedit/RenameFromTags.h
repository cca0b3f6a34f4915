#pragma once
// Renaming files from their ID3v1 tags: a plan (one row per file, nothing touched) that the window
// and the command line both preview and then carry out, so that what is shown and what is done
// never differ. The fields and their order come from FieldOrder.

#include "shell/SafeRename.h"
#include "tagedit/BatchTags.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

class TAudioInfo;

// ---- The plan ----

enum class TrackSource {
    Automatic, // "doplnit automaticky": the position in the run, 01.. / 001..
    FromTag,   // "převzít z ID3 tagu": the tag's number, 00 when it has none
};

struct RenameOptions {
    std::string fieldOrder = std::string(kStartFieldOrder);
    std::string separator = " "; // UTF-8, any text, may be empty
    TrackSource track = TrackSource::Automatic;
    // A file without an ID3v1 tag is named from its ID3v2 values (FillTagFromId3v2).
    bool v2Fallback = false;
};

struct RenameEntry {
    std::filesystem::path folder;
    std::string oldName; // the name's bytes on disk
    std::string newName; // the name built from the tag; the old name for a file without a tag
    bool hasTag = false;
    // Planned: why the rename will not be made. After CarryOutRename: why it was not made.
    NameProblem problem = NameProblem::None;
    // Set by CarryOutRename for an entry that was carried out (or kept its name).
    bool done = false;

    bool Keep() const { return newName == oldName; }
    std::filesystem::path OldPath() const { return folder / oldName; }
    std::filesystem::path NewPath() const { return folder / newName; }
};

struct RenamePlan {
    // In the order of the run: by old name in Windows-1250 order (Cp1250NameLess).
    std::vector<RenameEntry> entries;
};

// The k-th of n entries' track part: automatic numbers have two digits, or as many as n has.
std::string TrackPart(TrackSource source, int k, int n, bool noTrack, int tagTrack);

// Reads the tag of every checked file (through workingInfo, the window's MainAudioInfo), sorts the
// entries by old name (Cp1250NameLess), numbers them in that order and builds and checks every new name.
// Nothing on disk changes. The new name keeps the old name's extension as it stands on disk.
// A new name that would start with "." (a hidden file) is refused as InvalidName.
// options.progress steps after every item.
// buildingNames, when set, runs once between reading the tags and building the names (the window
// names the step in its activity line there).
RenamePlan PlanRename(const std::vector<BatchFile>& files, const RenameOptions& options,
                      TAudioInfo& workingInfo, const BatchRunOptions& run = {},
                      const std::function<void()>& buildingNames = {},
                      const RenameOps& ops = SystemRenameOps());

// One row per entry, "old => new", a refused one carrying its problem.
std::vector<PreviewRow> RenamePreviewRows(const RenamePlan& plan);

struct RenameReport {
    int done = 0;   // renamed, or kept their name
    int failed = 0; // refused by the plan, write-protected, or refused by the file system
    // The journal stopped the run: the entries from the one it was about to rename on are neither
    // done nor failed.
    JournalStop journal;
};

// Renames every entry in plan order under the write-protection rule, never replacing a file.
// Refused entries are skipped and counted; the run goes on after every failure except the journal's.
RenameReport CarryOutRename(RenamePlan& plan, const BatchRunOptions& run = {},
                            const RenameOps& ops = SystemRenameOps());

} // namespace korvan
