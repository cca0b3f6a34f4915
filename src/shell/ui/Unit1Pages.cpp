// The one place where the main window's pages are built and put into their tabs.
#include "shell/ui/Unit1.h"

#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/pridani.h"
#include "compare/ui/ComparePage.h"
#include "shell/ui/TForm5.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/RenameFillPage.h"
#include "tagedit/ui/TagViewPage.h"
#include "tagedit/ui/nahled1.h"

#include <QDir>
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
    // Tab 3 "ID3 <=> Soubor": renaming from tags on the left; the fill-from-names frame goes in with
    // page3->SetRightFrame(...).
    auto* page3 = new TRenameFillPage(platform_, *this, mainAudioInfo_, *form5_, *checkLists_[2], *form2_);
    SetPageWidget(3, page3);
    connect(this, &TForm1::FileListsRefreshed, page3, &TRenameFillPage::FileListsRefreshed);
    connect(page3, &TRenameFillPage::FilesRenamed, this, [this] {
        page0_->ShowDirectory(QDir::currentPath(), true);
        RefreshFileLists();
    });
    // Tab 4 "Porovnávání": the two-file comparison now, the duplicate finder's group later.
    SetPageWidget(4, new TComparePage(platform_, *this));
    // Tab 5 "Hledání" keeps its empty sheet until its page is built here.
    auto* page6 = new TCatalogPage(platform_, *this);
    SetPageWidget(6, page6);
    SetCatalogLoader([page6](const QString& path) { return page6->OpenAtStartup(path); });
    connect(page6, &TCatalogPage::CatalogPathChanged, this, [this](const QString& path) { SetCatalogPath(path); });
    // The add window ("&Přidat") lives as long as the main window, like every window of the program.
    AttachAddWindow(*page6, *new TForm6(platform_, page6->Table(), this));
}

} // namespace korvan::ui
