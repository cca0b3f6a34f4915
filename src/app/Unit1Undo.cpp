// Taking journaled changes back from the window: "&Vrátit poslední změnu" and "&Deník změn...".
// The undo shows its rows in the preview window and runs only on its "&Proveď"; afterwards the
// pages that show files or the catalog read them again.
#include "app/Unit1.h"

#include "catalog/ui/CatalogPage.h"
#include "history/Undo.h"
#include "shell/Journal.h"
#include "shell/Utf8.h"
#include "shell/ui/JournalWindow.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/StatusIndicators.h"
#include "tagedit/PreviewRow.h"
#include "tagedit/ui/TagViewPage.h"
#include "tagedit/ui/nahled1.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace korvan::ui {

namespace {
// Skipped files named in the result message; the rest only counted.
constexpr std::size_t kListedSkips = 15;

// A path in the current folder by its name, any other in full, always as valid UTF-8.
std::string DisplayPath(const std::filesystem::path& path)
{
    const std::filesystem::path current = ToPath(QDir::currentPath());
    return ToValidUtf8((path.parent_path() == current ? path.filename() : path).string());
}

std::string CatalogNote(const JournalCatalogChange& change, bool appendedAtEnd)
{
    // A delete's lines go back; an undo of a delete had put lines back, which go out again.
    std::string note = change.removed.empty()
                           ? " (znovu smazané řádky: " + std::to_string(change.inserted.size())
                           : " (vrácené řádky: " + std::to_string(change.removed.size());
    if (appendedAtEnd)
        note += ", na konec katalogu: od smazání do něj přibyly záznamy";
    return note + ")";
}

// "now => after undo" for every file the undo would touch or must leave alone; files that are
// already as they were before the batch are not shown.
std::vector<PreviewRow> UndoPreviewRows(const UndoPlan& plan)
{
    std::vector<PreviewRow> rows;
    for (const UndoRow& row : plan.rows) {
        if (row.verdict == UndoVerdict::Unchanged)
            continue;
        std::string after = DisplayPath(row.afterUndo);
        if (row.catalog && row.fileIndex < plan.batch.catalogChanges.size()) {
            after += CatalogNote(plan.batch.catalogChanges[row.fileIndex], row.appendedAtEnd);
        } else if (row.fileIndex < plan.batch.files.size()) {
            const JournalChange change = plan.batch.files[row.fileIndex].change;
            if (change == JournalChange::Whole)
                after += " (původní obsah)";
            else if (change != JournalChange::Name)
                after += " (původní tag)";
        }
        PreviewRow shown = MakeTextRow(DisplayPath(row.now), "=>", std::move(after));
        if (row.verdict != UndoVerdict::Restore)
            shown.reason = UndoVerdictText(row.verdict).toStdString();
        rows.push_back(std::move(shown));
    }
    return rows;
}

QString SkippedLine(const UndoRowResult& result)
{
    // Still judged restorable, it failed in a step of its own (a full disk).
    QString line = FromUtf8(DisplayPath(result.row.now)) + QStringLiteral(": ") +
                   (result.verdict == UndoVerdict::Restore ? QString::fromUtf8("nepodařilo se vrátit")
                                                           : UndoVerdictText(result.verdict));
    if (result.error)
        line += QStringLiteral(" (") + QString::fromLocal8Bit(result.error.message()) + QLatin1Char(')');
    return line;
}

QString UndoResultText(const UndoReport& report)
{
    if (report.skipped == 0)
        return QString::fromUtf8("Změna byla vrácena (vráceno: %1).").arg(report.restored);
    QString text = QString::fromUtf8("Vráceno: %1, vynecháno: %2. Vynechané soubory zůstaly, jak byly, a "
                                     "jejich změnu lze vrátit později:\r")
                       .arg(report.restored)
                       .arg(report.skipped);
    std::size_t listed = 0;
    for (const UndoRowResult& result : report.rows) {
        if (result.restored || result.verdict == UndoVerdict::Unchanged)
            continue;
        if (listed++ == kListedSkips) {
            text += QStringLiteral("\r...");
            break;
        }
        text += QLatin1Char('\r') + SkippedLine(result);
    }
    return text;
}
} // namespace

// The last change is the newest batch that still has something to take back. Undo batches are
// passed over, so pressing the key again goes further back instead of redoing (an undo is taken
// back from the journal window), and so are batches already back as they were and files that are
// no batch at all (the journal window lists them as damaged): none of them may hide the changes
// before them.
void TForm1::UndoLastChange()
{
    if (LED1->IsBusy())
        return; // a run is writing: its own files must not change under it
    for (const BatchSummary& summary : ListBatches(DefaultJournalFolder())) {
        if (!MayUndoAsLast(summary))
            continue;
        JournalBatchRecord batch;
        if (ReadJournalBatch(summary.file, batch))
            continue;
        UndoPlan plan = PlanUndo(batch);
        if (!HasWork(plan))
            continue;
        WarnIfDamaged(batch);
        RunUndo(plan, QString::fromUtf8("Vrátit poslední změnu"));
        return;
    }
    platform_.ShowMessage(this, QString::fromUtf8("V deníku změn není žádná změna, kterou by šlo vrátit."));
}

void TForm1::OpenJournal()
{
    if (LED1->IsBusy())
        return;
    journalWindow_->Reload(DefaultJournalFolder());
    platform_.ExecDialog(journalWindow_);
}

void TForm1::UndoBatch(const std::filesystem::path& file, const QString& action)
{
    JournalBatchRecord batch;
    if (const std::error_code error = ReadJournalBatch(file, batch)) {
        platform_.ShowWarning(this, QString::fromUtf8("Záznam změny nelze přečíst:\r%1\r%2")
                                        .arg(FromPath(file), QString::fromLocal8Bit(error.message())));
        return;
    }
    WarnIfDamaged(batch);
    RunUndo(PlanUndo(batch), action);
}

void TForm1::WarnIfDamaged(const JournalBatchRecord& batch)
{
    if (!batch.problem.empty())
        platform_.ShowWarning(this,
                              QString::fromUtf8("Záznam změny je poškozen:\r%1\r%2\rVrátit lze jen to, co je "
                                                "v něm zapsáno před poškozeným místem.")
                                  .arg(FromPath(batch.file), FromUtf8(batch.problem)));
}

void TForm1::RunUndo(const UndoPlan& plan, const QString& action)
{
    const std::vector<PreviewRow> rows = UndoPreviewRows(plan);
    if (rows.empty()) {
        platform_.ShowMessage(this, QString::fromUtf8("Tato změna už je vrácena, není co vracet."));
        return;
    }
    form2_->FillPreview(PreviewSort::None, rows, {},
                        {QString::fromUtf8("Nyní"), QString::fromUtf8("Po vrácení změny")});
    if (!form2_->ShowPreview())
        return;

    UndoOptions options;
    options.source = "window";
    options.action = action.toStdString();
    options.changeAttributes = CurrentSettings().changeAttributesAutomatically;
    BeginBusy(QString::fromUtf8("Vracím změnu..."));
    const UndoReport report = CarryOutUndo(plan, options);
    EndBusy();
    if (report.journalError) {
        platform_.ShowWarning(this,
                              QString::fromUtf8("Změnu nelze vrátit: do deníku změn nelze zapisovat (%1).\r"
                                                "Žádný soubor nebyl změněn.")
                                  .arg(QString::fromLocal8Bit(report.journalError.message())));
        return;
    }
    const bool catalogChanged =
        std::any_of(plan.rows.begin(), plan.rows.end(), [](const UndoRow& row) { return row.catalog; });
    ReloadAfterUndo(catalogChanged);
    if (report.skipped == 0)
        platform_.ShowMessage(this, UndoResultText(report));
    else
        platform_.ShowWarning(this, UndoResultText(report));
}

void TForm1::ReloadAfterUndo(bool catalogChanged)
{
    page0_->ReloadDirectory(QDir::currentPath());
    RefreshFileLists();
    const QString catalog = page6_->CatalogPath();
    if (!catalog.isEmpty() && (catalogChanged || page6_->Table().Count() > 0))
        page6_->NactiKatalog(catalog);
}

} // namespace korvan::ui
