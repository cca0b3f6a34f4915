#pragma once
// The right frame of page 3, "Vyplnění ID3 tagu podle názvu souboru": Title, Artist, Album and the
// track number of the checked files' tags filled from their names, cut at a separator in the order
// the fields were ticked, with the preview. Page 3 hosts it beside its rename frame; the frame
// follows the page's file check list ListView3 by itself.

#include "shell/Settings.h"

#include <QGroupBox>

#include <string>

class QCheckBox;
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

class FillFrame : public QGroupBox {
    Q_OBJECT
public:
    // workingInfo is the main window's MainAudioInfo, list is ListView3, preview the program's one
    // preview window.
    FillFrame(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo, const Settings& settings,
              FileCheckList& list, TForm2& preview, QWidget* parent = nullptr);

    void UpdateFillButtons();
    // The run: read, parse, preview (when asked for), write, report.
    void FillTagsFromNames(bool fromPreviewButton);

    std::string FieldOrder() const;

private:
    void FieldClicked(QCheckBox* box, char digit);
    void ShowPattern();

    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    FileCheckList& list_;
    TForm2& preview_;

    QLabel* Label21 = nullptr;
    QLabel* Panel2 = nullptr;
    QCheckBox* CheckBox21 = nullptr; // Title
    QCheckBox* CheckBox22 = nullptr; // Album
    QCheckBox* CheckBox23 = nullptr; // Artist
    QCheckBox* CheckBox24 = nullptr; // Track
    QLabel* Label23 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QCheckBox* CheckBox25 = nullptr; // "Přepsat existující položky v tagu"
    QToolButton* SpeedButton4 = nullptr;
    QPushButton* BitBtn16 = nullptr;
    QLabel* Label25 = nullptr; // hidden: this half's FieldOrder
};

} // namespace korvan::ui
