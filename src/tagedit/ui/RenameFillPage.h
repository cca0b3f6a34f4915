#pragma once
// Page 3 of the main window, "ID3 <=> Soubor": the file check list ListView3, the left frame
// "Přejmenování souborů podle ID3 tagů" (files renamed from their tags, with the preview) and a
// slot for the right frame (tags filled from file names), a widget of its own set with
// SetRightFrame.

#include "shell/Settings.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace korvan {
class TAudioInfo;
}

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class FileCheckList;
class TForm2;

class RenameFillPage : public QWidget {
    Q_OBJECT
public:
    // workingInfo is the main window's MainAudioInfo, preview the one preview window of the program.
    // The page builds its own check list, ListView3 with its buttons, which the right frame shares.
    RenameFillPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                   const Settings& settings, TForm2& preview, QWidget* parent = nullptr);

    // The page's check list; the main window fills it with the current directory's names.
    FileCheckList& CheckList() { return list_; }

    // Puts the right frame beside the left one, in place of the empty slot; the page takes it.
    void SetRightFrame(QWidget* frame);
    QWidget* RightFrame() const { return rightFrame_; }

    // After the main window refilled the check lists.
    void FileListsRefreshed();
    void UpdateRenameButtons();
    // The run: collect, plan, preview (when asked for), rename, report.
    void RenameFromTags(bool fromPreviewButton);

    std::string FieldOrder() const;

signals:
    // Files were renamed: the main window re-reads the single-file tab's list and refreshes the
    // check lists.
    void FilesRenamed();

private:
    QGroupBox* BuildRenameFrame();
    void FieldClicked(QCheckBox* box, char digit);
    void ShowPattern();

    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    FileCheckList& list_;
    TForm2& preview_;

    QHBoxLayout* frames_ = nullptr;
    QWidget* rightFrame_ = nullptr;

    QLabel* Label26 = nullptr;
    QLabel* Panel1 = nullptr;
    QCheckBox* CheckBox17 = nullptr; // Title
    QCheckBox* CheckBox18 = nullptr; // Artist
    QCheckBox* CheckBox19 = nullptr; // Album
    QCheckBox* CheckBox20 = nullptr; // Track
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QPushButton* BitBtn15 = nullptr;
    QLabel* Label22 = nullptr; // hidden: FieldOrder
};

} // namespace korvan::ui
