#pragma once
// Page 0 of the main window, "Prohlížení / Úprava": the current directory's MP3 files, the selected
// file's ID3v1 tag in editable fields ("&Uložit", "&Odstranit") and its "MPEG Info" group. A file
// that also has an ID3v2 tag says so, and each field whose ID3v2 value players show instead of
// the ID3v1 one gets a mark whose tooltip holds that value.

#include "shell/Settings.h"
#include "tagedit/BatchTags.h"

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace korvan {
class TAudioInfo;
} // namespace korvan

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class MpegInfoGroup;

class TagViewPage : public QWidget {
    Q_OBJECT
public:
    // audioInfo is the main window's MainAudioInfo; settings are the live settings (the ticks of TForm5).
    TagViewPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& audioInfo, const Settings& settings,
                QWidget* parent = nullptr);

    // Points the file list at a folder; the list is read again when the folder differs from the
    // one shown, or always when reread is set (a list kept for the same folder keeps its selection).
    void ShowDirectory(const QString& folder, bool reread);
    // Reads the folder again after its files changed under the page: the chosen file stays chosen
    // when it is still there and is shown from disk; otherwise the view is emptied.
    void ReloadDirectory(const QString& folder);
    bool HasSelection() const;
    // The selected file's full path, or empty.
    QString SelectedFile() const;

    // The page-0 steps of a directory change; true when a file is still selected (the folder did
    // not change), which ends the change there.
    bool AfterDirectoryChange(const QString& folder);
    // A tab change: the selected file is shown again from disk, or the view is emptied.
    void TabChanged();
    // Empties the MPEG labels, the five edits, the genre and sets the track to "-".
    void ClearView();
    void ClearMpegInfo();

    void PlaySelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FileListBox1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Edit1DblClick();

private:
    QWidget* BuildFileGroup();
    QWidget* BuildTagGroup();
    QListWidgetItem* SelectedItem() const;
    void ClearEdits();
    void ShowTag();
    // The ID3v2 line and the marks for the file just loaded into info_ (read from path).
    void ShowId3v2(const QString& path);
    void ClearId3v2();
    QWidget* WithMark(QWidget* editor, int field);
    // With "Upravovat i ID3v2 tag, pokud jej soubor má" and a file that has one.
    void SaveWithId3v2();
    BatchTagFields EditedFields() const;
    void SelectReloadedGenreAndTrack();
    void Edit4Change();
    void ComboBox1Activated();
    bool ReportFailure(const QString& what, const std::error_code& error);
    // Runs the work on the selected file under the write-protection rule and journals it as a batch
    // of one file (operation and action name it); a file that stays protected gets the message
    // instead. The work returns whether it went as far as writing the file.
    void WithWriteProtectionRule(const char* operation, const char* action,
                                 const std::function<bool(const QString& file)>& work);
    bool SaveTag(const QString& file);
    bool RemoveTag(const QString& file);

    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    QString folder_;

    QListWidget* FileListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr; // Title
    QLineEdit* Edit2 = nullptr; // Artist
    QLineEdit* Edit3 = nullptr; // Album
    QLineEdit* Edit4 = nullptr; // Year
    QLineEdit* Edit5 = nullptr; // Comment
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    MpegInfoGroup* MpegInfo = nullptr;
    QLabel* Id3v2Label = nullptr; // "Má i ID3v2 tag (2.3)" or empty
    bool hasId3v2_ = false;       // the file shown has an ID3v2 tag
    // The marks beside the fields, indexed by the field numbers of ShadowedFields (0 unused).
    std::array<QLabel*, 8> shadowMarks_{};
};

} // namespace korvan::ui
