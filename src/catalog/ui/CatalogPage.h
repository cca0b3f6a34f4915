#pragma once
// Page 6 of the main window, "Katalog": the loaded catalog's records in ListView6 (check boxes,
// sorting by a clicked column), the details panel of the selected record, and the buttons that
// open, close and work on the catalog. The page owns the CatalogTable and the windows of the other
// catalog operations (add, find, information, compare, export, a disk's update and check) and the
// deletion; the windows reach
// the table through Table(), ListModel() and NactiKatalog(), and are shown through the platform's
// ExecDialog, so that tests answer them without a modal loop.
//
// The main window wires it so:
//   auto* page6 = new CatalogPage(platform_, *this);
//   SetPageWidget(6, page6);
//   SetCatalogLoader([page6](const QString& path) { return page6->OpenAtStartup(path); });
//   SetCatalogOpener([page6](const QString& path) { return page6->OpenCatalogFile(path); });
//   connect(page6, &CatalogPage::CatalogPathChanged, this, &TForm1::SetCatalogPath);
// and on closing stores page6->CatalogPath() (what CatalogPathChanged last reported).

#include "catalog/CatalogRecordTexts.h"
#include "catalog/CatalogTable.h"
#include "catalog/ui/CatalogUpdateAction.h"
#include "shell/Settings.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class CatalogListModel;
class CatalogReportWindow;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;

class CatalogPage : public QWidget {
    Q_OBJECT
public:
    CatalogPage(IPlatform& platform, IBusyIndicator& busy, QWidget* parent = nullptr);
    ~CatalogPage() override;

    CatalogTable& Table() { return table_; }
    const CatalogTable& Table() const { return table_; }
    CatalogListModel& ListModel() { return *model_; }
    QTreeView* ListView() const { return ListView6; }

    // The catalog path as the user sees it (UTF-8 file name); may be set while no catalog is open.
    QString CatalogPath() const;
    // Sets the table's CatalogPath and reports it through CatalogPathChanged.
    void SetCatalogPath(const QString& path);

    // Start-up: takes the path as CatalogPath and loads it; true when records were loaded.
    bool OpenAtStartup(const QString& path);
    // Opens the file as the open button does with the dialog's answer (empty: nothing chosen):
    // details cleared, the path taken, rows in file order; true when records were loaded.
    bool OpenCatalogFile(const QString& path);

    // Loads the catalog at path into the table, refills the list, sets the captions and buttons.
    // It does not set CatalogPath: callers set it first and pass the same text.
    void NactiKatalog(const QString& path);
    void UpdateDeleteButton();
    void ShowRecordDetails(std::size_t number);
    void ClearRecordDetails();
    // The disk label (Windows-1250) of the record selected in the list; none when no row is.
    std::optional<std::string> SelectedDiskLabel() const;

    // Runs a read of a disk (an update's scan, a check) beside the window, in the busy state, with
    // the percent bar following progress. Meanwhile the page takes no other click than one on the
    // button that started the read, which reads "Sto&p" and asks work to stop through its token.
    using DiskReadProgress = std::function<void(std::size_t done, std::size_t total)>;
    using DiskRead = std::function<void(const DiskReadProgress& progress, std::stop_token stop)>;
    void ReadDisk(const QString& activity, const DiskRead& work);
    bool ReadingDisk() const { return diskRead_ != nullptr; }

    // The live settings (TForm5's ticks); a deletion journals unless their journal box is off.
    void UseSettings(const Settings& settings) { settings_ = &settings; }
    bool WritesJournal() const { return settings_ == nullptr || settings_->writeJournal; }

    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return sortDescending_; }

signals:
    void CatalogPathChanged(const QString& path);

private slots:
    void BitBtn24Click();
    void BitBtn25Click();
    void BitBtn26Click();
    void BitBtn27Click();
    void BitBtn28Click();
    void BitBtn29Click();
    void BitBtn30Click();
    void BitBtn32Click(); // "Aktualizovat..."
    void BitBtn33Click(); // "Ověřit"
    void ListView6SelectItem();
    void ListView6ColumnClick(int column);

private:
    QWidget* BuildListGroup();
    QWidget* BuildDetailsGroup();
    QWidget* BuildButtons();
    void BuildWindows();
    // Step 9 of a load: the buttons by Count().
    void SetButtonsByCount();
    void ShowSortIndicator();

    IPlatform& platform_;
    IBusyIndicator& busy_;
    const Settings* settings_ = nullptr;
    CatalogTable table_;
    CatalogListModel* model_ = nullptr;
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    // Whether the rows stand in a clicked column's order, which a reload keeps.
    bool sorted_ = false;

    // Created once with the page, like every window of the program; children of the page.
    TForm6* addWindow_ = nullptr;
    TForm7* findWindow_ = nullptr;
    TForm8* statisticsWindow_ = nullptr;
    TForm9* compareWindow_ = nullptr;
    TForm10* exportWindow_ = nullptr;
    CatalogReportWindow* reportWindow_ = nullptr; // of a disk's update and check
    DiskFolderMemory diskFolder_;
    // While a disk is read: the button that started it (its "Sto&p") and what stops the read.
    QPushButton* diskReadButton_ = nullptr;
    std::stop_source* diskRead_ = nullptr;

    QGroupBox* GroupBox19 = nullptr;
    QTreeView* ListView6 = nullptr;
    // Indexed by RecordDetail: Edit19 Path, Edit20 DiskLabel, Edit22 size, Edit23 Quality, Edit24 CRC,
    // Edit25 date, Edit33 Length, Edit26 Title, Edit27 Album, Edit28 Artist, Edit29 GenreName, Edit31 Year,
    // Edit30 Track, Edit32 Comment.
    std::array<QLineEdit*, kRecordDetailCount> details_{};
    QPushButton* BitBtn24 = nullptr;
    QPushButton* BitBtn25 = nullptr;
    QPushButton* BitBtn26 = nullptr;
    QPushButton* BitBtn27 = nullptr;
    QPushButton* BitBtn28 = nullptr;
    QPushButton* BitBtn29 = nullptr;
    QPushButton* BitBtn30 = nullptr;
    QPushButton* BitBtn32 = nullptr;
    QPushButton* BitBtn33 = nullptr;
};

} // namespace korvan::ui
