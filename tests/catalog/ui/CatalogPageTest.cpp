// Page 6, "Katalog": opening through the dialog, the captions and buttons of each state, a bad
// file's message, sorting, marking rows, the details panel and closing.
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/BusyIndicator.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::CatalogListModel;
using korvan::ui::CatalogPage;

namespace {

const std::string kHeader(korvan::kCatalogHeader);
// Record 2 lies at the root of its disk and has neither CRC nor tag; record 3 has a bad date.
const std::string kCatalog =
    kHeader + "\r\n" +
    "E:\\Hudba\\Album\\b.mp3;CD 2;1536;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;807469056;"
    "P\xED\x73\x65\xF2;Alb;Art;Rock;3;1999;kom\r\n"
    "E:\\A.mp3;CD 10;2560;;;;807471104;;;;;;;\r\n"
    "/home/x/Zeta/c.mp3;cd 1;x;;0;;0;;;;;;;\r\n";

// Every expected caption is written as a UTF-8 literal, and fromUtf8 decodes it so that
// comparisons with widget text hold for the accented characters.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The page takes the platform and the busy indicator by reference. It is declared after them, so
// it is constructed after both and destroyed before either.
struct Page6 {
    TempDir dir;
    ScriptedPlatform platform;
    RecordingBusy busy;
    CatalogPage page{platform, busy};

    QString Write(const char* name, const std::string& bytes)
    {
        korvan::test::WriteText(dir / name, bytes);
        // The returned path is the same string the page later reports as CatalogPath, so tests
        // compare against this value.
        return QString::fromStdString((dir / name).string());
    }
    QPushButton* Button(const char* name) { return page.findChild<QPushButton*>(QLatin1String(name)); }
    QLineEdit* Edit(const char* name) { return page.findChild<QLineEdit*>(QLatin1String(name)); }
    QTreeView* List() { return page.findChild<QTreeView*>(QStringLiteral("ListView6")); }
    // The group box title carries the page's state: no catalog, or the current catalog's path.
    QString Caption() { return page.findChild<QGroupBox*>(QStringLiteral("GroupBox19"))->title(); }
    // Cells are read through the view's model, so they come in the displayed order, which is the
    // sorted order after a header click.
    QString Cell(int row, int column) { return List()->model()->index(row, column).data().toString(); }
    QStringList Column(int column)
    {
        QStringList cells;
        // Column reads every row from top to bottom. An empty list gives an empty list.
        for (int row = 0; row < List()->model()->rowCount(); ++row)
            cells << Cell(row, column);
        return cells;
    }
    // The enabled state of "&Smazat", "&Najít", "Po&rovnat", "&Informace", "&Export".
    QList<bool> WorkButtons()
    {
        QList<bool> states;
        // The order here matches kAllOff and kOpenNoneMarked entry by entry.
        for (const char* name : {"BitBtn25", "BitBtn26", "BitBtn27", "BitBtn28", "BitBtn30"})
            states << Button(name)->isEnabled();
        return states;
    }
    void Open(const QString& path)
    {
        // The answer must be queued before the click, because the open dialog asks the platform
        // for it during the click. With a catalog already open, the same button closes it and
        // shows no dialog.
        platform.openFiles.push_back(path);
        QTest::mouseClick(Button("BitBtn29"), Qt::LeftButton);
    }
    void ClickHeader(int column)
    {
        QHeaderView* header = List()->header();
        // The point is 5 px inside the section's left edge, at half the header's height.
        // sectionViewportPosition gives the section's place in the viewport, so the click lands on
        // that column's section.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void Mark(int row, bool marked)
    {
        // The mark is set on column 0 through CheckStateRole, the role the check boxes of the list
        // use. The page's delete button follows these changes.
        List()->model()->setData(List()->model()->index(row, 0), marked ? Qt::Checked : Qt::Unchecked,
                                 Qt::CheckStateRole);
    }
};

// The main window's busy state as the LED shows it, with the window painting at every turn of the
// event loop; paints of the list are recorded with the state they saw.
class PaintingBusy final : public QObject, public korvan::ui::IBusyIndicator {
public:
    bool busy = false;
    QList<bool> listPaints; // busy or not at each paint of the list
    void BeginBusy(const QString&) override { busy = true; }
    void SetProgress(int) override {}
    void SetActivity(const QString&) override {}
    void EndBusy() override { busy = false; }
    // Running the event loop here delivers pending paint events while busy is still true. This is
    // what lets the test catch a paint made during the load.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Each paint of the watched viewport is recorded with the current busy flag. Returning
        // false lets the paint go ahead.
        if (event->type() == QEvent::Paint)
            listPaints << busy;
        return false;
    }
};

const QList<bool> kAllOff{false, false, false, false, false};
// With a catalog open and nothing marked, only "&Smazat" stays disabled.
const QList<bool> kOpenNoneMarked{false, true, true, true, true};

} // namespace

class CatalogPageTest : public QObject {
    Q_OBJECT
private slots:
    void captionsAndHintsOfANewPage()
    {
        Page6 p;
        QCOMPARE(p.Caption(), Text("Není otevřen žádný katalog."));
        const struct {
            const char* name;
            const char* caption;
            const char* hint;
        } buttons[]{
            {"BitBtn24", "&Přidat", "Přidá do katalogu\ndalší záznamy"},
            {"BitBtn25", "&Smazat", "Vymaže z katalogu\noznačené záznamy..."},
            {"BitBtn26", "&Najít", "Najde v katalogu soubor\npodle klíčového slova"},
            {"BitBtn27", "Po&rovnat",
             "Zjistí, zda se soubory\nv zadaném adresáři\njiž nachází v katalogu..."},
            {"BitBtn28", "&Informace", "Zobrazí stručné informace\no právě otevřeném katalogu"},
            {"BitBtn29", "&Otevřít", "Otevře katalog..."},
            {"BitBtn30", "&Export", "Data z katalogu uloží\ndo formátu HTML nebo\nCSV..."},
        };
        for (const auto& b : buttons) {
            QCOMPARE(p.Button(b.name)->text(), Text(b.caption));
            QCOMPARE(p.Button(b.name)->toolTip(), Text(b.hint));
        }
        QVERIFY(p.Button("BitBtn24")->isEnabled());
        QVERIFY(p.Button("BitBtn29")->isEnabled());
        QCOMPARE(p.WorkButtons(), kAllOff);
        auto* model = p.List()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), Text("skladba"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), Text("album (adresář)"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), Text("disk"));
        // The number column holds each row's record number, 1 to 3 in file order here. It is
        // hidden from view, and the tests read it through the model.
        QVERIFY(p.List()->isColumnHidden(CatalogListModel::kNumberColumn));
        QCOMPARE(p.List()->toolTip(),
                 Text("Kliknutím na soubor se zobrazí\npodrobnější informace v dolním\npanelu..."));
    }

    void openThroughTheDialogFillsListAndCaptions()
    {
        Page6 p;
        const QString path = p.Write("cd.kvk", kCatalog);
        // The spy exists before the dialog opens, so it catches the change. Its last emission
        // carries the path that was opened.
        QSignalSpy pathSpy(&p.page, &CatalogPage::CatalogPathChanged);
        p.Open(path);

        QCOMPARE(p.platform.dialogTitles, QStringList{Text("Otevření katalogu...")});
        QCOMPARE(p.platform.dialogFilters, QStringList{Text("Korvan katalog|*.kvk")});
        QVERIFY(p.platform.messages.isEmpty());
        // Three data lines give three records, including the one at the disk root and the one with
        // a bad date. The header line is not a record.
        QCOMPARE(p.page.Table().Count(), std::size_t{3});
        QCOMPARE(p.page.CatalogPath(), path);
        QCOMPARE(pathSpy.value(pathSpy.size() - 1).value(0).toString(), path);
        QCOMPARE(p.Caption(), Text("Aktuální katalog : ") + path);
        QCOMPARE(p.Column(0), (QStringList{Text("b.mp3"), Text("A.mp3"), Text("c.mp3")}));
        // The album is the name of the file's parent folder. E:\A.mp3 has none, so its cell is
        // empty. The forward-slash path still yields Zeta.
        QCOMPARE(p.Column(1), (QStringList{Text("Album"), QString(), Text("Zeta")}));
        QCOMPARE(p.Column(2), (QStringList{Text("CD 2"), Text("CD 10"), Text("cd 1")}));
        QCOMPARE(p.Column(CatalogListModel::kNumberColumn), (QStringList{Text("1"), Text("2"), Text("3")}));
        QCOMPARE(p.Button("BitBtn29")->text(), Text("&Zavřít"));
        QCOMPARE(p.Button("BitBtn29")->toolTip(), Text("Uzavře aktuální katalog..."));
        QCOMPARE(p.WorkButtons(), kOpenNoneMarked);
        // After opening through the dialog the list is unsorted, in file order. Start-up instead
        // leaves SortColumn at 0.
        QCOMPARE(p.page.SortColumn(), -1);
        // Both activities are recorded, so the load reports a check phase and a reading phase. The
        // indicator must be idle again afterwards.
        QVERIFY(p.busy.activities.contains(Text("Kontrola katalogu...")));
        QVERIFY(p.busy.activities.contains(Text("Načítám katalog...")));
        QVERIFY(!p.busy.busy);
    }

    void filesThatOpenNoCatalog_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("message");
        // In each row, create tells whether the file is written at all. message tells whether the
        // failure is reported: a trailing blank line or an empty file is reported, while a bare
        // header or a missing file fails silently.
        QTest::newRow("blank line") << QByteArray::fromStdString(kCatalog + "\r\n") << true << true;
        QTest::newRow("empty file") << QByteArray() << true << true;
        QTest::newRow("header only") << QByteArray::fromStdString(kHeader + "\r\n") << true << false;
        QTest::newRow("missing file") << QByteArray() << false << false;
    }
    void filesThatOpenNoCatalog()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, create);
        QFETCH(bool, message);
        Page6 p;
        // A catalog open before is replaced: its rows go too.
        p.page.SetCatalogPath(p.Write("good.kvk", kCatalog));
        // A good catalog is loaded first, so each row also checks that a failed load empties the
        // previously shown rows instead of keeping them.
        p.page.NactiKatalog(p.page.CatalogPath());
        QCOMPARE(p.List()->model()->rowCount(), 3);
        const QString path = create ? p.Write("other.kvk", bytes.toStdString())
                                    : QString::fromStdString((p.dir / "none.kvk").string());
        p.page.NactiKatalog(path);

        const QStringList expected =
            message ? QStringList{Text(
                          "Chyba načítání souboru, pravděpodobně\rse nejedná o soubor katalogu Korvan")}
                    : QStringList{};
        QCOMPARE(p.platform.messages, expected);
        QCOMPARE(p.page.Table().Count(), std::size_t{0});
        QCOMPARE(p.List()->model()->rowCount(), 0);
        // After a failed load the caption ends with a full stop. The closing test expects the same
        // words without it.
        QCOMPARE(p.Caption(), Text("Není otevřen žádný katalog."));
        QCOMPARE(p.WorkButtons(), kAllOff);
        QCOMPARE(p.Button("BitBtn29")->text(), Text("&Otevřít"));
        QVERIFY(!p.busy.busy);
    }

    void dialogWithoutACatalogLeavesNoneOpen()
    {
        Page6 p;
        // The typed name gets ".kvk" appended and is kept as the page's path, although no such
        // file exists and no message is shown.
        p.Open(QString::fromStdString((p.dir / "typed").string())); // no such file, ".kvk" added
        QCOMPARE(p.page.CatalogPath(), QString::fromStdString((p.dir / "typed.kvk").string()));
        // An empty string is the scripted dialog's cancel. The second click therefore shows a
        // second dialog, because no catalog was loaded by the first.
        p.platform.openFiles.push_back(QString()); // cancelled
        QTest::mouseClick(p.Button("BitBtn29"), Qt::LeftButton);
        QCOMPARE(p.platform.dialogTitles.size(), 2);
        QVERIFY(p.platform.messages.isEmpty());
        QCOMPARE(p.WorkButtons(), kAllOff);
        QCOMPARE(p.Button("BitBtn29")->text(), Text("&Otevřít"));
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    void sortingByClickedColumns()
    {
        Page6 p;
        p.page.OpenAtStartup(p.Write("cd.kvk", kCatalog));
        p.page.show();
        // The window must be exposed, because header clicks need a laid-out, visible header.
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        // Start-up leaves SortColumn at 0: the first click on "skladba" sorts it descending.
        p.ClickHeader(0);
        // Descending, case-insensitive: c.mp3, then b.mp3, then A.mp3. The second click on the
        // same column reverses the order.
        QCOMPARE(p.Column(0), (QStringList{Text("c.mp3"), Text("b.mp3"), Text("A.mp3")}));
        p.ClickHeader(0);
        QCOMPARE(p.Column(0), (QStringList{Text("A.mp3"), Text("b.mp3"), Text("c.mp3")}));
        // Labels sort as text, a-z without case: "cd 1" < "CD 10" < "CD 2".
        p.ClickHeader(2);
        QCOMPARE(p.Column(2), (QStringList{Text("cd 1"), Text("CD 10"), Text("CD 2")}));
        p.ClickHeader(2);
        // A repeated click on the same column toggles the direction, here back to descending.
        QCOMPARE(p.Column(2), (QStringList{Text("CD 2"), Text("CD 10"), Text("cd 1")}));
        QCOMPARE(p.page.SortDescending(), true);
        // A reload keeps the chosen order; the numbers still name the records.
        p.page.NactiKatalog(p.page.CatalogPath());
        QCOMPARE(p.Column(2), (QStringList{Text("CD 2"), Text("CD 10"), Text("cd 1")}));
        QCOMPARE(p.Column(CatalogListModel::kNumberColumn), (QStringList{Text("1"), Text("2"), Text("3")}));
        // A column not sorted before starts ascending. The empty album of record 2 comes first,
        // then Album (record 1), then Zeta (record 3), so the hidden numbers read 2, 1, 3.
        p.ClickHeader(1);
        QCOMPARE(p.Column(1), (QStringList{QString(), Text("Album"), Text("Zeta")}));
        QCOMPARE(p.Column(CatalogListModel::kNumberColumn), (QStringList{Text("2"), Text("1"), Text("3")}));
    }

    void markingRowsDrivesTheDeleteButton()
    {
        Page6 p;
        p.page.OpenAtStartup(p.Write("cd.kvk", kCatalog));
        // After this sort by disk label, ascending from start-up, row 0 holds record 3 and row 2
        // holds record 1. The rows' positions therefore differ from their record numbers.
        korvan::test::ClickHeader(&p.page, "ListView6", 2); // marks follow the records, not the row positions
        p.Mark(0, true);
        QVERIFY(p.Button("BitBtn25")->isEnabled());
        p.Mark(2, true);
        // The expected list is built from RecordNumberAt for the marked rows, taken in row order.
        QCOMPARE(p.page.ListModel().MarkedRecordNumbers(),
                 (std::vector<std::size_t>{p.page.ListModel().RecordNumberAt(0),
                                           p.page.ListModel().RecordNumberAt(2)}));
        p.Mark(0, false);
        // One row is still marked, so delete stays enabled. It turns off only once no row is
        // marked.
        QVERIFY(p.Button("BitBtn25")->isEnabled());
        p.Mark(2, false);
        QVERIFY(!p.Button("BitBtn25")->isEnabled());
        p.Mark(1, true);
        // A load loses the marks.
        p.page.NactiKatalog(p.page.CatalogPath());
        QVERIFY(!p.Button("BitBtn25")->isEnabled());
        QVERIFY(p.page.ListModel().MarkedRecordNumbers().empty());
    }

    void selectingARowShowsItsDetails()
    {
        Page6 p;
        p.page.OpenAtStartup(p.Write("cd.kvk", kCatalog));
        const auto select = [&](int row) {
            // ClearAndSelect together with Rows replaces the selection with the whole row. That
            // selection change is what the details panel follows.
            p.List()->selectionModel()->select(p.List()->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
        };
        select(0);
        const struct {
            const char* edit;
            const char* text;
        } first[]{
            {"Edit19", " E:\\Hudba\\Album\\b.mp3"},
            {"Edit20", " CD 2"},
            {"Edit22", " 2 kB"},
            {"Edit23", " 128 kbps, 44100 Hz Joint Stereo "},
            {"Edit24", " FFFFFFFF"},
            {"Edit25", " 1.1.2004"},
            {"Edit33", " 0:04:10"},
            {"Edit26", " Píseň"},
            {"Edit27", " Alb"},
            {"Edit28", " Art"},
            {"Edit29", " Rock"},
            {"Edit31", " 1999"},
            {"Edit30", " 3"},
            {"Edit32", " kom"},
        };
        for (const auto& e : first)
            QCOMPARE(p.Edit(e.edit)->text(), Text(e.text));

        select(1); // no CRC, no tag: those edits empty, the rest filled
        QCOMPARE(p.Edit("Edit24")->text(), QString());
        // With no tag, the title edit still gets its leading space, while the CRC edit stays fully
        // empty.
        QCOMPARE(p.Edit("Edit26")->text(), Text(" "));
        QCOMPARE(p.Edit("Edit22")->text(), Text(" 2 kB"));
        // This record's date value differs from record 1's, and the panel shows a time after the
        // date, where record 1 shows the date alone.
        QCOMPARE(p.Edit("Edit25")->text(), Text(" 1.1.2004 1:00:00"));

        select(2); // size and date that are no numbers or no date: left empty
        QCOMPARE(p.Edit("Edit22")->text(), QString());
        QCOMPARE(p.Edit("Edit25")->text(), QString());
        // A CRC of 0 is shown padded to eight digits, unlike an empty CRC field.
        QCOMPARE(p.Edit("Edit24")->text(), Text(" 00000000"));
    }

    void closingClearsListDetailsAndPath()
    {
        Page6 p;
        const QString path = p.Write("cd.kvk", kCatalog);
        p.Open(path);
        // A row is selected first, so the test can check that closing also empties the details
        // panel.
        p.List()->selectionModel()->select(p.List()->model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(!p.Edit("Edit19")->text().isEmpty());
        // The spy is created after opening, so its first emission comes from the close.
        QSignalSpy pathSpy(&p.page, &CatalogPage::CatalogPathChanged);

        QTest::mouseClick(p.Button("BitBtn29"), Qt::LeftButton);
        QCOMPARE(p.List()->model()->rowCount(), 0);
        QCOMPARE(p.Edit("Edit19")->text(), QString());
        QCOMPARE(p.page.CatalogPath(), QString());
        QCOMPARE(pathSpy.value(0).value(0).toString(), QString());
        QCOMPARE(p.Caption(), Text("Není otevřen žádný katalog"));
        QCOMPARE(p.Button("BitBtn29")->text(), Text("&Otevřít"));
        QCOMPARE(p.Button("BitBtn29")->toolTip(), Text("Otevře katalog..."));
        QCOMPARE(p.WorkButtons(), kAllOff);
        QVERIFY(p.busy.activities.contains(Text("Uzavírám katalog...")));
        QVERIFY(!p.busy.busy);

        // The next click opens the dialog again.
        p.Open(path);
        // Only two dialogs appear in total, because closing showed none.
        QCOMPARE(p.platform.dialogTitles.size(), 2);
        QCOMPARE(p.page.Table().Count(), std::size_t{3});
    }

    // A catalog whose one record has a 2 MB path: the list shows its rows for the first time while
    // the LED is still red, as after every load.
    void theLoadedRowsArePaintedWhileTheLedIsRed()
    {
        TempDir dir;
        // 2 << 20 gives 2,097,152 'a' characters in the first record's path. The second record is
        // short.
        const std::string longName = "E:\\" + std::string(2 << 20, 'a') + ".mp3;CD 1;1;;;;0;;;;;;;\r\n";
        korvan::test::WriteText(dir / "long.kvk",
                                kHeader + "\r\n" + longName + "E:\\b.mp3;CD 1;1;;;;0;;;;;;;\r\n");
        ScriptedPlatform platform;
        PaintingBusy busy;
        CatalogPage page(platform, busy);
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The filter goes on only after exposure, so paints of the empty list are not recorded.
        // The first entry is the first paint after the load begins.
        page.findChild<QTreeView*>(QStringLiteral("ListView6"))->viewport()->installEventFilter(&busy);
        QVERIFY(page.OpenAtStartup(QString::fromStdString((dir / "long.kvk").string())));
        QVERIFY(!busy.busy);
        QVERIFY(!busy.listPaints.isEmpty());
        // The first recorded paint saw busy as true, so the rows were painted before EndBusy. By
        // the end of the load the indicator is idle again.
        QCOMPARE(busy.listPaints.front(), true);
        // What the cell shows of the long name is its start.
        QVERIFY(page.ListModel().index(0, 0).data().toString().startsWith(QStringLiteral("aaaa")));
    }

    void startUpLoadsAndReportsWhetherACatalogIsOpen()
    {
        Page6 p;
        // OpenAtStartup returns true only when records were loaded.
        QVERIFY(p.page.OpenAtStartup(p.Write("cd.kvk", kCatalog)));
        QCOMPARE(p.Button("BitBtn29")->text(), Text("&Zavřít"));
        Page6 q;
        QVERIFY(!q.page.OpenAtStartup(q.Write("h.kvk", kHeader)));
        // The path stays for a catalog without records, so that adding can write to it.
        QCOMPARE(q.page.CatalogPath(), QString::fromStdString((q.dir / "h.kvk").string()));
        // An empty path reports false and shows no message, like the header-only file above.
        QVERIFY(!q.page.OpenAtStartup(QString()));
        QVERIFY(q.platform.messages.isEmpty());
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test.
// The .moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(CatalogPageTest)
#include "CatalogPageTest.moc"
