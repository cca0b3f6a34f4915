/*
 * Decides whether a disk is already in a catalog by sampling its files. RecogniseDisk picks evenly
 * spaced files and finds catalog records with the same name and size. It checksums only those
 * files and counts, per label, the sampled files whose record checksum matches. The label with the
 * highest count is then tested against the sample size by IsRecognised.
 */
#include "catalog/CatalogRecognise.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "compare/ChecksumEngine.h"
#include "shell/Cp1250.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace korvan {

bool IsRecognised(std::size_t matches, std::size_t sampled)
{
    // Integer form of matches/sampled >= the percentage, which avoids fractions. An empty sample
    // is never recognised.
    return sampled > 0 && matches * 100 >= kRecognisePercent * sampled;
}

std::vector<std::size_t> RecogniseSampleIndexes(std::size_t count)
{
    std::vector<std::size_t> indexes;
    const std::size_t wanted = std::min(count, kRecogniseSample);
    indexes.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i)
        indexes.push_back(i * count / wanted);
    return indexes;
}

CatalogRecognition RecogniseDisk(const CatalogTable& table, std::span<const FoundFile> files)
{
    CatalogRecognition result;
    const std::vector<std::size_t> sample = RecogniseSampleIndexes(files.size());
    result.sampled = sample.size();

    // The sampled files by name as a record stores it; each record is looked up once.
    std::unordered_multimap<std::string, std::size_t> byName;
    // A multimap, because sampled files in different folders can share a name.
    for (std::size_t s = 0; s < sample.size(); ++s)
        byName.emplace(CatalogFieldText(Utf8ToCp1250(files[sample[s]].name)), s);
    std::vector<std::vector<std::size_t>> candidates(sample.size());
    bool any = false;
    for (std::size_t number = 1; number <= table.Count() && !byName.empty(); ++number) {
        // Records are matched by the file name of their stored path, then by size. A size field
        // that does not parse makes no candidate.
        const auto [first, last] =
            byName.equal_range(std::string(FileNameOfPath(table.Field(number, CatalogField::Path))));
        for (auto it = first; it != last; ++it) {
            const std::optional<int64_t> size =
                ParseDecimalInt64(table.Field(number, CatalogField::SizeBytes));
            if (size && *size == files[sample[it->second]].size) {
                candidates[it->second].push_back(number);
                any = true;
            }
        }
    }
    // With no candidate at all, the result has matches 0 and recognised false, and no file is
    // read.
    if (!any)
        return result;

    // Only files that could be records are read.
    std::vector<std::size_t> toRead;
    std::vector<std::string> paths;
    for (std::size_t s = 0; s < sample.size(); ++s) {
        if (!candidates[s].empty()) {
            toRead.push_back(s);
            paths.push_back(files[sample[s]].Path());
        }
    }
    // Labels in the order they are first met, with their counts.
    std::vector<std::pair<std::string, std::size_t>> counts;
    ChecksumFiles(paths, {}, [&](std::size_t index, const FileChecksum& checked) {
        // A file that fails to checksum counts for no label.
        if (checked.error)
            return true;
        std::vector<std::string_view> labels;
        // Each file counts at most once per label, even when several of its records carry that
        // label.
        for (const std::size_t number : candidates[toRead[index]]) {
            const std::optional<int32_t> crc = ParseDecimalInt32(table.Field(number, CatalogField::Crc));
            const std::string_view label = table.Field(number, CatalogField::DiskLabel);
            // Stored checksums are signed text, so the value is cast back to 32 bits before the
            // comparison.
            if (crc && static_cast<uint32_t>(*crc) == checked.crc &&
                std::find(labels.begin(), labels.end(), label) == labels.end())
                labels.push_back(label);
        }
        for (const std::string_view label : labels) {
            auto at =
                std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == label; });
            if (at == counts.end())
                counts.emplace_back(std::string(label), 1);
            else
                ++at->second;
        }
        return true;
    });
    for (const auto& [label, count] : counts) {
        // The test is strictly greater, so a tie goes to the label met first.
        if (count > result.matches) {
            result.matches = count;
            result.label = label;
        }
    }
    result.recognised = IsRecognised(result.matches, result.sampled);
    return result;
}

CatalogRecognition RecogniseFolder(const CatalogTable& table, const FileSearchOptions& walk)
{
    std::vector<FoundFile> files;
    FindFiles(walk, [&files](const FoundFile& file) {
        files.push_back(file);
        return true;
    });
    return RecogniseDisk(table, files);
}

std::string RecognitionQuestion(const CatalogRecognition& recognition)
{
    // The label is converted from Windows-1250 to UTF-8 for display.
    return "Tento disk už je v katalogu jako „" + Cp1250ToUtf8(recognition.label) + "“ (" +
           std::to_string(recognition.matches) + " z " + std::to_string(recognition.sampled) +
           "). Přesto přidat?";
}

std::string RecognitionMessage(const CatalogRecognition& recognition)
{
    return "this disk is already in the catalog as \"" + Cp1250ToUtf8(recognition.label) + "\" (" +
           std::to_string(recognition.matches) + " of " + std::to_string(recognition.sampled) +
           " sampled files are its records); --force adds it anyway";
}

} // namespace korvan
