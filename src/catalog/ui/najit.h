#pragma once
// The find window (TForm7): looks for a keyword in the loaded catalog, lists the matching records,
// and shows a chosen one on the catalog tab; or shows which disks hold them (one row per disk with
// its hits and their megabytes, most hits first), for knowing which disks to fetch. Created once;
// the keyword, the options, the results and their sort order stay between openings. A reload of the catalog
// empties the results, since their record numbers then name other records.

#include <QDialog>

#include <cstddef>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QTreeWidget;

namespace korvan::ui {

class FindAnimation;
class IPlatform;
class CatalogPage;
class FindResultModel;
class PercentBar;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    TForm7(IPlatform& platform, CatalogPage& page, QWidget* parent = nullptr);
    ~TForm7() override;

    bool Searching() const { return searching_; }
    // The record numbers of the result rows, in list order.
    std::vector<std::size_t> ResultNumbers() const;
    int ResultSortColumn() const { return resultSortColumn_; }
    bool ResultSortDescending() const { return resultSortDescending_; }
    // Whether the results show as one row per disk (CheckBox2) instead of one per record.
    bool ByDisk() const;

public slots:
    // The title bar while searching stops the search; otherwise it closes the window.
    void reject() override;
    void done(int result) override;

protected:
    // Esc presses "Sto&p" while a search runs; idle, it does nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void FormActivate();
    void Edit1Change();
    void BitBtn26Click(); // Start, also Enter in Edit1
    void BitBtn1Click();  // Stop, also Esc while a search runs
    void ListView1ColumnClick(int column);
    void ListView1SelectItem();
    void CheckBox2Click();

private:
    void BuildControls();
    void ClearResults();
    // ListView2 from the results: the disks that hold them, most hits first.
    void FillDiskRows();

    IPlatform& platform_;
    CatalogPage& page_;
    FindResultModel* results_ = nullptr;
    bool stopRequested_ = false;
    bool searching_ = false;
    int resultSortColumn_ = 0;
    bool resultSortDescending_ = false;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr; // one row per disk
    QPushButton* BitBtn26 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label1 = nullptr;
    PercentBar* ALProgressBar1 = nullptr;
    FindAnimation* Animate1 = nullptr; // plays while a search runs
    QGroupBox* GroupBox2 = nullptr;
    QTreeView* ListView1 = nullptr;
    QTreeWidget* ListView2 = nullptr; // disk, hits, megabytes
};

} // namespace korvan::ui
