#pragma once
// The services the windows ask of the desktop: message boxes, the Yes/No confirmation, file and
// folder choosers, and opening a file with its associated program. Windows receive an IPlatform&
// from their owner; the program passes the real one (QtPlatform), tests a scripted one, so no test
// ever blocks on a modal box.

#include <QDialog>
#include <QString>

class QWidget;

namespace korvan::ui {

class IPlatform {
public:
    virtual ~IPlatform() = default;

    // A plain notice with the application title and an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The same with a warning's icon.
    virtual void ShowWarning(QWidget* parent, const QString& text) { ShowMessage(parent, text); }
    // The Yes/No confirmation window (TOKBottomDlg); true only for "&Ano".
    virtual bool Potvrzeni(QWidget* parent, const QString& question) = 0;
    // Each chooser returns an empty string when the user cancels.
    virtual QString ChooseDirectory(QWidget* parent, const QString& title, const QString& startDir) = 0;
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter) = 0;
    // The shell's default action (normally: play the file); failures are not reported.
    virtual void OpenWithAssociatedApp(const QString& path) = 0;
    // Shows one of the program's own modal windows (the preview "Náhled...") and returns how it
    // closed: QDialog::Accepted or QDialog::Rejected. Tests answer it without a modal loop.
    virtual int ExecDialog(QDialog* dialog) { return dialog->exec(); }
};

} // namespace korvan::ui
