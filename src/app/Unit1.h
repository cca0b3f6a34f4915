#pragma once
// The main window: the current-directory strip, the seven tabs, the menu and the status bar with
// its busy LED and percent bar. It owns the current directory (the process's working directory),
// MainAudioInfo and the settings window, and it is the busy indicator every page reports to.
//
// Pages are built in one place, TForm1::CreatePages() (Unit1Pages.cpp). A page is a QWidget taking
// the IPlatform& and IBusyIndicator& (the TForm1 itself) it needs; SetPageWidget puts it into its
// tab in place of the placeholder. Pages 1 to 3 own their file check lists; the window fills them
// on a directory change (RefreshFileLists).
//
// Undo (Unit1Undo.cpp) lives here because only this window knows both the journal window and the
// preview, and every page that must read its files or catalog again after a change is taken back.

#include "formats/AudioInfo.h"
#include "history/Undo.h"
#include "shell/Settings.h"
#include "shell/ui/BusyIndicator.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>

class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolButton;

namespace korvan::ui {

class IPlatform;
class BatchEditPage;
class CatalogPage;
class FileCheckList;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class HintSwitch;
class JournalWindow;
class Led;
class PercentBar;
class RenameFillPage;
class ReplacePage;
class TagViewPage;

class TForm1 : public QMainWindow, public IBusyIndicator {
    Q_OBJECT
public:
    explicit TForm1(IPlatform& platform, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- What the pages use ----
    IPlatform& Platform() { return platform_; }
    IBusyIndicator& Busy() { return *this; }
    TAudioInfo& MainAudioInfo() { return mainAudioInfo_; }
    // The live settings: the ticks of the settings window.
    const Settings& CurrentSettings() const;
    // The check list of tab 1, 2 or 3 (ListView1..3 with their buttons), owned by that tab's page.
    FileCheckList& CheckList(int tab);
    BatchEditPage& Page1() { return *page1_; }
    // The preview window "Náhled..." of the rename, fill and replace runs; one for the whole run.
    TForm2& PreviewWindow() { return *form2_; }
    // Puts a page into tab index (0..6) in place of what it held; the window takes ownership.
    void SetPageWidget(int index, QWidget* page);
    QWidget* PageWidget(int index) const;

    // ---- Catalog start-up hook ----
    // Called at start-up with the catalog to load (the first argument, else the stored "Katalog"
    // value); returns whether a catalog is open afterwards. Unset: nothing is loaded.
    using CatalogLoader = std::function<bool(const QString& path)>;
    void SetCatalogLoader(CatalogLoader loader) { catalogLoader_ = std::move(loader); }
    // The catalog path stored as "Katalog" when settings are written.
    QString CatalogPath() const { return catalogPath_; }
    void SetCatalogPath(const QString& path) { catalogPath_ = path; }
    // The program's first command-line argument; set before the window is shown.
    void SetFirstArgument(const QString& argument) { firstArgument_ = argument; }
    // Opens a catalog chosen by other means than the page's dialog: a later start of the program
    // hands its argument over. Unset: such catalogs are refused.
    void SetCatalogOpener(CatalogLoader opener) { catalogOpener_ = std::move(opener); }
    // A catalog handed over by a later start: opened a moment later, as the page's open button
    // opens a file (the "Katalog" tab comes forward when records were loaded). False, and nothing
    // happens, while a run is busy or a modal window is open: a catalog must not change under them.
    bool OpenHandedOverCatalog(const QString& path);

    // ---- Undo ----
    // Shows the plan's rows in the preview window and, only on its "&Proveď", carries it out,
    // says how it went and reads the pages again. action names the undo in its journal entry.
    void RunUndo(const UndoPlan& plan, const QString& action);

    // ---- IBusyIndicator ----
    void BeginBusy(const QString& activity) override;
    void SetProgress(int position) override;
    void SetActivity(const QString& activity) override;
    void EndBusy() override;
    void ProcessMessages() override;

    // ---- Start-up, handlers ----
    // The start-up sequence; runs once, at the first showing of the window.
    void FormActivate();
    void RefreshFileLists();
    int HelpContext() const { return helpContext_; }
    QString StatusPanelText(int panel) const;

signals:
    // After RefreshFileLists filled the three check lists: the tabs apply their enabling rules.
    void FileListsRefreshed();
    // At the end of a directory change that changed the directory (after FileListsRefreshed).
    void DirectoryChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SpeedButton1Click();
    void TabbedNotebook1Change(int index);
    void Konec1Click();
    void Nastaven1Click();
    void Oprogramu1Click();
    void Historie1Click();
    void Index1Click();
    void UndoLastChange();
    void OpenJournal();

private:
    void BuildMenu();
    QWidget* BuildDirectoryStrip();
    QWidget* BuildNotebook();
    void BuildStatusBar();
    void BuildShortcuts();
    void CreatePages();
    void ReadSettings();
    void ReportMissingCatalog(const QString& path);
    void ShowMp3Count(int spaces);
    void SetStatusPanel(int panel, const QString& text);
    void Form5Closed(int result);
    void FitWindow();
    bool CanOpenHandedOverCatalog() const;
    // Alt + a menu title's letter that a page's button also carries (Alt+N: "&Nápověda", "&Nic",
    // "&Najít"): the page's button wins while the focus is in that page, the menu otherwise.
    bool RouteMenuMnemonic(QWidget* receiver, const QKeySequence& key);
    // Takes back the batch written in file (through RunUndo).
    void UndoBatch(const std::filesystem::path& file, const QString& action);
    void WarnIfDamaged(const JournalBatchRecord& batch);
    void ReloadAfterUndo(bool catalogChanged);

    IPlatform& platform_;
    TAudioInfo mainAudioInfo_;
    QString catalogPath_;
    QString firstArgument_;
    CatalogLoader catalogLoader_;
    CatalogLoader catalogOpener_;
    QString lastChosenDirectory_;
    int helpContext_ = 4;
    bool activated_ = false;

    QLabel* Label1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QTabWidget* TabbedNotebook1 = nullptr;
    QMenu* Soubor1 = nullptr;
    QMenu* Napoveda1 = nullptr;
    QMenuBar* helpBar_ = nullptr;
    QLabel* StatusPanel0 = nullptr; // the MP3 count
    QLabel* StatusPanel1 = nullptr; // the activity line
    PercentBar* ALProgressBar1 = nullptr;
    Led* LED1 = nullptr;
    TagViewPage* page0_ = nullptr;
    BatchEditPage* page1_ = nullptr;
    ReplacePage* page2_ = nullptr;
    RenameFillPage* page3_ = nullptr;
    CatalogPage* page6_ = nullptr;
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    TForm5* form5_ = nullptr;
    JournalWindow* journalWindow_ = nullptr;
    QAction* undoAction_ = nullptr;
    HintSwitch* hints_ = nullptr;
};

} // namespace korvan::ui
