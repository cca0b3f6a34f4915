#pragma once
// Renaming files from their ID3v1 tags: the order of the ticked fields, the pattern shown to the
// user, and a plan (one row per file, nothing touched) that the window and the command line both
// preview and then carry out, so that what is shown and what is done never differ.

#include "shell/SafeRename.h"
#include "tagedit/BatchTags.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

class TAudioInfo;

// ---- FieldOrder: one digit per ticked field, in the order the fields were ticked ----

inline constexpr char kTrackDigit = '1';
inline constexpr char kTitleDigit = '2';
inline constexpr char kAlbumDigit = '3';
inline constexpr char kArtistDigit = '4';
// Track and Title are ticked at start, in that order.
inline constexpr std::string_view kStartFieldOrder = "12";

// Appends the digit when its field was ticked; removes every occurrence when it was unticked.
std::string UpdateFieldOrder(std::string_view order, char digit, bool ticked);

// "track,title,album,artist" (any of them, in tick order) to the digits of FieldOrder; nullopt for
// an unknown or repeated name. The command line's way of ticking the fields.
std::optional<std::string> FieldOrderFromNames(std::string_view list);

// "<track> <title>.mp3" for the order "12" and the separator " "; ".mp3" for an empty order.
std::string BuildPatternText(std::string_view order, std::string_view separator);

// ---- The plan ----

enum class TrackSource {
    Automatic, // "doplnit automaticky": the position in the run, 01.. / 001..
    FromTag,   // "převzít z ID3 tagu": the tag's number, 00 when it has none
};

struct RenameOptions {
    std::string fieldOrder = std::string(kStartFieldOrder);
    std::string separator = " "; // UTF-8, any text, may be empty
    TrackSource track = TrackSource::Automatic;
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
    // In the order of the run: by old name, compared as bytes.
    std::vector<RenameEntry> entries;
};

// The k-th of n entries' track part: automatic numbers have two digits, or as many as n has.
std::string TrackPart(TrackSource source, int k, int n, bool noTrack, int tagTrack);

// Reads the tag of every checked file (through workingInfo, the window's MainAudioInfo), sorts the
// entries by old name bytes, numbers them in that order and builds and checks every new name.
// Nothing on disk changes. The new name keeps the old name's extension as it stands on disk.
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
};

// Renames every entry in plan order under the write-protection rule, never replacing a file.
// Refused entries are skipped and counted; the run goes on after every failure.
RenameReport CarryOutRename(RenamePlan& plan, const BatchRunOptions& run = {},
                            const RenameOps& ops = SystemRenameOps());

} // namespace korvan
