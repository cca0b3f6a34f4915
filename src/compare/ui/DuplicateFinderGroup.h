#pragma once
// The lower group of page 4, `GroupBox15`: finds the MP3 files of a folder (optionally with its
// subfolders) that have identical content and lists them in pairs. Three phases: a threaded walk
// collects the files with their sizes, files of a shared size become candidates, and their
// checksums (one read of each, on all cores) decide the pairs (compare/Duplicates.h).

#include "compare/Duplicates.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace korvan::ui {

class FileSearchThread;
class FindAnimation;
class IBusyIndicator;
class IPlatform;

class DuplicateFinderGroup : public QGroupBox {
    Q_OBJECT
public:
    DuplicateFinderGroup(IPlatform& platform, IBusyIndicator& busy, QWidget* parent = nullptr);
    ~DuplicateFinderGroup() override;

private slots:
    void SpeedButton7Click();
    void BitBtn18Click();
    void BitBtn19Click();

private:
    void FindFile1Found(const korvan::FoundFile& file);
    void FindFile1Complete(bool stopped);
    void CompareCandidates();
    void BackToIdle();
    void UpdateStartButton();

    IPlatform& platform_;
    IBusyIndicator& busy_;
    bool searching_ = false; // from Start until the walk ends or Stop
    bool comparing_ = false; // the candidates' checksums and the pairing
    bool busyShown_ = false;
    std::vector<korvan::FoundFile> found_;

    QLineEdit* Edit17 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QCheckBox* CheckBox27 = nullptr;
    QCheckBox* AudioOnlyCheckBox = nullptr; // compare the audio only, so differently tagged copies pair
    QPushButton* BitBtn18 = nullptr;
    QPushButton* BitBtn19 = nullptr;
    FindAnimation* Animate1 = nullptr;
    QTreeWidget* ListView4 = nullptr;
    FileSearchThread* FindFile1 = nullptr;
};

} // namespace korvan::ui
