// Start-up, catalogs handed over by later starts, settings and the menu of the main window.
#include "app/Unit1.h"

#include "shell/ui/Help.h"
#include "shell/ui/HintSwitch.h"
#include "shell/ui/Platform.h"
#include "shell/ui/Settings.h"
#include "shell/ui/StatusIndicators.h"
#include "shell/ui/TForm3.h"
#include "shell/ui/TForm4.h"
#include "shell/ui/TForm5.h"
#include "tagedit/ui/TagViewPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

namespace korvan::ui {

namespace {
constexpr int kCatalogTab = 6;
constexpr int kIndexHelpContext = 1;
constexpr int kStartupSpaces = 9;
} // namespace

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormActivate();
}

void TForm1::FormActivate()
{
    if (activated_)
        return;
    activated_ = true;
    page0_->ClearMpegInfo();
    SetStatusPanel(0, QString());
    SetStatusPanel(1, QString());
    form3_->SetBuildLabel(QStringLiteral("build " KORVAN_VERSION));
    ReadSettings();
    if (!firstArgument_.isEmpty()) {
        catalogPath_ = firstArgument_;
        ReportMissingCatalog(firstArgument_);
    }
    bool catalogOpen = false;
    if (!catalogPath_.isEmpty() && catalogLoader_)
        catalogOpen = catalogLoader_(catalogPath_);
    if (catalogOpen && !firstArgument_.isEmpty())
        TabbedNotebook1->setCurrentIndex(kCatalogTab);
    Label1->setText(QDir::currentPath());
    mainAudioInfo_.Reset();
    page0_->ClearMpegInfo();
    ShowMp3Count(kStartupSpaces);
    SetStatusPanel(1, QString());
    RefreshFileLists();
    page0_->ShowDirectory(QDir::currentPath(), true);
    helpContext_ = 4 + TabbedNotebook1->currentIndex();
}

bool TForm1::CanOpenHandedOverCatalog() const
{
    return activated_ && catalogOpener_ && !LED1->IsBusy() && QApplication::activeModalWidget() == nullptr;
}

bool TForm1::OpenHandedOverCatalog(const QString& path)
{
    if (!CanOpenHandedOverCatalog())
        return false;
    QTimer::singleShot(0, this, [this, path] {
        if (!CanOpenHandedOverCatalog())
            return;
        ReportMissingCatalog(path);
        if (catalogOpener_(path))
            TabbedNotebook1->setCurrentIndex(kCatalogTab);
    });
    return true;
}

// A remembered catalog that is gone loads as no catalog without a word; one the user named on the
// command line (or by opening a file from the desktop) gets an answer.
void TForm1::ReportMissingCatalog(const QString& path)
{
    if (!QFileInfo::exists(path))
        platform_.ShowMessage(
            this,
            QString::fromUtf8("Soubor katalogu nebyl nalezen:\r%1").arg(QDir::toNativeSeparators(path)));
}

void TForm1::ReadSettings()
{
    if (SettingsExist()) {
        const StoredSettings stored = ReadStoredSettings();
        catalogPath_ = stored.katalog;
        // A remembered directory that no longer exists is silently ignored.
        if (!stored.cesta.isEmpty() && SettingsFromString(stored.nastaveni).rememberDirectory)
            QDir::setCurrent(stored.cesta);
        form5_->ApplySettingsString(stored.nastaveni);
        form5_->ApplyJournalSetting(stored.denik);
    } else {
        WriteSettings(QDir::currentPath(), kDefaultSettingsString, catalogPath_);
    }
    hints_->SetEnabled(form5_->Current().showHints);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Written only into settings that exist: after an erase they stay erased.
    if (SettingsExist())
        WriteSettings(QDir::currentPath(), form5_->BuildSettingsString(), catalogPath_,
                      form5_->Current().writeJournal);
    QMainWindow::closeEvent(event);
}

void TForm1::Konec1Click()
{
    if (platform_.Potvrzeni(this, QString::fromUtf8("Opravdu chcete ukončit Korvan ?")))
        close();
}

void TForm1::Nastaven1Click()
{
    form5_->OpenSettings();
}

void TForm1::Form5Closed(int result)
{
    if (result != QDialog::Accepted)
        return; // the window has put its ticks back
    WriteSettings(QDir::currentPath(), form5_->BuildSettingsString(), catalogPath_,
                  form5_->Current().writeJournal);
    hints_->SetEnabled(form5_->Current().showHints);
}

void TForm1::Oprogramu1Click()
{
    form3_->open();
}

void TForm1::Historie1Click()
{
    form4_->open();
}

void TForm1::Index1Click()
{
    OpenHelpTopic(platform_, kIndexHelpContext);
}

} // namespace korvan::ui
