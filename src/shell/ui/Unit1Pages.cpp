// The one place where the main window's pages are built and put into their tabs.
#include "shell/ui/Unit1.h"

#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/export.h"
#include "catalog/ui/informace.h"
#include "catalog/ui/najit.h"
#include "catalog/ui/pridani.h"
#include "compare/ui/ComparePage.h"
#include "shell/ui/TForm5.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/TagViewPage.h"
#include "tagedit/ui/nahled1.h"

#include <QHBoxLayout>

namespace korvan::ui {

namespace {
// A tab whose own controls come later: it shows its file check list alone.
QWidget* ListPlaceholder(TFileCheckList* list)
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(list);
    layout->addStretch();
    return page;
}
} // namespace

void TForm1::CreatePages()
{
    checkLists_[0] = new TFileCheckList(1, 4, 5, 6);
    checkLists_[1] = new TFileCheckList(2, 8, 9, 10);
    checkLists_[2] = new TFileCheckList(3, 12, 13, 14);

    // The preview window serves tabs 2 and 3; created once, like every window of the program.
    form2_ = new TForm2(platform_, this);

    page0_ = new TTagViewPage(platform_, *this, mainAudioInfo_, *form5_);
    SetPageWidget(0, page0_);
    page1_ = new TBatchEditPage(platform_, *this, mainAudioInfo_, *form5_, *checkLists_[0]);
    SetPageWidget(1, page1_);
    connect(this, &TForm1::FileListsRefreshed, page1_, &TBatchEditPage::FileListsRefreshed);
    connect(this, &TForm1::DirectoryChanged, page1_, &TBatchEditPage::UpdateBatchEditButtons);
    // The playlist window is opened by "&Playlist": page1_->SetPlaylistOpener(...).
    // Tab 2 "Nahradit / Odstranit": a page taking CheckList(2) replaces this placeholder.
    SetPageWidget(2, ListPlaceholder(checkLists_[1]));
    // Tab 3 "ID3 <=> Soubor": a page taking CheckList(3) replaces this placeholder.
    SetPageWidget(3, ListPlaceholder(checkLists_[2]));
    // Tab 4 "Porovnávání": the two-file comparison now, the duplicate finder's group later.
    SetPageWidget(4, new TComparePage(platform_, *this));
    // Tab 5 "Hledání" keeps its empty sheet until its page is built here.
    auto* page6 = new TCatalogPage(platform_, *this);
    SetPageWidget(6, page6);
    SetCatalogLoader([page6](const QString& path) { return page6->OpenAtStartup(path); });
    connect(page6, &TCatalogPage::CatalogPathChanged, this, [this](const QString& path) { SetCatalogPath(path); });
    // The add window ("&Přidat") lives as long as the main window, like every window of the program.
    AttachAddWindow(*page6, *new TForm6(platform_, page6->Table(), this));
    // Find ("&Najít"), information ("&Informace") and export ("&Export"), likewise kept.
    AttachFindWindow(*page6, *new TForm7(platform_, *page6, this));
    AttachStatisticsWindow(*page6, *new TForm8(platform_, *page6, this));
    AttachExportWindow(*page6, *new TForm10(platform_, *page6, this));
}

} // namespace korvan::ui
