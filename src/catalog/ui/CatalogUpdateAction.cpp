/*
 * Offers two actions for the disk of the record selected in the catalog list: update the catalog
 * from the disk, or check the disk against the catalog. Both first ask for the folder where that
 * disk is now, and the DiskFolderMemory offers the last chosen folder as the start. Both then run
 * the disk read through page.ReadDisk with its progress callback and stop token, and show either a
 * message or the shared CatalogReportWindow. An update is written only after the user answers its
 * report with "&Proveď". Apply then rewrites the catalog with an optional journal and reloads the
 * page from CatalogPath.
 */
#include "catalog/ui/CatalogUpdateAction.h"

#include "catalog/CatalogDelete.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "catalog/CatalogUpdate.h"
#include "catalog/CatalogVerify.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/CatalogReportWindow.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"

#include <optional>
#include <string>
#include <vector>

namespace korvan::ui {

namespace {

QString Quoted(const std::string& label)
{
    // The label is stored in Windows-1250, so it is converted before the Czech quotation marks are
    // put around it.
    return QString::fromUtf8("„") + FromCp1250(label) + QString::fromUtf8("“");
}

// The disk to work on and where it is now; nothing when the user has not chosen both.
struct DiskChoice {
    std::string label; // Windows-1250
    QString folder;
};

std::optional<DiskChoice> ChooseDisk(CatalogPage& page, IPlatform& platform, DiskFolderMemory& memory,
                                     const char* noSelection)
{
    const std::optional<std::string> label = page.SelectedDiskLabel();
    // When no row is selected, the user is told why nothing happens. Cancelling the folder dialog
    // returns quietly instead.
    if (!label) {
        platform.ShowMessage(&page, FromUtf8(noSelection));
        return std::nullopt;
    }
    const QString folder = platform.ChooseDirectory(
        &page, FromUtf8("Vyberte adresář, ve kterém je disk ") + Quoted(*label), memory.last);
    if (folder.isEmpty())
        return std::nullopt;
    // The remembered folder changes only when one was actually chosen, so a cancel keeps the
    // previous start folder.
    memory.last = folder;
    return DiskChoice{*label, folder};
}

// ---- Update ----

bool ShownInReport(const CatalogUpdateRow& row)
{
    // A record kept byte for byte is only counted; one whose line is rebuilt is listed.
    return row.kind != CatalogUpdateClass::Kept || !row.newLine.empty();
}

QString UpdateSummary(const CatalogUpdateScan& scan)
{
    const CatalogUpdateReport& report = scan.report;
    QString text = FromUtf8("Záznamů disku v katalogu: ") + QString::number(report.labelRecords) +
                   FromUtf8(", souborů na disku: ") + QString::number(report.found) + QLatin1Char('\n');
    QStringList counts;
    // The classes are listed in the order of their enum values, each as "name: count", for example
    // "…: 3, …: 0".
    for (std::size_t i = 0; i < kCatalogUpdateClassCount; ++i) {
        const auto kind = static_cast<CatalogUpdateClass>(i);
        counts << FromUtf8(CatalogUpdateClassText(kind)) + QStringLiteral(": ") +
                      QString::number(report.Count(kind));
    }
    text += counts.join(QStringLiteral(", "));
    // Records in folders that could not be read look removed: the user must know before applying.
    if (scan.unreadableFolders > 0)
        text += FromUtf8("\nAdresáře, které nelze číst (jejich záznamy vypadají jako odstraněné): ") +
                QString::number(scan.unreadableFolders);
    return text;
}

std::vector<CatalogReportWindow::Row> UpdateRows(const CatalogUpdateReport& report)
{
    std::vector<CatalogReportWindow::Row> rows;
    for (const CatalogUpdateRow& row : report.rows) {
        if (!ShownInReport(row))
            continue;
        // The same detail text fills the last column and the row's tip, so a long note can still
        // be read in full when the column is narrow.
        const QString detail = FromUtf8(CatalogUpdateDetail(row, true));
        rows.push_back(
            {{FromUtf8(CatalogUpdateClassText(row.kind)), FromCp1250(row.oldPath), QStringLiteral("=>"),
              FromCp1250(row.newPath), detail},
             row.kind == CatalogUpdateClass::Removed || row.kind == CatalogUpdateClass::ContentChanged,
             detail});
    }
    return rows;
}

// The "\r" inside the message texts is passed through as it stands to ShowMessage.
const char* const kUpdateChangedMessage =
    "Katalog byl mezitím změněn jiným programem a byl znovu načten.\rAktualizaci disku prosím spusťte "
    "znovu.";
const char* const kUpdateFailedMessage =
    "Chyba při zápisu ! Soubor s katalogem je\rpravděpodobně chráněn proti zápisu...";

void Apply(CatalogPage& page, IPlatform& platform, IBusyIndicator& busy, const CatalogUpdateReport& report)
{
    CatalogDeleteJournal journal;
    journal.options.enabled = page.WritesJournal();
    journal.header.source = "window";
    journal.header.action = "Katalog: Aktualizovat";
    CatalogDeleteResult result;
    {
        // The braces end the busy state before any message box or reload. ProcessMessages lets the
        // busy caption paint before the blocking write starts.
        BusyScope scope(busy, FromUtf8("Aktualizuji katalog..."));
        busy.ProcessMessages();
        result = ApplyCatalogUpdate(report, journal);
    }
    busy.ProcessMessages();
    switch (result.status) {
    case CatalogDeleteStatus::Deleted:
        // After a successful write the page is reloaded from the same path, so the list shows the
        // rewritten records.
        page.NactiKatalog(page.CatalogPath());
        return;
    case CatalogDeleteStatus::Failed:
        platform.ShowMessage(&page, FromUtf8(kUpdateFailedMessage));
        return;
    case CatalogDeleteStatus::JournalFailed:
        // The journal failure message names the journal file and gives the system's error text.
        platform.ShowMessage(&page, FromUtf8(kDeleteJournalFailedMessage) + FromPath(result.journalPath) +
                                        QStringLiteral(": ") +
                                        QString::fromLocal8Bit(result.error.message()));
        return;
    case CatalogDeleteStatus::Changed:
    case CatalogDeleteStatus::NotCatalog:
    case CatalogDeleteStatus::UnknownRecord:
        break;
    }
    // The file is not the one the report was made from: the report no longer says what would change.
    page.NactiKatalog(page.CatalogPath());
    platform.ShowMessage(&page, FromUtf8(kUpdateChangedMessage));
}

// ---- Check ----

QString CrcText(const std::optional<uint32_t>& crc)
{
    if (!crc)
        return QStringLiteral("?");
    return FromUtf8(CrcHexText(CatalogCrcText(*crc)).value_or(std::string()));
}

std::vector<CatalogReportWindow::Row> VerifyRows(const CatalogVerifyResult& result)
{
    std::vector<CatalogReportWindow::Row> rows;
    for (const CatalogVerifyRow& row : result.rows) {
        QString detail;
        // The two checksums are shown side by side, and a value that is not known is shown as "?".
        if (row.problem == CatalogVerifyProblem::ChecksumDiffers)
            detail = FromUtf8("v katalogu ") + CrcText(row.recordedCrc) + FromUtf8(", nyní ") +
                     CrcText(row.foundCrc);
        else if (row.problem == CatalogVerifyProblem::Unreadable && row.error)
            detail = QString::fromLocal8Bit(row.error.message());
        // Each row is flagged except NoChecksum, which is listed only for information.
        rows.push_back({{FromUtf8(CatalogVerifyProblemText(row.problem)), FromCp1250(row.recordPath),
                         QString::fromStdString(row.file), detail},
                        row.problem != CatalogVerifyProblem::NoChecksum,
                        detail});
    }
    return rows;
}

QString VerifySummary(const CatalogVerifyResult& result)
{
    // The counts are indexed by the problem's enum value. The summary then lists Missing,
    // Unreadable, ChecksumDiffers and NoChecksum in that fixed order, for example ", …: 2".
    std::size_t counts[4] = {};
    for (const CatalogVerifyRow& row : result.rows)
        ++counts[static_cast<int>(row.problem)];
    QString text = FromUtf8("Záznamů disku v katalogu: ") + QString::number(result.records) +
                   FromUtf8(", v pořádku: ") + QString::number(result.good);
    for (const auto problem : {CatalogVerifyProblem::Missing, CatalogVerifyProblem::Unreadable,
                               CatalogVerifyProblem::ChecksumDiffers, CatalogVerifyProblem::NoChecksum})
        text += QStringLiteral(", ") + FromUtf8(CatalogVerifyProblemText(problem)) + QStringLiteral(": ") +
                QString::number(counts[static_cast<int>(problem)]);
    return text;
}

} // namespace

void UpdateSelectedDisk(CatalogPage& page, IPlatform& platform, IBusyIndicator& busy,
                        CatalogReportWindow& report, DiskFolderMemory& folder)
{
    // A catalog that cannot be rewritten is reported before the disk is chosen and read, not after.
    const std::filesystem::path catalog = page.Table().CatalogPath;
    // Prepare returns a true value when the catalog cannot be rewritten. In that case the action
    // stops before any dialog or disk read.
    if (CatalogDeleter(catalog).Prepare()) {
        platform.ShowMessage(&page, FromUtf8("Do katalogu nelze zapisovat:\n") + FromPath(catalog));
        return;
    }
    const std::optional<DiskChoice> disk = ChooseDisk(
        page, platform, folder, "Vyberte v seznamu záznam z disku, jehož záznamy chcete aktualizovat.");
    if (!disk)
        return;
    CatalogUpdateOptions options;
    options.label = disk->label;
    options.folder = ToPath(disk->folder).string();
    CatalogUpdateScan scan;
    page.ReadDisk(FromUtf8("Porovnávám disk s katalogem..."),
                  [&](const auto& progress, std::stop_token stop) {
                      options.progress = progress;
                      options.stop = stop;
                      scan = ScanForCatalogUpdate(catalog, options);
                  });
    // A read the user stopped with "Sto&p" ends silently, and the catalog is left untouched.
    if (scan.status == CatalogUpdateStatus::Stopped)
        return;
    if (scan.status != CatalogUpdateStatus::Ready) {
        platform.ShowMessage(&page, FromUtf8(CatalogUpdateScanMessage(scan, true)));
        return;
    }
    // An update with nothing to change needs no report; the user only gets a message that the disk
    // matches.
    if (!scan.report.HasChanges()) {
        platform.ShowMessage(&page, FromUtf8("Záznamy disku ") + Quoted(disk->label) +
                                        FromUtf8(" odpovídají disku, v katalogu není co měnit."));
        return;
    }
    // A folder that is not the disk would take most of its records away: asked before the report.
    if (scan.report.MostRemoved() &&
        !platform.Potvrzeni(&page, FromUtf8(CatalogUpdateMostRemovedText(scan.report, true))))
        return;
    // The report is a Question, so its true answer from ShowReport is the user's consent to write.
    report.Fill(CatalogReportWindow::Kind::Question, FromUtf8("Aktualizace disku ") + Quoted(disk->label),
                UpdateSummary(scan),
                {FromUtf8("Změna"), FromUtf8("Záznam v katalogu"), QStringLiteral("=>"),
                 FromUtf8("Nyní na disku"), FromUtf8("Poznámka")},
                UpdateRows(scan.report));
    if (!report.ShowReport())
        return;
    Apply(page, platform, busy, scan.report);
}

void VerifySelectedDisk(CatalogPage& page, IPlatform& platform, CatalogReportWindow& report,
                        DiskFolderMemory& folder)
{
    const std::optional<DiskChoice> disk =
        ChooseDisk(page, platform, folder, "Vyberte v seznamu záznam z disku, který chcete ověřit.");
    if (!disk)
        return;
    CatalogVerifyOptions options;
    options.label = disk->label;
    options.folder = ToPath(disk->folder).string();
    const std::filesystem::path catalog = page.Table().CatalogPath;
    CatalogVerifyResult result;
    // This works like the update's read, but it needs no writable catalog and writes nothing.
    page.ReadDisk(FromUtf8("Ověřuji disk..."), [&](const auto& progress, std::stop_token stop) {
        options.progress = progress;
        options.stop = stop;
        result = VerifyCatalogDisk(catalog, options);
    });
    if (result.status == CatalogVerifyStatus::Stopped)
        return;
    if (result.status != CatalogVerifyStatus::Verified) {
        platform.ShowMessage(&page, FromUtf8(CatalogVerifyMessage(result, true)));
        return;
    }
    // Result rows are the disk's records that did not check as good. When there are none, a
    // message with the good count replaces the report.
    if (result.rows.empty()) {
        platform.ShowMessage(&page, FromUtf8("Všechny soubory disku ") + Quoted(disk->label) +
                                        FromUtf8(" (") + QString::number(result.good) +
                                        FromUtf8(") odpovídají katalogu."));
        return;
    }
    report.Fill(
        CatalogReportWindow::Kind::Notice, FromUtf8("Ověření disku ") + Quoted(disk->label),
        VerifySummary(result),
        {FromUtf8("Stav"), FromUtf8("Záznam v katalogu"), FromUtf8("Soubor na disku"), FromUtf8("Poznámka")},
        VerifyRows(result));
    // A Notice has no button that applies anything, so the answer is ignored.
    report.ShowReport();
}

} // namespace korvan::ui
