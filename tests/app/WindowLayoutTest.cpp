// The main window at the default font: every control of every tab shows its text whole (its size
// hint is met), page 0 keeps its column widths whatever file it shows, and the drop-down lists
// show the rows they are made for.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::TForm1;

namespace {

QString Describe(int tab, const QWidget* w, const QSize& hint)
{
    return QStringLiteral("tab %1: %2 %3 (%4) is %5x%6, needs %7x%8")
        .arg(tab)
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(w->property("text").toString())
        .arg(w->width())
        .arg(w->height())
        .arg(hint.width())
        .arg(hint.height());
}

// What each kind of control needs to show its text whole.
QStringList ShortControls(int tab, const QWidget* page)
{
    QStringList failures;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        // The edit inside an editable drop-down list is sized by its list, the one inside a spin or
        // date box by its box (which is checked itself).
        if (!w->isVisible() || qobject_cast<const QComboBox*>(w->parentWidget()) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) != nullptr)
            continue;
        const QSize hint = w->sizeHint();
        bool whole = true;
        if (qobject_cast<const QAbstractButton*>(w) != nullptr) {
            whole = w->width() >= hint.width() && w->height() >= hint.height();
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const bool fixedText =
                !label->wordWrap() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored;
            whole = w->height() >= hint.height() && (!fixedText || w->width() >= hint.width());
        } else if (qobject_cast<const QLineEdit*>(w) != nullptr ||
                   qobject_cast<const QComboBox*>(w) != nullptr ||
                   qobject_cast<const QAbstractSpinBox*>(w) != nullptr) {
            whole = w->height() >= hint.height();
        } else if (qobject_cast<const QGroupBox*>(w) != nullptr) {
            whole =
                w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height();
        }
        if (!whole)
            failures << Describe(tab, w, hint);
    }
    return failures;
}

int VisibleRows(const QAbstractItemView* view)
{
    const int row = view->sizeHintForRow(0);
    return row > 0 ? view->viewport()->height() / row : 0;
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlOfEveryTabIsWhole();
    void pageZeroKeepsItsColumns();
    void dropDownListsShowTheirRows();
    void playlistOpensAtOnePlace();
};

void WindowLayoutTest::everyControlOfEveryTabIsWhole()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3");
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    auto* tabs = Find<QTabWidget>(&form, "TabbedNotebook1");
    QStringList failures;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        failures << ShortControls(i, tabs->widget(i));
    }
    // The catalog list shows a useful number of rows, not three and a half.
    tabs->setCurrentIndex(6);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* list = Find<QTreeView>(&form, "ListView6");
    const int rowHeight = list->fontMetrics().height() + 2;
    if (list->viewport()->height() < 8 * rowHeight)
        failures
            << QStringLiteral("ListView6 shows fewer than 8 rows (%1 px)").arg(list->viewport()->height());
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void WindowLayoutTest::pageZeroKeepsItsColumns()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    env.Copy("not-audio-text.mp3", QStringLiteral("b.mp3"));
    env.Copy("vbr-xing-mpeg1-44k.mp3", QStringLiteral("c.mp3"));
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    auto* list = Find<QListWidget>(&form, "FileListBox1");
    const auto geometries = [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return QList<QRect>{Find<QGroupBox>(&form, "GroupBox1")->geometry(),
                            Find<QGroupBox>(&form, "GroupBox2")->geometry(),
                            Find<QGroupBox>(&form, "GroupBox3")->geometry()};
    };
    const QList<QRect> empty = geometries();
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        QCOMPARE(geometries(), empty);
    }
    // The tag edits show all 30 characters of a typical text.
    auto* title = Find<QLineEdit>(&form, "Edit1");
    const QString thirty = QString::fromUtf8("Příliš žluťoučký kůň úpěl ódy!");
    QCOMPARE(thirty.size(), 30);
    QVERIFY2(title->width() - 8 >= title->fontMetrics().horizontalAdvance(thirty),
             qPrintable(QString::number(title->width())));
}

void WindowLayoutTest::dropDownListsShowTheirRows()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    const struct {
        const char* name;
        int rows;
    } lists[]{{"ComboBox2", 15}, {"ComboBox1", 10}};
    for (const auto& l : lists) {
        auto* combo = Find<QComboBox>(&form, l.name);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        const int shown = VisibleRows(view);
        combo->hidePopup();
        QVERIFY2(shown >= l.rows && shown <= l.rows + 1,
                 qPrintable(QStringLiteral("%1 shows %2 rows").arg(QString::fromLatin1(l.name)).arg(shown)));
    }
}

// "&Playlist" of tab 1 opens its window at the same place every time, centred over the main window.
void WindowLayoutTest::playlistOpensAtOnePlace()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3");
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.setGeometry(80, 90, 1000, 760);
    form.show();
    QList<QRect> places;
    for (int opening = 0; opening < 3; ++opening) {
        platform.dialogScripts.push_back([&](QDialog* dialog) {
            places << dialog->geometry();
            // The window system shifts it by a title bar's height, as it may between showings.
            dialog->move(dialog->pos() + QPoint(0, 20));
        });
        Find<QPushButton>(form.PageWidget(1), "BitBtn31")->click();
    }
    QCOMPARE(platform.dialogsShown, QStringList(3, QStringLiteral("Form11")));
    QCOMPARE(places.size(), 3);
    QCOMPARE(places[1], places[0]);
    QCOMPARE(places[2], places[0]);
    QVERIFY(qAbs(places[0].center().x() - form.geometry().center().x()) <= 1);
    QVERIFY(qAbs(places[0].center().y() - form.geometry().center().y()) <= 1);
}

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
