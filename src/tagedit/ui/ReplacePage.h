#pragma once
// Page 2 of the main window, "Nahradit / Odstranit": a search text replaced (or removed) in the
// names and chosen tag texts of the checked files, runs of spaces squeezed, leading track numbers
// stripped, all computed first and shown in the preview window when asked for.

#include "shell/Settings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvan {
class TAudioInfo;
}

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class FileCheckList;
class TForm2;

class ReplacePage : public QWidget {
    Q_OBJECT
public:
    // workingInfo is the main window's MainAudioInfo, preview the program's one preview window. The
    // page builds its own check list, ListView2 with its buttons.
    ReplacePage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo, const Settings& settings,
                TForm2& preview, QWidget* parent = nullptr);

    // The page's check list; the main window fills it with the current directory's names.
    FileCheckList& CheckList() { return list_; }

    // After the main window refilled the check lists, and after a change of directory.
    void UpdateReplaceButtons();
    // The run: read, compute, preview (when asked for), write and rename, report.
    void ReplaceInNamesAndTags(bool fromPreviewButton);

signals:
    // Files may have new names: the main window re-reads the single-file tab's list and refreshes
    // the check lists.
    void FilesRenamed();

private:
    QGroupBox* BuildWhereFrame();
    QWidget* BuildTextFields();
    void UpdateCheckBox15();
    void CheckBox9Click();

    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    FileCheckList& list_;
    TForm2& preview_;

    QCheckBox* CheckBox8 = nullptr;  // "v názvu souboru"
    QCheckBox* CheckBox9 = nullptr;  // "v ID3 tagu"
    QCheckBox* CheckBox10 = nullptr; // Title
    QCheckBox* CheckBox11 = nullptr; // Artist
    QCheckBox* CheckBox12 = nullptr; // Album
    QCheckBox* CheckBox13 = nullptr; // Comment
    QLabel* Label18 = nullptr;
    QLineEdit* Edit11 = nullptr; // search text
    QLabel* Label19 = nullptr;
    QLineEdit* Edit12 = nullptr;     // replacement
    QCheckBox* CheckBox16 = nullptr; // "Rozlišovat velká písmena"
    QCheckBox* CheckBox14 = nullptr; // "Setřásání mezer"
    QCheckBox* CheckBox15 = nullptr; // "Odstranit čísla skladeb"
    QPushButton* BitBtn11 = nullptr;
    QToolButton* SpeedButton2 = nullptr;

    // "neměnit", "VELKÁ PÍSMENA", "malá písmena", "První Velká"
    QComboBox* LetterCaseCombo = nullptr;
};

} // namespace korvan::ui
