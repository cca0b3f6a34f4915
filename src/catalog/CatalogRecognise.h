#pragma once
// Recognising a disk that is already in the catalog, before it is added again (under the same or
// another label). Up to kRecogniseSample files spread evenly over the disk's files are looked up by
// name and size among the records; only those that match one are read and checksummed, so a disk
// with no match costs the lookups and no read. When at least 80 % of the sampled files are
// records of one label, the disk is taken for that label.
//
// The sample is spread over all the disk's files, not only over those whose name and size match:
// a new disk that happens to hold one file of an old one is 1 of 20, not 1 of 1.

#include "catalog/CatalogTable.h"
#include "shell/FileSearch.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

inline constexpr std::size_t kRecogniseSample = 20;
inline constexpr std::size_t kRecognisePercent = 80;

struct CatalogRecognition {
    bool recognised = false;
    std::string label;       // the label most sampled files belong to (Windows-1250); empty when none
    std::size_t matches = 0; // sampled files that are records of that label (name, size and checksum)
    std::size_t sampled = 0; // files sampled
};

// The decision alone: matches of sampled reach kRecognisePercent.
bool IsRecognised(std::size_t matches, std::size_t sampled);

// Which files are sampled: up to kRecogniseSample indexes spread evenly over count files.
std::vector<std::size_t> RecogniseSampleIndexes(std::size_t count);

// Looks the sampled files up in the table and checksums those whose name and size match a record.
CatalogRecognition RecogniseDisk(const CatalogTable& table, std::span<const FoundFile> files);

// The same for a folder: walked as adding walks it (names and sizes only), then as above.
CatalogRecognition RecogniseFolder(const CatalogTable& table, const FileSearchOptions& walk);

// The question of the add window (UTF-8): "Tento disk už je v katalogu jako „CD07“ (19 z 20).
// Přesto přidat?"; and the command line's English facts.
std::string RecognitionQuestion(const CatalogRecognition& recognition);
std::string RecognitionMessage(const CatalogRecognition& recognition);

} // namespace korvan
