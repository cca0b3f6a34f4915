#pragma once
// A run of "Vyplnění ID3 tagu podle názvu souboru": the plan (what every checked file's tag will
// hold, nothing touched), its preview rows, and carrying it out.

#include "tagedit/BatchTags.h"
#include "tagedit/FieldFit.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/FillFromNames.h"
#include "tagedit/Id3v2Notes.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace korvan {

class TAudioInfo;

struct FillOptions {
    std::string fieldOrder = std::string(kStartFieldOrder); // FieldOrder digits, as ticked
    std::string separator = " ";                            // UTF-8; converted to Windows-1250 like the names
    bool overwrite = true;                                  // "Přepsat existující položky v tagu"
};

struct FillEntry {
    std::filesystem::path path; // the file as listed
    std::string parseText;      // Windows-1250
    bool hasTag = false;
    FillValues old;    // the tag's values as read (empty without a tag)
    FillValues values; // what will be written
    // The new values the file's ID3v2 tag keeps players from showing, noted on their preview rows.
    HiddenNotes hidden;
    // What the new title, artist and album lose on the way into their fields (letters Windows-1250
    // lacks, text past the width); a tag's own text that is kept has none.
    std::vector<FitNote> notes;
    // After CarryOutFill: the tag was written; otherwise the file stayed write-protected (or the
    // run stopped before it).
    bool done = false;
};

struct FillPlan {
    std::vector<FillEntry> entries;
};

// Reads every checked file's tag through workingInfo (the window's MainAudioInfo, reset before
// each file), parses its name and applies the overwrite rule. Nothing on disk changes. An
// unreadable file counts as one without a tag; the run finds out about it when it gets there.
FillPlan PlanFill(const std::vector<BatchFile>& files, const FillOptions& options, TAudioInfo& workingInfo,
                  const BatchRunOptions& run = {});

// Six rows per file: its name twice, title, artist, album and track old => new, a blank row.
std::vector<PreviewRow> FillPreviewRows(const FillPlan& plan);

// Writes every entry's values (Title, Artist, Album, track; Year, Comment and genre stay the
// file's own) under the write-protection rule. A write-protected file is skipped and counted in
// report.failed; any other read or write failure stops the run there.
BatchReport CarryOutFill(FillPlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run = {});

} // namespace korvan
