#pragma once
// The comparison window (TForm9, "Porovnání..."): which MP3 files of a chosen folder are already in
// the catalog, told by checksum alone. The walk and the checksums run on a worker thread, so the
// window stays responsive however large the files; every match is handed to the window as a row.

#include "catalog/CatalogTable.h"

#include <QDialog>

#include <thread>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace korvan::ui {

class FindAnimation;
class IPlatform;
class CatalogPage;

class TForm9 : public QDialog {
    Q_OBJECT
public:
    // table is the catalog tab's loaded catalog; it is read at each Start.
    TForm9(IPlatform& platform, const CatalogTable& table, QWidget* parent = nullptr);
    // A run still going is stopped and waited for.
    ~TForm9() override;

    bool Running() const { return running_; }
    int MatchCount() const { return matchCount_; }

signals:
    // A run has ended and the window is idle again (after the no-match message, if any).
    void RunFinished();

public slots:
    // Every way of closing ends here: a running comparison is stopped first; its rows stay.
    void done(int result) override;

protected:
    // Esc presses "Sto&p" while a run goes; idle, it does nothing.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void FindFile1Found(const QString& path);
    void FindFile1Complete(bool stopped);
    void SpeedButton5Click();
    void BitBtn1Click(); // Start
    void BitBtn2Click(); // Stop

private:
    void BuildControls();
    void SetRunningControls(bool running);
    void StopWorker();

    IPlatform& platform_;
    const CatalogTable& table_;
    std::jthread worker_;
    QString lastDirectory_;
    int matchCount_ = 0;
    bool running_ = false;
    bool stopRequested_ = false;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    FindAnimation* Animate1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTreeWidget* ListView1 = nullptr;
};

} // namespace korvan::ui
