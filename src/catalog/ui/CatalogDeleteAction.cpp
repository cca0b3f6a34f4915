/*
 * Deletes the marked records from the catalog tab. RunDeletion prepares a deleter, checks that the
 * file on disk is still the one loaded, and asks the user. It then deletes the marked record
 * numbers with an optional journal and reduces every end to one Outcome. DeleteMarkedRecords runs
 * that under the busy indicator, then reloads the catalog or shows the failure, and finally
 * refreshes the delete button.
 */
#include "catalog/ui/CatalogDeleteAction.h"

#include "catalog/CatalogLoader.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Platform.h"

namespace korvan::ui {

namespace {

enum class Outcome { Deleted, Declined, Changed, Failed, JournalFailed };

Outcome RunDeletion(CatalogPage& page, IPlatform& platform, CatalogDeleteResult& result)
{
    const CatalogTable& table = page.Table();
    // Checked before the question, so that a catalog that cannot be rewritten is reported without
    // asking.
    CatalogDeleter deleter(table.CatalogPath);
    // Any true return from Prepare ends as Failed before the user is asked anything.
    if (deleter.Prepare())
        return Outcome::Failed;
    // Marks are record numbers of the file as loaded; in a file changed since, they name others.
    if (!table.LoadedFrom || GetCatalogFileStamp(table.CatalogPath) != table.LoadedFrom)
        return Outcome::Changed;
    if (!platform.Potvrzeni(&page, QString::fromUtf8("Opravdu odstranit označené položky z katalogu ?")))
        return Outcome::Declined;
    const std::vector<std::size_t> numbers = page.ListModel().MarkedRecordNumbers();
    // Nothing marked is handled like a No: nothing is written and no message is shown.
    if (numbers.empty())
        return Outcome::Declined;
    CatalogDeleteJournal journal;
    journal.options.enabled = page.WritesJournal();
    journal.header.source = "window";
    journal.header.action = "Katalog: Smazat";
    // LoadedFrom goes along with the numbers, and the deleter's own Changed status is handled like
    // the check above.
    result = deleter.Delete(numbers, table.LoadedFrom, journal);
    switch (result.status) {
    case CatalogDeleteStatus::Deleted:
        return Outcome::Deleted;
    case CatalogDeleteStatus::Failed:
        return Outcome::Failed;
    case CatalogDeleteStatus::JournalFailed:
        return Outcome::JournalFailed;
    case CatalogDeleteStatus::Changed:
    // Changed, NotCatalog and UnknownRecord all end as Changed, so the catalog is loaded anew and
    // the user marks again.
    case CatalogDeleteStatus::NotCatalog:
    case CatalogDeleteStatus::UnknownRecord:
        break;
    }
    return Outcome::Changed;
}

} // namespace

void DeleteMarkedRecords(CatalogPage& page, IPlatform& platform, IBusyIndicator& busy)
{
    Outcome outcome;
    CatalogDeleteResult result;
    {
        BusyScope scope(busy, QString::fromUtf8("Probíhá mazání..."));
        busy.ProcessMessages();
        outcome = RunDeletion(page, platform, result);
    }
    busy.ProcessMessages();
    switch (outcome) {
    case Outcome::Deleted:
        page.NactiKatalog(page.CatalogPath());
        break;
    case Outcome::Changed:
        page.NactiKatalog(page.CatalogPath());
        platform.ShowMessage(&page, QString::fromUtf8(kCatalogChangedMessage));
        break;
    case Outcome::Failed:
        platform.ShowMessage(&page, QString::fromUtf8(kDeleteFailedMessage));
        break;
    case Outcome::JournalFailed:
        platform.ShowMessage(&page, QString::fromUtf8(kDeleteJournalFailedMessage) +
                                        QString::fromStdString(result.journalPath.string()) +
                                        QStringLiteral(": ") +
                                        QString::fromLocal8Bit(result.error.message()));
        break;
    case Outcome::Declined:
        break;
    }
    page.UpdateDeleteButton();
}

} // namespace korvan::ui
