#pragma once
// Page 5 of the main window, "Hledání". The group `GroupBox17` ("Vyhledání souborů požadovaných
// vlastností") searches the current directory, optionally with its subfolders, by name, date, size,
// content and filled or empty tag fields; the group `GroupBox16` ("Informace o souborech") lists
// every *.mp3 file of the current directory. Both fill the one list `ListView5`, so while one runs
// the other cannot start.
//
// Both walks run on a worker thread and hand each file to this page, which reads its header and tag
// and adds the row (past the first screenful, the rows go in together on the list's repaint beat):
// the window stays responsive and Stop acts between files. A file that cannot be
// read is skipped; the status bar then tells how many there were.

#include "compare/FileInfoRow.h"
#include "compare/FileSearchCriteria.h"
#include "shell/Settings.h"

#include <QList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvan {
class TAudioInfo;
class TID3v1Tag;
struct FoundFile;
} // namespace korvan

namespace korvan::ui {

class FileSearchThread;
class IBusyIndicator;
class IPlatform;

class SearchPage : public QWidget {
    Q_OBJECT
public:
    SearchPage(IPlatform& platform, IBusyIndicator& busy, QWidget* parent = nullptr);
    ~SearchPage() override;

    // Whether the current directory holds at least one MP3 file; the main window tells after every
    // reload of its file lists. "&Informace" follows it.
    void SetDirectoryHasMp3(bool has);

    // The live settings (TForm5's ticks): with "read ID3v2 where ID3v1 is missing" a file without
    // an ID3v1 tag is searched and listed by its ID3v2 values.
    void UseSettings(const Settings& settings) { settings_ = &settings; }
    // The test of the filter "podezřelé kódování" (a tag whose text reads best in a code page other
    // than Windows-1250); the detection belongs to tag editing, so the main window hands it in. The
    // filter's box shows once it has a test.
    void SetSuspiciousCharsetTest(std::function<bool(const korvan::TID3v1Tag&)> test);

    bool IsSearching() const { return searching_; }
    bool IsListing() const { return listing_; }

private slots:
    void BitBtn22Click(); // search Start
    void BitBtn23Click(); // search Stop
    void BitBtn20Click(); // listing "&Informace"
    void BitBtn21Click(); // listing Stop
    void CheckBox28Click();
    void CheckBox29Click();
    void CheckBox30Click();
    void CheckBox31Click();
    void CheckBox32Click();
    void CheckBox33Click();
    void DateTimePicker1Change();
    void DateTimePicker2Change();

private:
    struct FieldPair {
        SearchField field;
        QCheckBox* have; // in "Obsahují:"
        QCheckBox* lack; // in "Neobsahují:"
    };

    QGroupBox* BuildSearchGroup();
    QWidget* BuildBasicPage();
    QWidget* BuildTagPage();
    QWidget* BuildContentPage();
    QGroupBox* BuildInfoGroup();
    void BuildList();
    QCheckBox* FieldBox(const char* name, const char* caption, QWidget* parent);
    void FieldBoxClick(QCheckBox* box, bool checked);
    void EnableFieldGroup(bool have, bool enabled);

    SearchSettings ReadSettings() const;
    void BeginWalk();
    void FindFile3Found(const korvan::FoundFile& file);
    void FindFile3Complete();
    void FindFile2Found(const korvan::FoundFile& file);
    void FindFile2Complete();
    void AddRow(const FileInfoRow& row);
    void AddPendingRows();
    void RepaintList();
    void EndWalk();
    void UpdateButtons();

    IPlatform& platform_;
    IBusyIndicator& busy_;
    std::unique_ptr<korvan::TAudioInfo> info_;
    const Settings* settings_ = nullptr;
    bool V2Fallback() const { return settings_ != nullptr && settings_->id3v2Fallback; }
    FileSearchCriteria criteria_;
    bool withPath_ = false;
    bool searching_ = false;
    bool listing_ = false;
    bool dirHasMp3_ = false;
    int unreadable_ = 0;
    // Folders and content-test failures are met on the walking thread.
    std::shared_ptr<std::atomic<int>> walkUnreadable_;
    FieldPair fields_[7] = {};
    std::function<bool(const korvan::TID3v1Tag&)> suspiciousCharset_;
    bool suspiciousOnly_ = false; // the filter's box, as it was at Start

    QGroupBox* GroupBox17 = nullptr;
    QTabWidget* TabbedNotebook2 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QCheckBox* CheckBox29 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QCheckBox* CheckBox30 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    QCheckBox* CheckBox31 = nullptr;
    QComboBox* ComboBox6 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QComboBox* ComboBox7 = nullptr;
    QCheckBox* CheckBox32 = nullptr;
    QCheckBox* CheckBox33 = nullptr;
    QCheckBox* CheckBox34 = nullptr; // Album, filled
    QCheckBox* CheckBox35 = nullptr; // Artist, filled
    QCheckBox* CheckBox36 = nullptr; // Title, filled
    QCheckBox* CheckBox37 = nullptr; // Genre, filled
    QCheckBox* CheckBox38 = nullptr; // Year, filled
    QCheckBox* CheckBox39 = nullptr; // Comment, filled
    QCheckBox* CheckBox40 = nullptr; // Track, filled
    QCheckBox* CheckBox41 = nullptr; // Title, empty
    QCheckBox* CheckBox42 = nullptr; // Comment, empty
    QCheckBox* CheckBox43 = nullptr; // Track, empty
    QCheckBox* CheckBox44 = nullptr; // Year, empty
    QCheckBox* CheckBox45 = nullptr; // Artist, empty
    QCheckBox* CheckBox46 = nullptr; // Album, empty
    QCheckBox* CheckBox47 = nullptr; // Genre, empty

    QCheckBox* SuspiciousCharsetBox = nullptr; // "podezřelé kódování"

    QCheckBox* CheckBox49 = nullptr;
    QLineEdit* Edit21 = nullptr;
    QCheckBox* CheckBox48 = nullptr;
    QPushButton* BitBtn22 = nullptr;
    QPushButton* BitBtn23 = nullptr;
    FileSearchThread* FindFile3 = nullptr;
    QTimer* repaintTimer_ = nullptr;
    QList<QTreeWidgetItem*> pendingRows_; // found during a walk, not yet in the list

    QGroupBox* GroupBox16 = nullptr;
    QPushButton* BitBtn20 = nullptr;
    QPushButton* BitBtn21 = nullptr;
    QCheckBox* CheckBox28 = nullptr;
    FileSearchThread* FindFile2 = nullptr;

    QTreeWidget* ListView5 = nullptr;
};

} // namespace korvan::ui
