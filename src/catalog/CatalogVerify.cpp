/*
 * Checks one disk of a catalog against its folder. VerifyCatalogDisk loads the catalog and picks
 * the records of the label. It walks the folder for files and pairs records with found files by
 * path. It then checksums the paired files and keeps a row only for each record with a problem.
 * Each problem has an English name for the command line and a Czech text for the window.
 * CatalogVerifyMessage words a failed status by mapping it onto the update scan's status and
 * reusing that message. The catalog is only read.
 */
#include "catalog/CatalogVerify.h"

#include "catalog/CatalogLine.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogSelection.h"
#include "catalog/CatalogUpdate.h"
#include "compare/ChecksumEngine.h"
#include "shell/Cp1250.h"
#include "shell/FileSearch.h"
#include "shell/TextHelpers.h"

namespace korvan {

// The switch covers every enumerator; the empty view after it is reached only by a value outside
// the enum, such as a cast integer.
std::string_view CatalogVerifyProblemName(CatalogVerifyProblem problem)
{
    switch (problem) {
    case CatalogVerifyProblem::Missing:
        return "missing";
    case CatalogVerifyProblem::Unreadable:
        return "unreadable";
    case CatalogVerifyProblem::ChecksumDiffers:
        return "checksum differs";
    case CatalogVerifyProblem::NoChecksum:
        return "no checksum";
    }
    return {};
}

// The window's counterpart of CatalogVerifyProblemName, held as UTF-8 literals, with the same
// empty fallback.
std::string_view CatalogVerifyProblemText(CatalogVerifyProblem problem)
{
    switch (problem) {
    case CatalogVerifyProblem::Missing:
        return "chybí";
    case CatalogVerifyProblem::Unreadable:
        return "nelze přečíst";
    case CatalogVerifyProblem::ChecksumDiffers:
        return "jiný kontrolní součet";
    case CatalogVerifyProblem::NoChecksum:
        return "bez kontrolního součtu";
    }
    return {};
}

// NoChecksum rows do not count, so a result whose rows are all NoChecksum gives false; any
// Missing, Unreadable or ChecksumDiffers row gives true.
bool CatalogVerifyResult::AnyDiffer() const
{
    for (const CatalogVerifyRow& row : rows)
        if (row.problem != CatalogVerifyProblem::NoChecksum)
            return true;
    return false;
}

CatalogVerifyResult VerifyCatalogDisk(const std::filesystem::path& catalog,
                                      const CatalogVerifyOptions& options)
{
    namespace fs = std::filesystem;
    CatalogVerifyResult result;
    // stop records the status and its error code and returns a copy of result, so each early
    // return also carries the fields filled before it, such as records, label and folder.
    const auto stop = [&result](CatalogVerifyStatus status, std::error_code error = {}) {
        result.status = status;
        result.error = error;
        return result;
    };
    CatalogTable table;
    // A catalog that loads but holds no record of the label is not a load failure; that case ends
    // below as UnknownLabel.
    const CatalogLoadResult load = LoadCatalog(catalog, table);
    switch (load.status) {
    case CatalogLoadStatus::Loaded:
        break;
    case CatalogLoadStatus::Missing:
        return stop(CatalogVerifyStatus::CatalogMissing, load.error);
    case CatalogLoadStatus::Unreadable:
        return stop(CatalogVerifyStatus::CatalogUnreadable, load.error);
    case CatalogLoadStatus::NotCatalog:
        return stop(CatalogVerifyStatus::NotCatalog);
    }
    // The label goes through CatalogFieldText, as the path texts do below, and result.label keeps
    // that converted form for the message.
    const std::string label = CatalogFieldText(options.label);
    const std::vector<std::size_t> records = RecordsOfDisk(table, label);
    result.records = records.size();
    result.label = label;
    if (records.empty()) {
        // A label differing only in case is searched for only when nothing matched, so the message
        // can offer it.
        result.sameButCase = LabelDifferingInCase(table, label);
        return stop(CatalogVerifyStatus::UnknownLabel);
    }

    std::error_code ec;
    // result.folder is filled before the error check so that a FolderUnreadable message can still
    // name the folder.
    const fs::path folder = fs::absolute(options.folder, ec).lexically_normal();
    result.folder = folder.string();
    if (ec)
        return stop(CatalogVerifyStatus::FolderUnreadable, ec);
    // fs::status with an error code does not throw, and a path that exists but is a plain file
    // leaves ec empty, so not_a_directory is supplied to give the message a reason.
    if (!fs::is_directory(fs::status(folder, ec)))
        return stop(CatalogVerifyStatus::FolderUnreadable,
                    ec ? ec : std::make_error_code(std::errc::not_a_directory));
    std::string folderText = folder.string();
    // A trailing separator left by normalisation is dropped except on a one-character path, so "/"
    // stays the root while "/mnt/cd/" becomes "/mnt/cd".
    if (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back();

    // Every file of the disk is found by name only: the records say which are read.
    FileSearchOptions walk;
    walk.location = folderText;
    walk.mask = "*.*";
    std::vector<FoundFile> files;
    // All files are collected before any is read; the callback always asks to continue, so only
    // options.stop ends the walk early, and that abandons the whole check as Stopped.
    if (FindFiles(
            walk,
            [&files](const FoundFile& file) {
                files.push_back(file);
                return true;
            },
            options.stop) == FileSearchEnd::Stopped)
        return stop(CatalogVerifyStatus::Stopped);
    // pathTexts owns the converted strings that pathViews points into, and both keep the index of
    // files, so a match index picks the FoundFile directly.
    std::vector<std::string> pathTexts;
    pathTexts.reserve(files.size());
    for (const FoundFile& file : files)
        pathTexts.push_back(CatalogFieldText(CatalogPathText(file)));
    const std::vector<std::string_view> pathViews(pathTexts.begin(), pathTexts.end());
    // matches has one entry per record, in the order of records: the index into files of its file,
    // or empty when none matched. The folder text is converted to Windows-1250 first, the encoding
    // the records use.
    const std::vector<std::optional<std::size_t>> matches = MatchRecordsToFiles(
        table, records, CatalogFieldText(Utf8ToCp1250(LomitkoPryc(folderText))), pathViews);

    std::vector<std::string> toRead;
    std::vector<std::size_t> readFor; // the record index of each file read
    // rows and problem are indexed like records; problem flags the rows that are kept, so good
    // records drop out at the end while catalog order stays.
    std::vector<CatalogVerifyRow> rows(records.size());
    std::vector<char> problem(records.size(), 0);
    for (std::size_t r = 0; r < records.size(); ++r) {
        CatalogVerifyRow& row = rows[r];
        row.record = records[r];
        row.recordPath = std::string(table.Field(records[r], CatalogField::Path));
        // The CRC field is parsed as a signed 32-bit decimal and reinterpreted as unsigned, so a
        // stored -1 becomes 0xFFFFFFFF. A field that does not parse leaves recordedCrc empty,
        // which later gives NoChecksum.
        if (const std::optional<int32_t> crc = ParseDecimalInt32(table.Field(records[r], CatalogField::Crc)))
            row.recordedCrc = static_cast<uint32_t>(*crc);
        // Missing records are flagged here and never read. Found ones go to toRead, and readFor
        // keeps their position in records, e.g. records [5,9,12] with 9 missing give two files to
        // read and readFor [0,2].
        if (!matches[r]) {
            row.problem = CatalogVerifyProblem::Missing;
            problem[r] = 1;
            continue;
        }
        row.file = files[*matches[r]].Path();
        toRead.push_back(row.file);
        readFor.push_back(r);
    }
    bool stopped = false;
    // The callback's index is a position in toRead and readFor maps it back to the row. A read
    // error gives Unreadable whatever the record holds. Otherwise the found CRC is kept, and only
    // an equal recorded CRC counts as good.
    ChecksumFiles(toRead, {}, [&](std::size_t index, const FileChecksum& checked) {
        CatalogVerifyRow& row = rows[readFor[index]];
        if (checked.error) {
            row.problem = CatalogVerifyProblem::Unreadable;
            row.error = checked.error;
            problem[readFor[index]] = 1;
        } else {
            row.foundCrc = checked.crc;
            if (!row.recordedCrc) {
                row.problem = CatalogVerifyProblem::NoChecksum;
                problem[readFor[index]] = 1;
            } else if (*row.recordedCrc != checked.crc) {
                row.problem = CatalogVerifyProblem::ChecksumDiffers;
                problem[readFor[index]] = 1;
            } else {
                ++result.good;
            }
        }
        if (options.progress)
            options.progress(index + 1, toRead.size());
        // Returning false asks ChecksumFiles to end. stopped is kept so that the partial rows are
        // dropped and Stopped is returned instead.
        stopped = options.stop.stop_requested();
        return !stopped;
    });
    if (stopped)
        return stop(CatalogVerifyStatus::Stopped);
    for (std::size_t r = 0; r < records.size(); ++r)
        if (problem[r])
            result.rows.push_back(std::move(rows[r]));
    return result;
}

// Verified gives an empty string. Every other status maps onto the CatalogUpdateStatus of the same
// name, and the folder goes into the scan's file field, so CatalogUpdateScanMessage words it.
std::string CatalogVerifyMessage(const CatalogVerifyResult& result, bool czech)
{
    CatalogUpdateScan scan;
    switch (result.status) {
    case CatalogVerifyStatus::Verified:
        return {};
    case CatalogVerifyStatus::UnknownLabel:
        scan.status = CatalogUpdateStatus::UnknownLabel;
        break;
    case CatalogVerifyStatus::CatalogMissing:
        scan.status = CatalogUpdateStatus::CatalogMissing;
        break;
    case CatalogVerifyStatus::CatalogUnreadable:
        scan.status = CatalogUpdateStatus::CatalogUnreadable;
        break;
    case CatalogVerifyStatus::NotCatalog:
        scan.status = CatalogUpdateStatus::NotCatalog;
        break;
    case CatalogVerifyStatus::FolderUnreadable:
        scan.status = CatalogUpdateStatus::FolderUnreadable;
        break;
    case CatalogVerifyStatus::Stopped:
        scan.status = CatalogUpdateStatus::Stopped;
        break;
    }
    scan.error = result.error;
    scan.sameButCase = result.sameButCase;
    scan.report.label = result.label;
    scan.file = result.folder;
    return CatalogUpdateScanMessage(scan, czech);
}

} // namespace korvan
