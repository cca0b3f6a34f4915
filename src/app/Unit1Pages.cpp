// The one place where the main window's pages are built and put into their tabs.
#include "app/Unit1.h"

#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/pridani.h"
#include "compare/ui/ComparePage.h"
#include "compare/ui/SearchPage.h"
#include "shell/ui/Platform.h"
#include "tagedit/Charset.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/CharsetActions.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/FillFrame.h"
#include "tagedit/ui/RenameFillPage.h"
#include "tagedit/ui/ReplacePage.h"
#include "tagedit/ui/TagViewPage.h"
#include "tagedit/ui/V2Actions.h"
#include "tagedit/ui/nahled1.h"
#include "tagedit/ui/playlist.h"

#include <QDir>

namespace korvan::ui {

void TForm1::CreatePages()
{
    // The preview window serves tabs 2 and 3; created once, like every window of the program.
    form2_ = new TForm2(platform_, this);

    page0_ = new TagViewPage(platform_, *this, mainAudioInfo_, CurrentSettings());
    SetPageWidget(0, page0_);
    page1_ = new BatchEditPage(platform_, *this, mainAudioInfo_, CurrentSettings());
    SetPageWidget(1, page1_);
    connect(this, &TForm1::FileListsRefreshed, page1_, &BatchEditPage::FileListsRefreshed);
    connect(this, &TForm1::DirectoryChanged, page1_, &BatchEditPage::UpdateBatchEditButtons);
    // "&Playlist" opens the playlist window, which lives as long as the main window and keeps its
    // choices and typed name from one opening to the next.
    auto* form11 = new TForm11(platform_, this);
    page1_->SetPreview(form2_);
    page1_->SetPlaylistOpener([this, form11] { platform_.ExecDialog(form11); });
    // "Dal&ší akce": the ID3v1 tag filled from ID3v2 and an ID3v2 tag made from ID3v1.
    new V2Actions(platform_, *this, mainAudioInfo_, CurrentSettings(), *form2_, *page1_);
    // "Opravit kódování..." and "Očíslovat stopy" in the menu "Dal&ší akce", through the preview.
    auto* charsetActions =
        new CharsetActions(platform_, *this, mainAudioInfo_, CurrentSettings(), *page1_, *form2_);
    connect(charsetActions, &CharsetActions::TagsWritten, this,
            [this] { page0_->ReloadDirectory(QDir::currentPath()); });
    // Tab 2 "Nahradit / Odstranit": after a run the names may differ, so every file list is read again.
    page2_ = new ReplacePage(platform_, *this, mainAudioInfo_, CurrentSettings(), *form2_);
    SetPageWidget(2, page2_);
    connect(this, &TForm1::FileListsRefreshed, page2_, &ReplacePage::UpdateReplaceButtons);
    connect(page2_, &ReplacePage::FilesRenamed, this, [this] {
        page0_->ShowDirectory(QDir::currentPath(), true);
        RefreshFileLists();
    });
    // Tab 3 "ID3 <=> Soubor": renaming from tags on the left, filling tags from names on the right.
    page3_ = new RenameFillPage(platform_, *this, mainAudioInfo_, CurrentSettings(), *form2_);
    SetPageWidget(3, page3_);
    connect(this, &TForm1::FileListsRefreshed, page3_, &RenameFillPage::FileListsRefreshed);
    connect(page3_, &RenameFillPage::FilesRenamed, this, [this] {
        page0_->ShowDirectory(QDir::currentPath(), true);
        RefreshFileLists();
    });
    // The fill frame works on the checked files of page 3's list.
    auto* fill =
        new FillFrame(platform_, *this, mainAudioInfo_, CurrentSettings(), page3_->CheckList(), *form2_);
    page3_->SetRightFrame(fill);
    connect(this, &TForm1::FileListsRefreshed, fill, &FillFrame::UpdateFillButtons);
    // Tab 4 "Porovnávání": the two-file comparison and the duplicate finder.
    SetPageWidget(4, new ComparePage(platform_, *this));
    auto* page5 = new SearchPage(platform_, *this);
    page5->UseSettings(CurrentSettings());
    page5->SetSuspiciousCharsetTest(&SuspiciousCharset);
    SetPageWidget(5, page5);
    // "&Informace" is offered when the current directory holds an MP3 file (ListView2 not empty).
    connect(this, &TForm1::FileListsRefreshed, page5,
            [this, page5] { page5->SetDirectoryHasMp3(page2_->CheckList().Count() > 0); });
    auto* page6 = page6_ = new CatalogPage(platform_, *this);
    page6->UseSettings(CurrentSettings());
    if (auto* addWindow = page6->findChild<TForm6*>())
        addWindow->UseSettings(CurrentSettings());
    SetPageWidget(6, page6);
    SetCatalogLoader([page6](const QString& path) { return page6->OpenAtStartup(path); });
    SetCatalogOpener([page6](const QString& path) { return page6->OpenCatalogFile(path); });
    connect(page6, &CatalogPage::CatalogPathChanged, this,
            [this](const QString& path) { SetCatalogPath(path); });
}

} // namespace korvan::ui
