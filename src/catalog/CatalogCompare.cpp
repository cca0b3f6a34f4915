/*
 * Builds a sorted index of (checksum, record number) pairs from the loaded records and answers
 * every checksum question through it. Records and Contains binary-search the index,
 * FindCrossDiskDuplicates walks its runs of equal checksums, and CompareFolderWithCatalog computes
 * each found file's checksum and looks it up. The index is built once and only read afterwards.
 */
#include "catalog/CatalogCompare.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "compare/Checksum.h"

#include <algorithm>
#include <string_view>

namespace korvan {

CatalogCrcIndex::CatalogCrcIndex(const CatalogTable& table)
{
    entries_.reserve(table.Count());
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        const std::string_view text = table.Field(number, CatalogField::Crc);
        const std::optional<int32_t> value = ParseDecimalInt32(text);
        // The round trip keeps only the writer's own spelling: "-1" parses and prints back as "-1"
        // and stays, while "007" parses to 7, prints as "7" and is dropped, so that record never
        // matches.
        if (value && CatalogCrcText(static_cast<uint32_t>(*value)) == text)
            entries_.emplace_back(*value, static_cast<uint32_t>(number));
    }
    // Pairs sort by checksum, then by record number, so the records of one checksum stand together
    // in file order.
    std::sort(entries_.begin(), entries_.end());
}

std::vector<std::size_t> CatalogCrcIndex::Records(uint32_t crc) const
{
    // The stored key is the signed value, as the field is written: 4294967295 becomes -1.
    const auto key = static_cast<int32_t>(crc);
    // Record numbers start at 1, so pairing the key with 0 lands on the first entry of that
    // checksum.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<int32_t, uint32_t>{key, 0});
    std::vector<std::size_t> numbers;
    for (; it != entries_.end() && it->first == key; ++it)
        numbers.push_back(it->second);
    return numbers;
}

bool CatalogCrcIndex::Contains(uint32_t crc) const
{
    const auto key = static_cast<int32_t>(crc);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<int32_t, uint32_t>{key, 0});
    return it != entries_.end() && it->first == key;
}

bool IsCatalogedCrc(const CatalogCrcIndex& index, uint32_t crc)
{
    return index.Contains(crc);
}

std::vector<CatalogCrcGroup> FindCrossDiskDuplicates(const CatalogTable& table)
{
    const CatalogCrcIndex index(table);
    const auto& entries = index.Entries();
    std::vector<CatalogCrcGroup> groups;
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = begin + 1;
        bool severalDisks = false;
        const std::string_view firstDisk = table.Field(entries[begin].second, CatalogField::DiskLabel);
        // One run is every entry of the same checksum; comparing each disk label with the first
        // one's tells whether the run spans disks.
        while (end < entries.size() && entries[end].first == entries[begin].first) {
            severalDisks =
                severalDisks || table.Field(entries[end].second, CatalogField::DiskLabel) != firstDisk;
            ++end;
        }
        if (severalDisks) {
            CatalogCrcGroup group;
            group.crc = static_cast<uint32_t>(entries[begin].first);
            for (std::size_t i = begin; i < end; ++i)
                group.records.push_back(entries[i].second);
            groups.push_back(std::move(group));
        }
        // Jumps past the whole run, so each checksum is looked at once.
        begin = end;
    }
    // Entries of one checksum are sorted by number already; the groups follow their first record.
    std::sort(groups.begin(), groups.end(), [](const CatalogCrcGroup& a, const CatalogCrcGroup& b) {
        return a.records.front() < b.records.front();
    });
    return groups;
}

FileSearchEnd CompareFolderWithCatalog(const CatalogCrcIndex& index, const std::string& folder,
                                       bool subfolders, const CatalogCompareHandlers& handlers,
                                       std::stop_token stop)
{
    FileSearchOptions options;
    options.location = folder;
    options.mask = "*.mp3";
    options.subfolders = subfolders;
    options.onUnreadableFolder = handlers.onUnreadableFolder;
    return FindFiles(
        options,
        [&](const FoundFile& file) {
            uint32_t crc = 0;
            // An empty file gives 0 and so matches a record whose checksum is 0.
            if (const std::error_code ec = FileCrc32(file.Path(), crc)) {
                if (handlers.onUnreadable)
                    handlers.onUnreadable(file, ec);
                // True continues the search: an unreadable file is reported and the next one is
                // compared.
                return true;
            }
            if (index.Contains(crc) && handlers.onMatch)
                handlers.onMatch(file, crc, index.Records(crc));
            return true;
        },
        stop);
}

} // namespace korvan
