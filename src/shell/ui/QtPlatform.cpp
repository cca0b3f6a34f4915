/*
 * Implements the platform interface with Qt's own boxes and choosers, converting the program's
 * conventions on the way. Carriage returns in message text become newlines, and pipe-separated
 * filters are rewritten for QFileDialog. One confirmation dialog is kept for the object's lifetime
 * and borrowed by each Potvrzeni call.
 */
#include "shell/ui/QtPlatform.h"

#include "shell/ui/TOKBottomDlg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>

namespace korvan::ui {

QString ApplicationTitle()
{
    return QStringLiteral("Korvan 2.0");
}

QString ToQtFileFilter(const QString& filter)
{
    // Parts are taken in pairs: fewer than two parts is returned unchanged, and an odd last part
    // is dropped. For example, "MP3|*.mp3;*.MP3|All|*.*" becomes "MP3 (*.mp3 *.MP3);;All (*.*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return filter;
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") +
                       QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

QtPlatform::QtPlatform() : confirmation_(std::make_unique<TOKBottomDlg>()) {}
QtPlatform::~QtPlatform() = default;

namespace {
// The program's texts break their lines with a carriage return alone.
QString BoxText(const QString& text)
{
    QString shown = text;
    // A CR LF pair is replaced first so it yields one newline, not two.
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
} // namespace

void QtPlatform::ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, ApplicationTitle(), BoxText(text), QMessageBox::Ok);
}

void QtPlatform::ShowWarning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, ApplicationTitle(), BoxText(text), QMessageBox::Ok);
}

bool QtPlatform::Potvrzeni(QWidget* parent, const QString& question)
{
    // Centred over the window that asks.
    confirmation_->setParent(parent, confirmation_->windowFlags());
    const bool yes = confirmation_->Ask(question);
    // It is detached again so the parent window does not own it; the unique_ptr stays its only
    // owner, and the dialog survives the parent closing.
    confirmation_->setParent(nullptr, confirmation_->windowFlags());
    return yes;
}

QString QtPlatform::ChooseDirectory(QWidget* parent, const QString& title, const QString& startDir)
{
    return QFileDialog::getExistingDirectory(parent, title, startDir);
}

QString QtPlatform::OpenFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, dir, ToQtFileFilter(filter));
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& title, const QString& dir,
                                            const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, dir, ToQtFileFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

QString QtPlatform::SaveFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter)
{
    const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(parent, title, dir, filter);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string if nothing was selected.
    return dialog->selectedFiles().value(0);
}

bool LoadCzechQtTranslations(QCoreApplication& app)
{
    // The translator is parented to the application so it lives as long as the application; on
    // failure it is deleted at once and nothing is installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void QtPlatform::OpenWithAssociatedApp(const QString& path)
{
    // An empty path is ignored rather than opened as an empty URL.
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace korvan::ui
