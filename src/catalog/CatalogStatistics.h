#pragma once
// The figures of the catalog information window: distinct disks, total size and total playing
// time of the loaded table, and the catalog file's modification time.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// The three sums of the information window, record by record, for a table or a scan of the file.
class CatalogTotals {
public:
    CatalogTotals();
    ~CatalogTotals();
    CatalogTotals(const CatalogTotals&) = delete;
    CatalogTotals& operator=(const CatalogTotals&) = delete;

    void Add(std::string_view diskLabel, std::string_view sizeBytes, std::string_view length);
    void Add(const CatalogTable& table); // every record

    std::size_t Disks() const;
    int64_t Bytes() const { return bytes_; }
    int64_t Seconds() const { return seconds_; }

private:
    struct Labels;
    std::unique_ptr<Labels> labels_;
    int64_t bytes_ = 0;
    int64_t seconds_ = 0;
};

// Distinct DiskLabel texts, compared byte for byte: "CD 1", "cd 1" and "CD 1 " are three disks.
std::size_t CountDisks(const CatalogTable& table);

// The SizeBytes of all records summed in 64 bits; a text that is not a decimal integer adds nothing.
int64_t TotalSizeBytes(const CatalogTable& table);
// The Length texts ("h:nn:ss") summed in seconds. The hours are the text before the first ":", the
// minutes the text up to the second, the seconds the rest; a part that is not a decimal integer
// adds nothing while the record's other parts still count.
int64_t TotalSeconds(const CatalogTable& table);

// Up to 1 GiB in megabytes ("1024.0 MB"), above it in gigabytes ("1.5 GB"), one decimal with ".".
std::string SizeTotalText(int64_t bytes);
// "1 d  2 h  3 min  4 sec  ": only the units above zero, each followed by two spaces; 0 gives "".
std::string TimeTotalText(int64_t seconds);

std::string TotalSizeText(const CatalogTable& table);
std::string TotalTimeText(const CatalogTable& table);

// The file's last modification in local time, as a record's date is shown (two-second steps);
// nothing when the file cannot be found.
std::optional<std::string> FileModifiedText(const std::filesystem::path& path);

} // namespace korvan
