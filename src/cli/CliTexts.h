#pragma once
// The command line speaks English: the window's Czech messages stay in the core for the window,
// and every text the command line says instead is here, once.

#include "compare/TwoFileCompare.h"
#include "formats/AudioInfo.h"
#include "shell/SafeRename.h"
#include "tagedit/Charset.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvan::cli {

// What a comparison found, as a sentence for a terminal.
std::string_view CompareOutcomeSentence(CompareOutcome outcome);
// The same outcome as a JSON value: "crc_equal", "contents_identical", "read_error", ...
std::string_view CompareOutcomeCode(CompareOutcome outcome);

// A name problem as a JSON value and in messages: "write_protected", "duplicate_target", ...
std::string ProblemCode(NameProblem problem);
inline constexpr const char* kNotWrittenCode = "not_written";
// The same problem in a message line: "a file of that name exists", "write-protected", ...
std::string_view ProblemWords(NameProblem problem);

// "yes" / "no" for the tag column of a listing row.
std::string_view HasTagText(bool hasTag);
// The quality of a listing row or of info: the window's "128 kbps, 44100 Hz, Joint Stereo MS ",
// or "unknown" without a valid MPEG header.
std::string QualityWords(const TAudioInfo& info);

// The MPEG lines of info's text form, each without indent or line feed; the playing time as
// "h:mm:ss (N seconds)".
std::vector<std::string> MpegInfoLines(const TAudioInfo& info);
inline constexpr const char* kNoTagWords = "No ID3v1 tag";

inline constexpr const char* kNotCatalogWords = "not a catalog file";
inline constexpr const char* kNoRecordFoundWords = "no record matches";
inline constexpr const char* kNoDuplicatesWords = "no duplicate files found";
inline constexpr const char* kNoCatalogMatchWords = "no file is in the catalog yet";

// --also-v2 of tag set, fill and replace.
inline constexpr const char* kAlsoV2Help =
    "Write the same values into the ID3v2 tag too, in files that have one (a file without one does "
    "not get one); other ID3v2 frames and pictures stay";
// A code-page detection as a JSON value: "detected", "plain", "cannot_tell".
std::string_view CharsetVerdictCode(CharsetVerdict verdict);
// The same as a line: "cp852 (92 %)", "plain ASCII", "cannot tell (best: cp852, 41 %)".
std::string CharsetVerdictWords(CharsetVerdict verdict, std::string_view best, int confidence);

// The end of a write run that left files unwritten: "1 file not written", "3 files not written".
std::string NotWrittenSummary(int notWritten);

} // namespace korvan::cli
