// The check list of tabs 1-3: rows as tall as the font, so the accents of capitals on the first
// row are whole.
#include "support/ui/ItemViewText.h"

#include "tagedit/ui/FileCheckList.h"

#include <QTest>
#include <QTreeWidget>

class FileCheckListTest : public QObject {
    Q_OBJECT
private slots:
    void rowsHoldTheFontsFullHeight()
    {
        korvan::ui::FileCheckList list(1, 4, 5, 6);
        list.Fill(
            {QString::fromUtf8("Žluť.mp3"), QString::fromUtf8("Čáp.mp3"), QString::fromUtf8("Ďas.mp3")});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTreeWidget* view = list.List();
        const int fontHeight = QFontMetrics(view->font()).height();
        for (int row = 0; row < list.Count(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            QVERIFY(korvan::test::CellTextRect(view, index).height() >= fontHeight);
            QCOMPARE(korvan::test::DisplayedText(view, index), list.ItemText(row));
        }
    }
};

QTEST_MAIN(FileCheckListTest)
#include "FileCheckListTest.moc"
