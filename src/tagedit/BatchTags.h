#pragma once
// Setting chosen ID3v1 fields to the same values in many files, and removing the tag from many
// files. The window passes its list items and controls; the command line passes its options.

#include "shell/Journal.h"
#include "shell/Progress.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korvan {

class TAudioInfo;
class TID3v1Tag;

// One item of a file check list. Unchecked items are passed too: they count for the progress.
struct BatchFile {
    std::filesystem::path path;
    bool checked = true;
};

// The ticked fields and their values; an empty optional is a field left unticked, which keeps
// each file's own value.
struct BatchTagFields {
    std::optional<std::string> title = {};   // Windows-1250 bytes; cut to 30 characters
    std::optional<std::string> artist = {};  // 30
    std::optional<std::string> album = {};   // 30
    std::optional<std::string> year = {};    // 4
    std::optional<std::string> comment = {}; // 30, or 28 while the file's tag has a track number
    std::optional<int> genre = {};           // the genre number; 255 (NoGenre) for an empty choice
    std::optional<int> track = {};           // 1..255; 0 for "-" or empty: the form without a track

    bool AnyTicked() const { return title || artist || album || year || comment || genre || track; }
};

// Journal options that record nothing: the start of every run's options.
inline JournalOptions JournalTurnedOff()
{
    JournalOptions options;
    options.enabled = false;
    return options;
}

struct BatchRunOptions {
    // The setting "Pokusit se automaticky změnit atributy u souborů chráněných proti zápisu".
    bool changeAttributes = false;
    // After every list item, checked or not: the position k x 100 / n (0..100), then the window
    // handles pending messages.
    ProgressHooks progress = {};
    // Where the run records what it changes, so it can be taken back. Off unless the front turns it
    // on: the window by its settings box, the command line unless --no-journal.
    JournalOptions journal = JournalTurnedOff();
    // Who runs it and how (source and action); each run fills in its operation and the write-access
    // setting.
    JournalHeader journalHeader = {};
    // The setting "Upravovat i ID3v2 tag, pokud jej soubor má" (--also-v2): tag set, fill and
    // replace write the values they give the ID3v1 fields into the ID3v2 text frames too, in files
    // that already have an ID3v2 tag (formats/Id3v2Write.h); a file without one never gets one.
    bool alsoV2 = false;
};

// The journal could not record a run: the file the run was about to touch and the ones after it
// were left as they were. path is the journal's batch file, or its folder when none was made.
struct JournalStop {
    std::filesystem::path path;
    std::error_code error;

    explicit operator bool() const { return static_cast<bool>(error); }
};

struct BatchReport {
    // Files the work ran on.
    int done = 0;
    // Files that stayed write-protected (or were missing) and were skipped; their count goes to
    // ReportWriteErrorsText.
    std::vector<std::filesystem::path> failed;
    // Any other read or write failure stops the run at that file; the files before it keep their
    // changes and the ones after it are not touched.
    std::filesystem::path stoppedAt;
    std::error_code error;
    JournalStop journal;

    bool Stopped() const { return error || journal; }
};

// Sets the ticked fields on the tag in the order Title, Artist, Album, Year, Comment, Genre, Track:
// the comment before the track, so its width (30, or 28 with a track) follows the tag's own track
// state. Page 0's single save goes through it too.
void ApplyBatchFields(TID3v1Tag& tag, const BatchTagFields& fields);

// For each checked file in list order: reset the working tag, load the file into workingInfo
// (its tag is the working tag), set the ticked fields in the order Title, Artist, Album, Year,
// Comment, Genre, Track, and save the tag (appended when the file has none) under
// WithWriteAccess. The window passes MainAudioInfo as workingInfo.
BatchReport SaveBatchTags(const std::vector<BatchFile>& files, const BatchTagFields& fields,
                          TAudioInfo& workingInfo, const BatchRunOptions& options = {});

// For each checked file in list order, cuts the tag off under WithWriteAccess (a file without a
// tag stays unchanged). The question before the run is the caller's.
BatchReport RemoveBatchTags(const std::vector<BatchFile>& files, const BatchRunOptions& options = {});

// The work of a tag run on list item index, at path (where the write-protection rule put it); with
// after, it hands over the file's state once written (see TID3v1Tag::SaveToFile).
using BatchWork = std::function<std::error_code(std::size_t index, const std::filesystem::path& path,
                                                std::optional<JournalFileState>* after)>;
// Goes through the list, runs the work on every checked file under the write-protection rule and
// keeps the report, the progress and the journal under operation (every checked file is planned:
// its tag may change). The runs above and the conversion and numbering runs share it.
BatchReport RunBatchWork(const std::vector<BatchFile>& files, const BatchRunOptions& options,
                         const char* operation, const BatchWork& work);

// "journal: <journal path>: <system error text>".
std::string JournalStopText(const JournalStop& stop);

// "<path>: <system error text>" for a stopped run (UTF-8 as far as the path is), JournalStopText when
// the journal stopped it; empty otherwise.
std::string BatchErrorText(const BatchReport& report);

} // namespace korvan
