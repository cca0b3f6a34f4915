#pragma once
// Bringing one disk's records up to date with the disk as it is now. The disk is walked and read
// exactly as adding it does (the same walk, the same lines, the same checksums), and every record
// of the label and every file found falls into one class:
//   kept     path, size, date and checksum as recorded (the line keeps its bytes);
//   moved    the same checksum and size under another path (a rename or a move);
//   changed  the same path, something else differs; split by rebuilding the record's old ID3v1
//            tag and checksumming the new file's audio with it:
//              "tag edited"       the audio is the recorded one, only the tag differs;
//              "content changed"  the audio differs;
//              "cannot tell"      the old tag cannot be rebuilt exactly (a ";" stored as ",", a
//                                 field the tag cannot hold) or no checksum was recorded;
//   removed  a record whose file is gone;  added  a file with no record.
// The report comes first and changes nothing; applying it rewrites only the label's lines (kept
// lines keep bytes and order, changed and moved ones are rebuilt in place, added ones go at the
// end) through the catalog's one locked, atomic, journaled rewrite (CatalogDeleter::Edit), refused
// when the file changed since the report was made.
//
// Paths on the disk are matched relative to the disk's folder, so a disk mounted elsewhere than
// when it was added still matches its records.

#include "catalog/CatalogDelete.h"
#include "catalog/CatalogLine.h"
#include "catalog/CatalogTable.h"
#include "shell/FileSearch.h"
#include "shell/MappedFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class CatalogUpdateClass : int {
    Kept = 0,
    Removed,
    Added,
    Moved,
    TagEdited,
    ContentChanged,
    CannotTell,
};
inline constexpr std::size_t kCatalogUpdateClassCount = 7;

// Why a row is what it is, where a class alone does not say it.
enum class CatalogUpdateReason : int {
    None = 0,
    NoChecksum,      // the record holds no checksum: the audio cannot be compared
    CommaInTag,      // a tag field holds ",", which may have been ";" in the tag
    TagNotRebuilt,   // a field the 128-byte tag cannot hold as the record shows it
    AudioUnreadable, // the new file's audio could not be read for the comparison
    DateOnly,        // kept: the same bytes, only the file's date differs (the line is rebuilt)
};

// The class's name in the report of the command line and in JSON: "kept", "removed", "added",
// "moved", "tag edited", "content changed", "cannot tell".
std::string_view CatalogUpdateClassName(CatalogUpdateClass kind);
// The same in Czech for the window (UTF-8): "beze změny", "odstraněn", "přidán", "přesunut",
// "upraven tag", "změněn obsah", "nelze určit".
std::string_view CatalogUpdateClassText(CatalogUpdateClass kind);
// The reason in English (command line) and Czech (window); empty for None.
std::string_view CatalogUpdateReasonName(CatalogUpdateReason reason);
std::string_view CatalogUpdateReasonText(CatalogUpdateReason reason);

// One row of the report, in the preview window's form: class, old path, new path, detail. A kept
// row carries a new line only when its date alone changed. Text is std::string where the row
// outlives what it was made from (the window shows the report and applies it later), and
// std::string_view where it views the catalog's bytes and the disk's new lines (a report printed
// once, as the command line does: no copy of 100 000 paths).
template <class Text> struct BasicCatalogUpdateRow {
    CatalogUpdateClass kind = CatalogUpdateClass::Kept;
    CatalogUpdateReason reason = CatalogUpdateReason::None;
    std::size_t record = 0; // the record's number in the catalog (1-based); 0 for Added
    Text oldPath;           // as the record holds it (Windows-1250); empty for Added
    Text newPath;           // as the new line holds it (Windows-1250); empty for Removed
    Text newLine;           // the line applying writes; empty for Kept and Removed
    int64_t oldSize = -1;   // the recorded size (-1 when not a number or Added)
    int64_t newSize = -1;   // the file's size (-1 for Removed)

    // Listed in a report: a record kept byte for byte is only counted.
    bool Changes() const { return kind != CatalogUpdateClass::Kept || !newLine.empty(); }
};
using CatalogUpdateRow = BasicCatalogUpdateRow<std::string>;
using CatalogUpdateRowView = BasicCatalogUpdateRow<std::string_view>;

// The detail column: sizes when they differ, the reason, in English or Czech (UTF-8).
std::string CatalogUpdateDetail(CatalogUpdateClass kind, CatalogUpdateReason reason, int64_t oldSize,
                                int64_t newSize, bool czech);
template <class Text> std::string CatalogUpdateDetail(const BasicCatalogUpdateRow<Text>& row, bool czech)
{
    return CatalogUpdateDetail(row.kind, row.reason, row.oldSize, row.newSize, czech);
}

template <class Row> struct BasicCatalogUpdateReport {
    std::string label; // Windows-1250, as the records store it
    std::filesystem::path catalog;
    std::optional<CatalogFileStamp> loadedFrom; // the catalog the report was made from
    std::size_t labelRecords = 0;               // records of the label before
    std::size_t found = 0;                      // files found on the disk
    // Records of the label in catalog order, then added files in walk order. Kept rows are listed
    // too (a window may hide them).
    std::vector<Row> rows;
    std::array<std::size_t, kCatalogUpdateClassCount> counts{};

    std::size_t Count(CatalogUpdateClass kind) const { return counts[static_cast<std::size_t>(kind)]; }
    // Anything for applying to write.
    bool HasChanges() const
    {
        return std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.Changes(); });
    }
    // More than half of the label's records would be removed: the folder is probably not the disk.
    // The window asks before applying, the command line wants --force.
    bool MostRemoved() const
    {
        return labelRecords > 0 && Count(CatalogUpdateClass::Removed) * 2 > labelRecords;
    }
};
using CatalogUpdateReport = BasicCatalogUpdateReport<CatalogUpdateRow>;

// A file found on the disk and the line built for it, as a record would hold it.
struct FoundLine {
    FoundFile file;
    CatalogLine line;
};
// What a report's views point into: the catalog file, mapped (the disk's records), and the lines of
// the files found.
struct CatalogUpdateSource {
    MappedFile file;
    std::vector<FoundLine> found;
};

// A report whose rows view the catalog's bytes and the new lines; it keeps them alive itself.
struct CatalogUpdateReportView : BasicCatalogUpdateReport<CatalogUpdateRowView> {
    std::shared_ptr<const CatalogUpdateSource> source;
};

// The same report with its own copies of every text, for keeping beyond the source.
CatalogUpdateReport OwnedCatalogUpdateReport(const CatalogUpdateReportView& view);

enum class CatalogUpdateStatus {
    Ready,        // the report is made
    UnknownLabel, // no record carries the label (sameButCase may name a label differing in case)
    CatalogMissing,
    CatalogUnreadable,
    NotCatalog,
    FolderUnreadable, // the disk's folder cannot be walked
    FileUnreadable,   // a file of the disk could not be read: no report (its record would look removed)
    Stopped,
};

struct CatalogUpdateScan {
    CatalogUpdateStatus status = CatalogUpdateStatus::Ready;
    std::error_code error;
    std::string file;        // FileUnreadable: the file's path; FolderUnreadable: the folder's
    std::string sameButCase; // UnknownLabel: a label of the catalog equal but for case (Windows-1250)
    std::size_t unreadableFolders = 0; // subfolders passed over (their records would look removed)
    CatalogUpdateReport report;
};

struct CatalogUpdateOptions {
    std::string label;  // Windows-1250, as the command line or the window converted it
    std::string folder; // the disk's folder (bytes as the file system holds them)
    bool subfolders = true;
    // Told after each file read, with the files read and found so far, for a progress bar.
    std::function<void(std::size_t done, std::size_t total)> progress;
    std::stop_token stop;
};

// The message for a scan that did not end Ready, and the question before applying a report that
// would remove most records; English for the command line, Czech (UTF-8) for the window. Labels
// are named as the catalog holds them, and one differing only in case is named as such.
std::string CatalogUpdateScanMessage(const CatalogUpdateScan& scan, bool czech);
std::string CatalogUpdateMostRemovedText(std::string_view label, std::size_t removed, std::size_t records,
                                         bool czech);
template <class Row>
std::string CatalogUpdateMostRemovedText(const BasicCatalogUpdateReport<Row>& report, bool czech)
{
    return CatalogUpdateMostRemovedText(report.label, report.Count(CatalogUpdateClass::Removed),
                                        report.labelRecords, czech);
}

// Loads the catalog, walks and reads the disk and classifies. Changes nothing.
CatalogUpdateScan ScanForCatalogUpdate(const std::filesystem::path& catalog,
                                       const CatalogUpdateOptions& options);
// The same, the report's rows made as views (report holds them; scan.report then holds only the
// label): for a report that is printed once.
CatalogUpdateScan ScanForCatalogUpdate(const std::filesystem::path& catalog,
                                       const CatalogUpdateOptions& options, CatalogUpdateReportView& report);

// Pairs the label's records with files found under the disk's folder (folderText: its path as a
// record writes it) by the path below the folder, a backslash read as "/". The folder the records were
// taken under is the prefix most of them share with a found file, so a disk mounted elsewhere than
// when it was added still matches. Per record: the index of its file in filePaths (path texts as
// records write them), or nothing; each file pairs once.
std::vector<std::optional<std::size_t>> MatchRecordsToFiles(const CatalogTable& table,
                                                            const std::vector<std::size_t>& records,
                                                            std::string_view folderText,
                                                            std::span<const std::string_view> filePaths);

// A label of the table equal to label but for the case of a to z, or empty: named when label
// itself is not found, since labels differing in case are different disks.
std::string LabelDifferingInCase(const CatalogTable& table, std::string_view label);

// The pure part: the label's records (numbers in the table) against the lines built for the files
// found under folder (CatalogPathText form of the disk's folder, Windows-1250). audioCrc answers,
// for a file whose path matches a record but differs from it, the CRC-32 register of its bytes
// without a trailing ID3v1 tag (nothing when it cannot be read), for the tag-edited test.
// The rows view the table, found[i].line.text and nothing else: both must outlive the report
// (report.source is left empty).
CatalogUpdateReportView
ClassifyCatalogUpdate(const CatalogTable& table, std::string_view label, std::string_view folderText,
                      std::span<const FoundLine> found,
                      const std::function<std::optional<uint32_t>(const FoundFile&)>& audioCrc);

// The tag-edited test on its own: true when the CRC-32 of audio (the running register of the
// audio bytes, Crc32Update form, preset 0xFFFFFFFF and not inverted) followed by some exact
// rebuild of the record's old tag (or by no tag, for a record that shows none) gives the
// recorded checksum. Nothing when it cannot be decided (reason says why).
std::optional<bool> AudioMatchesRecord(const CatalogRecord& record, uint32_t audioRegister,
                                       CatalogUpdateReason& reason);

// The CRC-32 register (not inverted) of a file's bytes before a trailing ID3v1 tag.
std::error_code AudioCrcRegister(const std::filesystem::path& file, uint32_t& reg);

// The bytes of the catalog after applying the report to data (the catalog file as it stands),
// and the lines taken out and put in for the journal. The file must be the one the report was
// made from (the caller checks its stamp).
CatalogEdit CatalogUpdateEdit(std::string_view data, const CatalogUpdateReport& report);

// Applies the report: nothing is written when it has no changes; Changed when the catalog is
// not the file the report was made from.
CatalogDeleteResult ApplyCatalogUpdate(const CatalogUpdateReport& report,
                                       const CatalogDeleteJournal& journal = {});

} // namespace korvan
