#pragma once
// The folder group of the add and compare windows: GroupBox1 holding the read-only folder edit
// Edit15 with its chooser SpeedButton5, and CheckBox1 "Včetně podadresářů", ticked.

#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace korvan::ui {

struct FolderChoice {
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
};

FolderChoice MakeFolderChoice(const QString& caption, int editWidth);

} // namespace korvan::ui
