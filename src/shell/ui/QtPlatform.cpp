#include "shell/ui/QtPlatform.h"

#include "shell/ui/TOKBottomDlg.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace korvan::ui {

QString ApplicationTitle()
{
    return QStringLiteral("Korvan 2.0");
}

QString ToQtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return filter;
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))
                + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

QtPlatform::QtPlatform() : confirmation_(std::make_unique<TOKBottomDlg>()) {}
QtPlatform::~QtPlatform() = default;

void QtPlatform::ShowMessage(QWidget* parent, const QString& text)
{
    // The program's texts break their lines with a carriage return alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox::information(parent, ApplicationTitle(), shown, QMessageBox::Ok);
}

bool QtPlatform::Potvrzeni(QWidget* parent, const QString& question)
{
    // Centred over the window that asks.
    confirmation_->setParent(parent, confirmation_->windowFlags());
    const bool yes = confirmation_->Ask(question);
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

QString QtPlatform::SaveFileName(QWidget* parent, const QString& title, const QString& dir,
                                 const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, dir, ToQtFileFilter(filter));
}

void QtPlatform::OpenWithAssociatedApp(const QString& path)
{
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace korvan::ui
