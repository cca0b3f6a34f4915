#pragma once
// Verifying a disk against its records: every recorded file of the label is found on the disk
// (relative to the disk's folder, as an update matches them), read whole and checksummed, and the
// records whose file is missing, cannot be read, or whose checksum differs are listed. The
// catalog is never changed.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class CatalogVerifyProblem : int {
    Missing = 0,     // no file at the recorded place
    Unreadable,      // the file could not be read to its end
    ChecksumDiffers, // read whole, and its CRC-32 is not the recorded one
    NoChecksum,      // the record holds no checksum: the file was found but cannot be verified
};

// "missing", "unreadable", "checksum differs", "no checksum"; and in Czech for the window (UTF-8):
// "chybí", "nelze přečíst", "jiný kontrolní součet", "bez kontrolního součtu".
std::string_view CatalogVerifyProblemName(CatalogVerifyProblem problem);
std::string_view CatalogVerifyProblemText(CatalogVerifyProblem problem);

struct CatalogVerifyRow {
    std::size_t record = 0; // the record's number in the catalog
    std::string recordPath; // as the record holds it (Windows-1250)
    std::string file;       // where it was looked for on the disk (file system bytes); may be empty
    CatalogVerifyProblem problem = CatalogVerifyProblem::Missing;
    std::error_code error; // Unreadable: the system's reason
    std::optional<uint32_t> recordedCrc;
    std::optional<uint32_t> foundCrc;
};

enum class CatalogVerifyStatus {
    Verified, // every record was looked at; rows lists the problems (none: all good)
    UnknownLabel,
    CatalogMissing,
    CatalogUnreadable,
    NotCatalog,
    FolderUnreadable,
    Stopped,
};

struct CatalogVerifyResult {
    CatalogVerifyStatus status = CatalogVerifyStatus::Verified;
    std::error_code error;
    std::string label;                  // Windows-1250, as the records store it
    std::string folder;                 // the disk's folder as walked
    std::string sameButCase;            // UnknownLabel: a label differing only in case (Windows-1250)
    std::size_t records = 0;            // records of the label
    std::size_t good = 0;               // read whole with the recorded checksum
    std::vector<CatalogVerifyRow> rows; // in catalog order

    // Missing, unreadable and differing files: the exit status 1 of the command line.
    bool AnyDiffer() const;
};

struct CatalogVerifyOptions {
    std::string label;  // Windows-1250
    std::string folder; // the disk's folder
    std::function<void(std::size_t done, std::size_t total)> progress;
    std::stop_token stop;
};

CatalogVerifyResult VerifyCatalogDisk(const std::filesystem::path& catalog,
                                      const CatalogVerifyOptions& options);

// The message for a result other than Verified: English, or Czech (UTF-8) for the window.
std::string CatalogVerifyMessage(const CatalogVerifyResult& result, bool czech);

} // namespace korvan
