// The find window (TForm7): Start and Stop follow the keyword and the search, results and the
// not-found message, sorting, and choosing a result on the catalog tab.
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/najit.h"
#include "shell/ui/FindAnimation.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::CatalogPage;
using korvan::ui::TForm7;

namespace {

// Copy of the required header line; the records follow it, separated by CRLF.
const std::string kHeader(korvan::kCatalogHeader);
// Record 2 has no CRC; the date of record 3 alone holds 807471104.
const std::string kCatalog = kHeader + "\r\n" +
                             "E:\\Hudba\\Album\\b.mp3;CD 2;1536;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;"
                             "807469056;Song;Alb;Art;Rock;3;1999;kom\r\n"
                             "E:\\Jazz\\A.mp3;CD 10;2560;;;;807469056;;;;;;;\r\n"
                             "E:\\Jazz\\c.mp3;cd 2;9;;0;;807471104;;;;;;;\r\n";

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Same setup as the page tests: the members are built in declaration order, the form last, because
// it refers to the page.
struct Fixture {
    TempDir dir;
    ScriptedPlatform platform;
    RecordingBusy busy;
    CatalogPage page{platform, busy};
    TForm7 form{platform, page};

    Fixture()
    {
        korvan::test::WriteText(dir / "cd.kvk", kCatalog);
        const QString path = QString::fromStdString((dir / "cd.kvk").string());
        page.SetCatalogPath(path);
        page.NactiKatalog(path);
    }
    // Looks a control up by object name; a wrong name gives a null pointer rather than a test
    // failure.
    template <typename T> T* Child(const char* name) { return form.findChild<T*>(QLatin1String(name)); }
    QPushButton* Start() { return Child<QPushButton>("BitBtn26"); }
    QPushButton* Stop() { return Child<QPushButton>("BitBtn1"); }
    QLineEdit* Keyword() { return Child<QLineEdit>("Edit1"); }
    QTreeView* Results() { return Child<QTreeView>("ListView1"); }
    QString Count() { return Child<QLabel>("Label1")->text(); }
    // Reads each row's display text through the view's model, so the cells come in the order the
    // view currently shows.
    QStringList Column(int column)
    {
        QStringList cells;
        for (int row = 0; row < Results()->model()->rowCount(); ++row)
            cells << Results()->model()->index(row, column).data().toString();
        return cells;
    }
    // setText changes the keyword, which enables Start. Without that, the click would hit a
    // disabled button and do nothing.
    void Search(const char* keyword)
    {
        Keyword()->setText(Text(keyword));
        QTest::mouseClick(Start(), Qt::LeftButton);
    }
};

} // namespace

class NajitTest : public QObject {
    Q_OBJECT
private slots:
    void startFollowsTheKeyword()
    {
        Fixture f;
        QCOMPARE(f.form.windowTitle(), Text("Najít..."));
        QVERIFY(!f.Start()->isEnabled());
        QVERIFY(!f.Stop()->isEnabled());
        QVERIFY(!f.Results()->isEnabled());
        QVERIFY(!f.Child<QCheckBox>("CheckBox1")->isChecked());
        // Real keystrokes, so the enabling follows the keyword's text-change path just as typing
        // does.
        QTest::keyClicks(f.Keyword(), QStringLiteral("cd"));
        QVERIFY(f.Start()->isEnabled());
        QVERIFY(!f.Stop()->isEnabled());
        f.Keyword()->clear();
        QVERIFY(!f.Start()->isEnabled());
    }

    void searchListsMatchesInRecordOrder()
    {
        Fixture f;
        // Ignoring case, "cd 2" matches the disk labels of records 1 ("CD 2") and 3 ("cd 2"), but
        // not "CD 10".
        f.Search("cd 2");
        QVERIFY(f.platform.messages.isEmpty());
        QCOMPARE(f.Count(), Text("2"));
        QCOMPARE(f.Column(0), (QStringList{Text("b.mp3"), Text("c.mp3")}));
        // Column 1 holds the last folder of the path, "Album" from E:\Hudba\Album and "Jazz" from
        // E:\Jazz; column 3 holds the record number.
        QCOMPARE(f.Column(1), (QStringList{Text("Album"), Text("Jazz")}));
        QCOMPARE(f.Column(2), (QStringList{Text("CD 2"), Text("cd 2")}));
        QCOMPARE(f.Column(3), (QStringList{Text("1"), Text("3")}));
        QVERIFY(f.Results()->isEnabled());
        QVERIFY(f.Start()->isEnabled());
        QVERIFY(!f.Stop()->isEnabled());
        // The search has already finished by the time the click returns, so these states are
        // final.
        QVERIFY(!f.form.Searching());

        // The option: letters compared exactly.
        f.Child<QCheckBox>("CheckBox1")->setChecked(true);
        f.Search("cd 2");
        // With exact case, only record 3's "cd 2" matches.
        QCOMPARE(f.Column(3), QStringList{Text("3")});

        // The first click on "skladba" sorts descending, as the sort state starts on that column.
        f.Child<QCheckBox>("CheckBox1")->setChecked(false);
        // "jazz" matches the "Jazz" folder of records 2 and 3.
        f.Search("jazz");
        QCOMPARE(f.Column(0), (QStringList{Text("A.mp3"), Text("c.mp3")}));
        korvan::test::ClickHeader(&f.form, "ListView1", 0);
        QCOMPARE(f.Column(0), (QStringList{Text("c.mp3"), Text("A.mp3")}));
        korvan::test::ClickHeader(&f.form, "ListView1", 2);
        // "CD 10" comes before "cd 2" whether or not case is ignored, so this shows an ascending
        // sort.
        QCOMPARE(f.Column(2), (QStringList{Text("CD 10"), Text("cd 2")}));
        // A new search comes in record order again.
        f.Search("jazz");
        QCOMPARE(f.Column(3), (QStringList{Text("2"), Text("3")}));
    }

    // One row per disk: hits and their megabytes, most hits first, disks with equal hits in the
    // order the catalog first names them, labels differing in case apart. The hits add up to the
    // plain find's, and a new search or a reload refills or empties the rows.
    void byDiskRowsAddUpToThePlainFind()
    {
        // This catalog replaces the fixture's file. Five paths contain "mp3"; x.wav on CD 3 does
        // not match. Record 6 has the size text "x".
        Fixture f;
        const std::string catalog = kHeader + "\r\n" +
                                    "E:\\1.mp3;CD 1;1048576;;;;0;;;;;;;\r\n"
                                    "E:\\2.mp3;CD 2;1048576;;;;0;;;;;;;\r\n"
                                    "E:\\3.mp3;cd 2;100;;;;0;;;;;;;\r\n"
                                    "E:\\4.mp3;CD 2;524288;;;;0;;;;;;;\r\n"
                                    "E:\\x.wav;CD 3;7;;;;0;;;;;;;\r\n"
                                    "E:\\5.mp3;CD 2;x;;;;0;;;;;;;\r\n";
        korvan::test::WriteText(f.dir / "cd.kvk", catalog);
        // Reloading from the stored path brings in the new records.
        f.page.NactiKatalog(f.page.CatalogPath());
        f.Search("mp3");
        QCOMPARE(f.Count(), Text("5"));
        auto* byDisk = f.Child<QCheckBox>("CheckBox2");
        auto* disks = f.Child<QTreeWidget>("ListView2");
        byDisk->click();
        QVERIFY(f.form.ByDisk());
        QVERIFY(disks->isVisibleTo(&f.form));
        QVERIFY(!f.Results()->isVisibleTo(&f.form));
        const auto rows = [disks] {
            QList<QStringList> texts;
            for (int i = 0; i < disks->topLevelItemCount(); ++i)
                texts << QStringList{disks->topLevelItem(i)->text(0), disks->topLevelItem(i)->text(1),
                                     disks->topLevelItem(i)->text(2)};
            return texts;
        };
        // CD 2 has records 2, 4 and 6: 1048576 + 524288 bytes give 1.5 MB, so the unreadable size
        // "x" adds nothing. CD 1 has one MiB, giving 1.0. "cd 2" has 100 bytes, giving 0.0. CD 1
        // and "cd 2" tie at one hit each, and CD 1 comes first because record 1 names it before
        // record 3 names "cd 2".
        const QList<QStringList> expected{{Text("CD 2"), Text("3"), Text("1.5")},
                                          {Text("CD 1"), Text("1"), Text("1.0")},
                                          {Text("cd 2"), Text("1"), Text("0.0")}};
        QCOMPARE(rows(), expected);
        // Searched again with the toggle on, and with the record rows sorted by another column.
        korvan::test::ClickHeader(&f.form, "ListView1", 2);
        f.Search("mp3");
        QCOMPARE(rows(), expected);
        int sum = 0;
        // 3 + 1 + 1 = 5, the count of the plain search.
        for (const QStringList& row : rows())
            sum += row[1].toInt();
        QCOMPARE(sum, f.Count().toInt());

        // Turning the option off shows the record list again in place of the disk rows.
        byDisk->click();
        QVERIFY(f.Results()->isVisibleTo(&f.form));
        QVERIFY(!disks->isVisibleTo(&f.form));
        byDisk->click();
        // The option is back on, and the reload then leaves no disk rows.
        f.page.NactiKatalog(f.page.CatalogPath());
        QCOMPARE(disks->topLevelItemCount(), 0);
    }

    void nothingFoundSaysSo_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("no such text") << Text("zzz");
        // The existing comment at the catalog says this number sits only in record 3's date, so
        // the search does not look in that field.
        QTest::newRow("the date alone") << Text("807471104");
        // An empty keyword leaves Start disabled, so Enter in the field is the only way to start
        // this search.
        QTest::newRow("empty keyword by Enter") << QString();
    }
    void nothingFoundSaysSo()
    {
        QFETCH(QString, keyword);
        Fixture f;
        // A first search fills three rows, so the test also shows that a failed search clears old
        // results.
        f.Search("cd");
        QCOMPARE(f.Count(), Text("3"));
        f.Keyword()->setText(keyword);
        QTest::keyClick(f.Keyword(), Qt::Key_Return);
        QCOMPARE(f.platform.messages, QStringList{Text("Požadovaný záznam nebyl nalezen.")});
        QCOMPARE(f.Count(), Text("0"));
        QCOMPARE(f.Results()->model()->rowCount(), 0);
        QVERIFY(!f.Results()->isEnabled());
    }

    void stopEndsTheSearch()
    {
        Fixture f;
        // The search lets the window breathe before its first records: a Stop queued now lands there.
        QTimer::singleShot(0, f.Stop(), [&f] {
            QVERIFY(f.Stop()->isEnabled());
            QVERIFY(!f.Start()->isEnabled());
            QVERIFY(f.Child<korvan::ui::FindAnimation>("Animate1")->IsPlaying());
            QTest::mouseClick(f.Stop(), Qt::LeftButton);
        });
        f.Keyword()->setText(Text("mp3"));
        // click() is used and not a mouse event; the queued Stop fires inside this call.
        f.Start()->click();
        QCOMPARE(f.Results()->model()->rowCount(), 0);
        // A Stop that comes before any match gives the same not-found message as an empty result.
        QCOMPARE(f.platform.messages, QStringList{Text("Požadovaný záznam nebyl nalezen.")});
        QVERIFY(f.Start()->isEnabled());
        QVERIFY(!f.Stop()->isEnabled());
        QVERIFY(!f.Child<korvan::ui::FindAnimation>("Animate1")->IsPlaying());
    }

    void choosingAResultShowsItsRowAndCloses()
    {
        Fixture f;
        // The catalog list sorted by disk: record 2 ("CD 10") stands in the first row.
        korvan::test::ClickHeader(&f.page, "ListView6", 2);
        f.form.show();
        // The window must really be shown, since choosing a result hides it and the test checks
        // exactly that.
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.Search("a.mp3");
        QCOMPARE(f.Column(3), QStringList{Text("2")});
        // Only a change of selection, with no click or key, is enough to choose the result.
        f.Results()->selectionModel()->select(f.Results()->model()->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);

        QVERIFY(!f.form.isVisible());
        QCOMPARE(f.form.result(), int(QDialog::Accepted));
        QTreeView* list = f.page.ListView();
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        // Sorted by disk, record 2 stands in view row 0; the page selects that row and makes it
        // current.
        QCOMPARE(f.page.ListModel().RecordNumberAt(selected.front().row()), std::size_t{2});
        QCOMPARE(list->currentIndex().row(), selected.front().row());
        // The path field holds the record's path with a leading space.
        QCOMPARE(f.page.findChild<QLineEdit*>(QStringLiteral("Edit19"))->text(), Text(" E:\\Jazz\\A.mp3"));

        // Reopened, the window keeps keyword and results, with no row chosen.
        f.form.show();
        QCOMPARE(f.Keyword()->text(), Text("a.mp3"));
        QCOMPARE(f.Results()->model()->rowCount(), 1);
        QVERIFY(f.Results()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(f.Results()->isEnabled());
        f.form.hide();

        // A reload renumbers the records: the old results go.
        f.page.NactiKatalog(f.page.CatalogPath());
        QCOMPARE(f.Results()->model()->rowCount(), 0);
        QCOMPARE(f.Count(), Text("0"));
    }
};

QTEST_MAIN(NajitTest)
#include "NajitTest.moc"
