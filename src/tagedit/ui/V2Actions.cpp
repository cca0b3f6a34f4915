/*
 * Adds the two ID3v2 batch actions to the batch page's actions menu and runs each one as plan,
 * preview, write, report. Both take the files from the page's check list and build a plan under a
 * busy scope. They fill the shared preview window and stop when the user cancels it. Only after
 * the preview is accepted is the plan carried out under a second busy scope, with the report shown
 * last. FillFromId3v2 reads and writes through the working audio info; CreateId3v2 plans from the
 * files alone and may plan a second time with overwrite set.
 */
#include "tagedit/ui/V2Actions.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/FromV2.h"
#include "tagedit/ToV2.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/nahled1.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace korvan::ui {

namespace {
// The caption and tooltip are UTF-8 Czech text and the object name is ASCII, so the entry can be
// found by name; the caller connects the returned action.
QAction* AddAction(QMenu* menu, const char* caption, const char* name, const char* hint)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QString::fromUtf8(hint));
    return action;
}
} // namespace

// The object is parented to the page, so Qt deletes it with the page; every reference it stores
// must live at least as long as the page.
V2Actions::V2Actions(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                     const Settings& settings, TForm2& preview, BatchEditPage& page)
    : QObject(&page), platform_(platform), busy_(busy), info_(workingInfo), settings_(settings),
      preview_(preview), page_(page)
{
    setObjectName(QStringLiteral("V2Actions"));
    QMenu* menu = page.ActionsMenu();
    connect(AddAction(menu, "Doplnit ID3v1 z ID3v2", "FromV2Action",
                      "Vyplní ID3v1 tag hodnotami z ID3v2 tagu, které zobrazují přehrávače"),
            &QAction::triggered, this, &V2Actions::FillFromId3v2);
    connect(AddAction(menu, "Vytvořit ID3v2 z ID3v1", "ToV2Action",
                      "Zapíše hodnoty ID3v1 tagu do ID3v2 tagu, aby česká písmena\n"
                      "správně ukázaly i jiné programy"),
            &QAction::triggered, this, &V2Actions::CreateId3v2);
    page.UpdateBatchEditButtons();
}

void V2Actions::FillFromId3v2()
{
    // The file list is read once, before any dialog, so the planned set and the written set are
    // the same files.
    const std::vector<BatchFile> files = ListedFiles(page_.CheckList());
    BatchRunOptions run = WindowRunOptions(settings_, busy_, "Hromadná úprava: Doplnit ID3v1 z ID3v2");
    // The ID3v2 tag is the source here: writing the cut and converted values back would spoil it.
    run.alsoV2 = false;
    FromV2Plan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        plan = PlanFromV2(files, AllFromV2Fields(), info_, run);
        // Passing the run's processEvents lets the window handle pending messages between rows of
        // a long list.
        preview_.FillPreview(PreviewSort::None, FromV2PreviewRows(plan), run.progress.processEvents);
        busy_.SetProgress(100);
    }
    // A cancelled preview writes nothing and shows no report.
    if (!preview_.ShowPreview())
        return;
    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const BatchReport report = CarryOutFromV2(plan, info_, run);
    busy_.SetProgress(100);
    // The writing scope is ended explicitly so the indicator is gone before the report appears.
    writing.End();
    ReportBatchEnd(&page_, platform_, busy_, report);
}

void V2Actions::CreateId3v2()
{
    const std::vector<BatchFile> files = ListedFiles(page_.CheckList());
    const BatchRunOptions run = WindowRunOptions(settings_, busy_, "Hromadná úprava: Vytvořit ID3v2 z ID3v1");
    ToV2Plan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        // The first pass uses default options: a file that already has ID3v2 is planned as HasV2
        // and is not overwritten.
        plan = PlanToV2(files, {});
    }
    // A file that has an ID3v2 tag keeps it unless the user wants its values replaced.
    const bool anyWithV2 = std::any_of(plan.entries.begin(), plan.entries.end(), [](const ToV2Entry& entry) {
        return entry.action == ToV2Action::HasV2;
    });
    // The question is asked only when at least one file has ID3v2; answering no keeps the first
    // plan unchanged.
    if (anyWithV2 &&
        platform_.Potvrzeni(&page_, QString::fromUtf8("Některé soubory už ID3v2 tag mají.\r"
                                                      "Přepsat v nich hodnoty podle ID3v1 tagu ?"))) {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        // The files are planned again with overwrite set, and this plan replaces the first one
        // whole.
        plan = PlanToV2(files, {.overwrite = true});
    }
    // Unlike FillFromId3v2, the preview is filled outside any busy scope, after the optional
    // question.
    preview_.FillPreview(PreviewSort::None, ToV2PreviewRows(plan), run.progress.processEvents);
    busy_.SetProgress(100);
    if (!preview_.ShowPreview())
        return;
    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const BatchReport report = CarryOutToV2(plan, run);
    busy_.SetProgress(100);
    writing.End();
    ReportBatchEnd(&page_, platform_, busy_, report);
}

} // namespace korvan::ui
