#pragma once
// The platform layer of the running program: Qt's message box, the TOKBottomDlg confirmation,
// Qt's file and folder choosers and the desktop's default action on a file.

#include "shell/ui/Platform.h"

#include <memory>

class QCoreApplication;
class QFileDialog;

namespace korvan::ui {

class TOKBottomDlg;

class QtPlatform final : public IPlatform {
public:
    QtPlatform();
    ~QtPlatform() override;

    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& text) override;
    bool Potvrzeni(QWidget* parent, const QString& question) override;
    QString ChooseDirectory(QWidget* parent, const QString& title, const QString& startDir) override;
    QString OpenFileName(QWidget* parent, const QString& title, const QString& dir,
                         const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& dir,
                         const QString& filter) override;
    void OpenWithAssociatedApp(const QString& path) override;

private:
    // Created once and kept for the whole run, like every window of the program.
    std::unique_ptr<TOKBottomDlg> confirmation_;
};

// The application title every message box carries.
QString ApplicationTitle();

// The save chooser SaveFileName shows. It never asks whether to replace an existing file: the one
// save chooser of the program names a catalog, and an existing catalog is appended to.
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& title, const QString& dir,
                                            const QString& filter);

// Installs Qt's own Czech texts (standard buttons, file choosers, edit menus) into the application;
// false when the translation file is missing.
bool LoadCzechQtTranslations(QCoreApplication& app);

// The dialogs' filters are written as pairs "name|patterns|name|patterns"; Qt wants
// "name (patterns);;name (patterns)".
QString ToQtFileFilter(const QString& filter);

} // namespace korvan::ui
