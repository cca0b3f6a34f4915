/*
 * Saves a PNG of the whole window for each tab of its TabbedNotebook1 in turn, named from the tab
 * index and an ASCII form of the caption. Each tab is brought to the front and pending events are
 * processed before the page is checked and grabbed. The first failure stops the walk, and the
 * original tab is put back either way.
 */
#include "shell/ui/TabImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QWidget>

namespace korvan::ui {

QString TabImageName(int index, const QString& caption)
{
    QString words;
    // NFD splits accented letters into a base letter plus non-spacing marks. The marks are
    // dropped, and each run of other non-alphanumerics becomes one hyphen: "ID3 <=> Soubor" at
    // index 3 gives "3-id3-soubor.png".
    for (QChar c : caption.normalized(QString::NormalizationForm_D).toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            words += c;
        else if (c.category() != QChar::Mark_NonSpacing && !words.endsWith(QLatin1Char('-')))
            words += QLatin1Char('-');
    }
    // Trims hyphens at both ends; a caption of symbols only at index 2 gives "2-.png".
    while (words.endsWith(QLatin1Char('-')))
        words.chop(1);
    while (words.startsWith(QLatin1Char('-')))
        words.remove(0, 1);
    return QString::number(index) + QLatin1Char('-') + words + QStringLiteral(".png");
}

bool SaveTabImages(QWidget& window, const QString& folder, QStringList& written, QString& error)
{
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
    if (tabs == nullptr) {
        error = QStringLiteral("the window has no TabbedNotebook1");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    const int first = tabs->currentIndex();
    bool ok = true;
    for (int i = 0; i < tabs->count() && ok; ++i) {
        tabs->setCurrentIndex(i);
        // Lets the switch take effect, so the new page is shown and laid out before it is checked
        // and grabbed.
        QCoreApplication::processEvents();
        QWidget* page = tabs->widget(i);
        const QString name = TabImageName(i, tabs->tabText(i));
        // A page that did not become current, is hidden or has no size would give a wrong picture,
        // so the run fails instead.
        if (tabs->currentIndex() != i || page == nullptr || !page->isVisible() || page->size().isEmpty()) {
            error = name + QStringLiteral(": the page is not shown");
            ok = false;
            break;
        }
        const QImage image = window.grab().toImage();
        const QString path = QDir(folder).filePath(name);
        // Only an image exactly the window's size is accepted.
        if (image.isNull() || image.size() != window.size()) {
            error = name + QStringLiteral(": no image of the window");
            ok = false;
        } else if (!image.save(path, "PNG")) {
            error = QStringLiteral("cannot write ") + path;
            ok = false;
        } else {
            written << path;
        }
    }
    // Restores the tab that was in front, also after a failure.
    tabs->setCurrentIndex(first);
    return ok;
}

} // namespace korvan::ui
