#pragma once
// The duplicate finder's core: which found files are candidates, their checksums, and the rows of
// the result list. The window and `korvan2-cli dupes` both run it.
//
// A pair is listed only when the two contents are equal: files are paired by CRC-32 and a 128-bit
// strong hash taken in the same read (StrongDigest), so two files whose CRC-32 merely collide are
// never offered as copies of each other.

#include "compare/ChecksumEngine.h"
#include "shell/FileSearch.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvan {

struct DuplicateCandidate {
    std::string path; // the found file's full path
    int64_t size = 0; // its size as the walk saw it
    bool hasChecksum = false;
    uint32_t crc = 0;
    StrongDigest strong;
    int64_t length = 0; // bytes the checksum covers (the audio's length with the audio option)
};

// The found files whose size equals that of at least one other found file, in found order. Sizes
// are grouped in a hash map rather than compared n x n; the same files come out. With everySize
// (the audio option: the audio's length is known only from inside each file) every file is one.
std::vector<DuplicateCandidate> SelectSizeCandidates(std::span<const FoundFile> found,
                                                     bool everySize = false);

// The same choice over files gathered straight as candidates (path and size) while the walk runs,
// so that no list of found files is held beside them; the rest are dropped in place.
void KeepSizeCandidates(std::vector<DuplicateCandidate>& files, bool everySize = false);

struct DuplicateRow {
    std::size_t file;    // candidate index
    std::size_t partner; // candidate index
};

// For each candidate k in order, the last other candidate (highest index) of equal content, as one
// row; candidates without a checksum take part in no pair. Three equal files A, B, C give A = C,
// B = C, C = B. Equal content: equal CRC-32, strong hash and covered length.
std::vector<DuplicateRow> PairByChecksum(std::span<const DuplicateCandidate> candidates);

struct DuplicateOptions {
    bool audio = false;   // compare the audio only (ChecksumSpan::Audio)
    unsigned threads = 0; // see ChecksumOptions
};

// Fills the checksums of all candidates, one read of each. onChecked(k, result) follows each
// candidate in order (for progress, events and naming the unreadable): result.error is set for a
// file that could not be read and for one whose size changed since the walk (its error then says
// so); such a candidate keeps hasChecksum false.
void ChecksumCandidates(std::vector<DuplicateCandidate>& candidates, const DuplicateOptions& options,
                        const std::function<void(std::size_t k, const FileChecksum& result)>& onChecked);

// The percent bar after k of c candidates: k x 100 / c, halves to the even neighbour.
int DuplicateProgress(std::size_t k, std::size_t c);

inline constexpr const char* kNoDuplicatesMessage = "Žádné duplicitní soubory nebyly nalezeny...";

} // namespace korvan
