#pragma once
// A run of "Nahradit / Odstranit": the plan (every checked file's new name and new tag texts,
// nothing touched), its preview rows, and carrying it out: the tag written under the old name
// first, then the safe rename.

#include "shell/SafeRename.h"
#include "tagedit/BatchTags.h"
#include "tagedit/FieldFit.h"
#include "tagedit/Id3v2Notes.h"
#include "tagedit/PreviewRow.h"
#include "tagedit/ReplaceText.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvan {

class TAudioInfo;

struct ReplaceOptions {
    TransformSteps steps;
    bool inNames = true; // "v názvu souboru"
    bool inTags = false; // "v ID3 tagu"
    bool title = true;   // the field boxes, read only with inTags
    bool artist = true;
    bool album = true;
    bool comment = true;
};

// The four text fields of the tag, in the order of the preview rows.
enum ReplaceField : int { rfTitle, rfArtist, rfAlbum, rfComment, rfCount };

struct ReplaceEntry {
    std::filesystem::path folder;
    std::string oldName; // the name's bytes on disk
    std::string newName; // the new stem with the old name's own extension
    bool hasTag = false;
    bool hasTrack = false;        // the comment is 28 wide
    std::string oldText[rfCount]; // Windows-1250, as read
    std::string newText[rfCount]; // empty: no new value, the field keeps its text
    // The new texts the file's ID3v2 tag keeps players from showing, noted on their preview rows.
    HiddenNotes hidden;
    // What the new tag texts lose on the way into their fields (letters of the replacement that
    // Windows-1250 lacks, text past the width).
    std::vector<FitNote> notes;
    // Planned: why the rename will not be made (the tag is still written). After
    // CarryOutReplace: why the file was not written or not renamed.
    NameProblem problem = NameProblem::None;
    // After CarryOutReplace: the tag written (when due) and the file renamed (or kept its name).
    bool done = false;

    std::filesystem::path OldPath() const { return folder / oldName; }
    std::filesystem::path NewPath() const { return folder / newName; }
    // The value the field will hold afterwards.
    const std::string& Result(int field) const
    {
        return newText[field].empty() ? oldText[field] : newText[field];
    }
};

struct ReplacePlan {
    ReplaceOptions options;
    std::vector<ReplaceEntry> entries; // in list order
};

// Reads every checked file's tag through workingInfo (reset before each file) and computes the new
// name and tag texts with TransformValue; checks the new names as the renames will meet them.
// Nothing on disk changes. An unreadable file counts as one without a tag.
ReplacePlan PlanReplace(const std::vector<BatchFile>& files, const ReplaceOptions& options,
                        TAudioInfo& workingInfo, const BatchRunOptions& run = {},
                        const RenameOps& ops = SystemRenameOps());

// Per file: the name row; with tag replacement four field rows (or the no-tag row) and a blank row.
std::vector<PreviewRow> ReplacePreviewRows(const ReplacePlan& plan);

// For every entry in order, under the write-protection rule: the ticked fields with a new value
// set and the tag saved under the old name (files with a tag only), then the rename, which never
// replaces a file. A file that stayed write-protected, and a rename that was refused (planned or
// by the file system), count in report.failed; any other read or write failure stops the run.
BatchReport CarryOutReplace(ReplacePlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run = {},
                            const RenameOps& ops = SystemRenameOps());

} // namespace korvan
