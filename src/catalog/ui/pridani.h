#pragma once
// The add window (TForm6): catalogues the MP3 files of a chosen disk or folder into the catalog the
// catalog tab holds. Two walks: FindFile1 counts the files, FindFile2 hands each one over to be
// read, checked against the loaded records and appended to the catalog file.

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogTable.h"
#include "shell/FileSearch.h"
#include "shell/Settings.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvan::ui {

class FileSearchThread;
class IPlatform;
class CatalogPage;
class PercentBar;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    // table is the catalog tab's loaded catalog with its CatalogPath; it is read, and its path set
    // when a new catalog is chosen, but it is reloaded only by the owner (see CatalogWritten).
    TForm6(IPlatform& platform, CatalogTable& table, QWidget* parent = nullptr);
    ~TForm6() override;

    // The catalog tab's "&Přidat": asks for a new catalog file when none is usable, then shows the
    // window modally.
    void ShowForCatalog();
    // Its first step alone: true when a catalog path is set afterwards, so the window may be shown.
    bool PrepareCatalogPath();

    bool Written() const { return written_; }

    // The live settings (TForm5's ticks): with "read ID3v2 where ID3v1 is missing" a file without an
    // ID3v1 tag is recorded with its ID3v2 values.
    void UseSettings(const Settings& settings) { settings_ = &settings; }

signals:
    // The window closed after a record was written: the owner reloads the catalog (NactiKatalog with
    // the table's CatalogPath) so that the new records show.
    void CatalogWritten();
    // The save dialog named a new catalog (or was cancelled, leaving none).
    void CatalogPathChosen(const QString& path);

public slots:
    // Every way of closing ("&Konec" or Esc when idle, the title bar) ends here: a running walk is stopped
    // first, and nothing found after that is written.
    void done(int result) override;

protected:
    // Esc presses "&Konec", which a run disables: mid-run it does nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void FormActivate();
    void UpdateStartButton(); // Edit15Change and Edit1Change
    void FindFile1Found();
    void FindFile1Complete(bool stopped);
    void FindFile2Found(const korvan::FoundFile& file);
    void FindFile2Complete(bool stopped);
    void SpeedButton5Click();
    void CheckBox2Click();
    void BitBtn1Click(); // Start
    void BitBtn2Click(); // Stop

private:
    const Settings* settings_ = nullptr;

    void BuildControls();
    void SetIdleControls(bool idle);
    bool CatalogUsable();
    // False when the folder holds a disk the catalog already has and the user does not want it twice.
    bool AddingAccepted(const FileSearchOptions& walk);
    bool Running() const;
    // A walk has ended: a close that came during it now lets the owner reload.
    void WalkEnded();

    IPlatform& platform_;
    CatalogTable& table_;
    std::unique_ptr<CatalogAdder> adder_;
    QString lastDirectory_;
    int counted_ = 0; // Label2
    int handled_ = 0; // Label3
    // Folders the cataloguing walk could not read; counted on the walking thread.
    std::shared_ptr<std::atomic<int>> unreadableFolders_ = std::make_shared<std::atomic<int>>(0);
    bool written_ = false;
    bool closing_ = false;
    bool reloadWhenEnded_ = false;
    bool recognising_ = false; // a disk's files are being looked up in the catalog

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    PercentBar* ALProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    FileSearchThread* FindFile1 = nullptr;
    FileSearchThread* FindFile2 = nullptr;
};

} // namespace korvan::ui
