#pragma once
// Whether two files are the same: by CRC-32, or byte for byte, optionally leaving out an ID3v1 tag
// at the end of either file so that two copies of one recording with different tags count as
// identical.

#include "compare/Checksum.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace korvan {

enum class CompareMethod { Crc, Content };

enum class CompareOutcome {
    CrcEqual,          // both checksums computed and equal
    CrcDifferent,      // both computed and different
    CrcFailed,         // the checksum of one file or both could not be computed
    ContentsIdentical, // the compared bytes are all equal
    ContentsDifferent, // the sizes do not fit, or a compared byte differs
    ReadError,         // a file could not be opened or read during a content comparison
};

// The message the user sees for an outcome (UTF-8).
std::string_view CompareOutcomeMessage(CompareOutcome outcome);

enum class ContentsResult { Identical, Different, ReadError };

// Compares the first n bytes of two files (n = 0 gives Identical); both must be at least n bytes
// long, or reading fails. The bar shows the bytes consumed x 100 / n, rounded half to even, as
// reading in blocks of 256 bytes would show it (each position once, the window's events processed
// before each and at least once per read block), and ends at 100. Reading stops at the first
// difference, after the bar has been set to 100.
ContentsResult CompareFileContents(const std::filesystem::path& file1, const std::filesystem::path& file2,
                                   int64_t n, const ProgressHooks& progress);

// Which file could not be read (1 or 2; 0 when none) and the system's reason.
struct CompareFailure {
    int file = 0;
    std::error_code error;
};

// The whole comparison without the window. By CRC both checksums are always computed (file 1 over
// the bar's first half, file 2 over the second). By content the sizes decide first; with skipTag an
// ID3v1 tag at the end of either file (as TAudioInfo reports it) is left out of the comparison.
// For CrcFailed and ReadError, `failure` (when given) names the first file that failed and why.
CompareOutcome CompareTwoFiles(const std::filesystem::path& file1, const std::filesystem::path& file2,
                               CompareMethod method, bool skipTag, const ProgressHooks& progress,
                               CompareFailure* failure = nullptr);

} // namespace korvan
