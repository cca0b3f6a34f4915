#pragma once
// A run of "Očíslovat stopy": the checked files numbered in the order of their names (as the
// renames and playlists order them), from a start number up. ID3v1.1 keeps the track in one byte,
// so a run that would pass 255 is refused whole before anything is written.

#include "tagedit/BatchTags.h"
#include "tagedit/FieldFit.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvan {

class TAudioInfo;

inline constexpr int kLastTrack = 255;

struct NumberOptions {
    int start = 1; // 1..255
};

struct NumberEntry {
    std::filesystem::path path;
    bool hasTag = false;
    int oldTrack = 0; // 0: none
    int newTrack = 0;
    std::string oldComment; // Windows-1250
    // A comment longer than 28 characters is cut when the track takes its last two bytes.
    std::vector<FitNote> notes;
    bool done = false; // after CarryOutNumbering
};

struct NumberPlan {
    NumberOptions options;
    std::vector<NumberEntry> entries; // in the order they are numbered
    // Why the run is refused as a whole (Czech; a start outside 1..255, or more files than numbers
    // left up to 255); empty when it may run.
    std::string refusal;

    bool Refused() const { return !refusal.empty(); }
};

// How many files a run starting at start may number.
int NumbersLeft(int start);

// Reads every checked file's tag through workingInfo (reset before each file) and gives the files
// their numbers in name order. Nothing on disk changes.
NumberPlan PlanNumbering(const std::vector<BatchFile>& files, const NumberOptions& options,
                         TAudioInfo& workingInfo, const BatchRunOptions& run = {});

// Per file: its name, "track: old => new" (and the comment row when the comment is cut), a blank
// row. A refused plan starts with a flagged row that gives the refusal, and plans no numbers.
std::vector<PreviewRow> NumberPreviewRows(const NumberPlan& plan);

// Sets every entry's track (a file without a tag gets one) under the write-protection rule and the
// journal ("tag number"). A refused plan writes nothing and returns an empty report.
BatchReport CarryOutNumbering(NumberPlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run = {});

} // namespace korvan
