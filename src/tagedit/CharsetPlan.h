#pragma once
// A run of "Opravit kódování...": every checked file's tag text read in the code page it was
// written in and stored again as Windows-1250. The plan touches nothing; tags already in
// Windows-1250, plain ASCII ones and those the detection cannot tell are left byte for byte alone.

#include "tagedit/BatchTags.h"
#include "tagedit/Charset.h"
#include "tagedit/FieldFit.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvan {

class TAudioInfo;

struct CharsetOptions {
    // Every file's text is taken as written in this code page, whatever the detection says.
    std::optional<Charset> from;
};

struct CharsetEntry {
    std::filesystem::path path;
    bool hasTag = false;
    bool hasTrack = false; // the comment is 28 wide
    TagTextBytes old;      // as read
    CharsetDetection detection;
    // What the run converts from; nullopt leaves the file alone. Set by the plan (the forced code
    // page, or a Detected verdict other than Windows-1250) or by ChooseCharset.
    std::optional<Charset> chosen;
    TagTextBytes converted;     // Windows-1250, valid with chosen
    std::vector<FitNote> notes; // letters Windows-1250 lacks, text cut at the field width
    // After CarryOutCharset: the tag was written.
    bool done = false;

    // Whether the run writes this file: a code page is chosen and the bytes change.
    bool Changes() const;
    // Left alone because the detection cannot tell, though the text is suspicious (it reads better
    // in another code page, or its fields disagree): the preview flags it and offers the candidates.
    bool Unclear() const;
};

struct CharsetPlan {
    CharsetOptions options;
    std::vector<CharsetEntry> entries; // the checked files in list order
};

// Reads every checked file's tag through workingInfo (reset before each file) and detects its code
// page. Nothing on disk changes; an unreadable file counts as one without a tag.
CharsetPlan PlanCharset(const std::vector<BatchFile>& files, const CharsetOptions& options,
                        TAudioInfo& workingInfo, const BatchRunOptions& run = {});

// The preview's choice of another candidate for one entry (nullopt: leave it alone); the converted
// text and the notes follow.
void ChooseCharset(CharsetEntry& entry, std::optional<Charset> charset);

// Per file: its name with the verdict ("windows-1250", "cp852 (92 %)", "nelze určit"), each text
// field as read now => as it will be (notes on the rows that lose something), a blank row.
std::vector<PreviewRow> CharsetPreviewRows(const CharsetPlan& plan);

// Writes the converted text of every entry that Changes(), under the write-protection rule and the
// journal ("charset"); the other fields, the track and the genre stay the file's own. A
// write-protected file counts in report.failed; any other failure stops the run there.
BatchReport CarryOutCharset(CharsetPlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run = {});

} // namespace korvan
