// The windows page 6 opens from its buttons: each one is shown through the platform's dialog call
// and works on the page's catalog; what it changes shows on the page afterwards.
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/porovnani.h"
#include "compare/Checksum.h"
#include "shell/ui/FileSearchThread.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::CatalogPage;
namespace fs = std::filesystem;

namespace {

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

template <typename T> T* Find(const QObject* root, const char* name)
{
    T* child = root->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

std::string CrcText(const fs::path& file)
{
    uint32_t crc = 0;
    if (korvan::FileCrc32(file, crc))
        qFatal("no checksum");
    return korvan::CatalogCrcText(crc);
}

// A catalog of two records on the page; music holds one file the catalog knows by its checksum
// (as "E:\Old\known.mp3") and one it does not.
struct Page6 {
    TempDir dir;
    fs::path catalog = dir / "cd.kvk";
    fs::path music = dir / "music";
    ScriptedPlatform platform;
    RecordingBusy busy;
    CatalogPage page{platform, busy};

    Page6()
    {
        fs::create_directories(music);
        korvan::test::CopyFixture("tag-v11-id3tool.mp3", music, "known.mp3");
        korvan::test::CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music, "new.mp3");
        korvan::test::WriteText(catalog, std::string(korvan::kCatalogHeader) + "\r\n" +
                                             "E:\\Old\\known.mp3;CD 1;4308;;" + CrcText(music / "known.mp3") +
                                             ";;0;;;;;;;\r\n"
                                             "E:\\Old\\other.mp3;CD 1;100;;;;0;;;;;;;\r\n");
        page.OpenAtStartup(Q(catalog));
    }
    ~Page6()
    {
        if (!platform.unexpected.isEmpty())
            qWarning("unexpected platform calls: %s", qPrintable(platform.unexpected.join(QLatin1Char(','))));
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(&page, button), Qt::LeftButton); }
    // Runs the script on the window the next click opens.
    void OnDialog(std::function<void(QDialog*)> script)
    {
        platform.dialogScripts.push_back(std::move(script));
    }
};

} // namespace

class CatalogWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // "&Přidat": the new files are written to the catalog and, once the window closes, listed.
    void addWritesAndTheClosedWindowReloadsThePage()
    {
        Page6 p;
        p.platform.directories.push_back(Q(p.music));
        p.OnDialog([&](QDialog* form) {
            Find<QToolButton>(form, "SpeedButton5")->click();
            Find<QLineEdit>(form, "Edit1")->setText(QStringLiteral("CD 2"));
            QSignalSpy second(Find<korvan::ui::FileSearchThread>(form, "FindFile2"),
                              &korvan::ui::FileSearchThread::Completed);
            Find<QPushButton>(form, "BitBtn1")->click();
            QVERIFY(second.wait(10000));
            QCOMPARE(p.page.ListModel().rowCount(), 2); // not before the window closes
            Find<QPushButton>(form, "BitBtn3")->click();
        });
        p.Click("BitBtn24");
        QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form6")});
        // The known file is a duplicate by checksum; the new one is added.
        QCOMPARE(p.page.Table().Count(), size_t{3});
        QCOMPARE(p.page.ListModel().rowCount(), 3);
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    // With no catalog open, "&Přidat" asks for a new catalog first, which becomes the page's; a
    // cancelled save dialog opens no window.
    void addWithoutACatalogAsksForOneFirst()
    {
        Page6 p;
        p.Click("BitBtn29"); // closes the open catalog
        const QString fresh = Q(p.dir / "new");
        p.platform.saveFiles = {fresh, QString()};
        QSignalSpy pathChanged(&p.page, &CatalogPage::CatalogPathChanged);
        p.OnDialog([](QDialog*) {});
        p.Click("BitBtn24");
        QCOMPARE(p.page.CatalogPath(), fresh + QStringLiteral(".kvk"));
        QCOMPARE(pathChanged.count(), 1);
        QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form6")});

        p.Click("BitBtn24"); // still no records: asked again, and cancelled
        QCOMPARE(p.page.CatalogPath(), QString());
        QCOMPARE(p.platform.dialogsShown.size(), 1);
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    // "&Najít": choosing a result selects its record on the page and closes the window.
    void findSelectsTheChosenRecordOnThePage()
    {
        Page6 p;
        int closedWith = -1;
        p.OnDialog([&](QDialog* form) {
            QTest::keyClicks(Find<QLineEdit>(form, "Edit1"), QStringLiteral("other"));
            Find<QPushButton>(form, "BitBtn26")->click();
            auto* results = Find<QTreeView>(form, "ListView1");
            QCOMPARE(results->model()->rowCount(), 1);
            results->selectionModel()->select(results->model()->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
            closedWith = form->isVisible() ? -1 : form->result();
        });
        p.Click("BitBtn26");
        QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form7")});
        QCOMPARE(closedWith, int(QDialog::Accepted));
        QCOMPARE(Find<QLineEdit>(&p.page, "Edit19")->text(), Text(" E:\\Old\\other.mp3"));
        QVERIFY(p.platform.messages.isEmpty());
    }

    // "&Informace": the figures of the page's catalog.
    void informationShowsThePagesCatalog()
    {
        Page6 p;
        QString records;
        QString name;
        p.OnDialog([&](QDialog* form) {
            records = Find<QLabel>(form, "Label10")->text();
            name = Find<QLabel>(form, "Label7")->text();
            Find<QPushButton>(form, "BitBtn1")->click();
        });
        p.Click("BitBtn28");
        QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form8")});
        QCOMPARE(records, QStringLiteral("2"));
        QCOMPARE(name, Q(p.catalog));
    }

    // "Po&rovnat": the folder's files are told against the page's catalog.
    void compareReadsThePagesCatalog()
    {
        Page6 p;
        p.platform.directories.push_back(Q(p.music));
        QStringList rows;
        p.OnDialog([&](QDialog* form) {
            Find<QToolButton>(form, "SpeedButton5")->click();
            QSignalSpy finished(qobject_cast<korvan::ui::TForm9*>(form), &korvan::ui::TForm9::RunFinished);
            Find<QPushButton>(form, "BitBtn1")->click();
            QVERIFY(finished.wait(10000));
            auto* list = Find<QTreeWidget>(form, "ListView1");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0);
        });
        p.Click("BitBtn27");
        QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form9")});
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.front().contains(QStringLiteral("known.mp3")), qPrintable(rows.front()));
    }

    // "&Export" with nothing marked: No to the whole-catalog question opens nothing; Yes opens the
    // window, whose Start writes the file beside the catalog.
    void exportAsksForTheWholeCatalogThenWritesIt()
    {
        Page6 p;
        p.platform.answers = {false, true};
        p.Click("BitBtn30");
        QVERIFY(p.platform.dialogsShown.isEmpty());
        int closedWith = -1;
        p.OnDialog([&](QDialog* form) {
            Find<QRadioButton>(form, "RadioButton2")->click();
            Find<QPushButton>(form, "BitBtn1")->click();
            closedWith = form->isVisible() ? -1 : form->result();
        });
        p.Click("BitBtn30");
        QCOMPARE(p.platform.questions,
                 QStringList(2, Text("Nejsou vybrány žádné soubory.Chcete exportovat CELÝ katalog ??")));
        QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form10")});
        QCOMPARE(closedWith, int(QDialog::Accepted));
        const auto csv = korvan::test::ReadBytes(p.dir / "cd.csv");
        const std::string text(csv.begin(), csv.end());
        QVERIFY(text.find("other.mp3") != std::string::npos);
        QVERIFY(text.find("known.mp3") != std::string::npos);
    }
    // Esc is the cancel button's key: "&Konec" closes the idle add window; the find and compare
    // windows have nothing to stop while idle, so it leaves them open. (Mid-run: the add and
    // compare window tests.)
    void escapePressesTheCancelButtonOnly_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("add, Konec enabled") << QStringLiteral("BitBtn24") << false;
        QTest::newRow("find, Stop disabled") << QStringLiteral("BitBtn26") << true;
        QTest::newRow("compare, Stop disabled") << QStringLiteral("BitBtn27") << true;
    }
    void escapePressesTheCancelButtonOnly()
    {
        QFETCH(QString, button);
        QFETCH(bool, staysOpen);
        Page6 p;
        bool open = !staysOpen;
        p.OnDialog([&](QDialog* form) {
            QTest::keyClick(form, Qt::Key_Escape);
            open = form->isVisible();
        });
        p.Click(qPrintable(button));
        QCOMPARE(p.platform.dialogsShown.size(), 1);
        QCOMPARE(open, staysOpen);
    }

    // Every catalog window is wide enough for its whole caption in the title bar.
    void titlesShowWhole()
    {
        Page6 p;
        QFont bold = p.page.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        QStringList titles;
        for (const char* button : {"BitBtn24", "BitBtn26", "BitBtn27", "BitBtn28", "BitBtn30"}) {
            p.platform.answers.push_back(true); // export: the whole catalog
            p.OnDialog([&](QDialog* form) {
                titles << form->windowTitle();
                // The caption, an icon and three buttons of a title bar's height.
                const int needed = metrics.horizontalAdvance(form->windowTitle()) + 4 * metrics.height();
                QVERIFY2(form->width() >= needed, qPrintable(QStringLiteral("%1: %2 < %3")
                                                                 .arg(form->windowTitle())
                                                                 .arg(form->width())
                                                                 .arg(needed)));
            });
            p.Click(button);
        }
        QCOMPARE(titles.size(), 5);
        QVERIFY(titles.contains(Text("Informace o aktuálním katalogu")));
        QVERIFY(titles.contains(Text("Export katalogu")));
    }

    // The add and export windows open at the same place every time, centred over the main window.
    void addAndExportOpenAtOnePlace()
    {
        Page6 p;
        QWidget main;
        main.setGeometry(100, 120, 900, 700);
        p.page.setParent(&main);
        struct Unparent {
            QWidget& page;
            ~Unparent() { page.setParent(nullptr); } // the page is not main's to delete
        } unparent{p.page};
        main.show();
        for (const char* button : {"BitBtn24", "BitBtn30"}) {
            QList<QRect> places;
            for (int opening = 0; opening < 3; ++opening) {
                p.platform.answers.push_back(true);
                p.OnDialog([&](QDialog* form) {
                    places << form->geometry();
                    // The window system shifts it by a title bar's height, as it may between showings.
                    form->move(form->pos() + QPoint(0, 20));
                });
                p.Click(button);
            }
            QCOMPARE(places.size(), 3);
            QCOMPARE(places[1], places[0]);
            QCOMPARE(places[2], places[0]);
            QVERIFY(qAbs(places[0].center().x() - main.geometry().center().x()) <= 1);
            QVERIFY(qAbs(places[0].center().y() - main.geometry().center().y()) <= 1);
        }
    }
};

QTEST_MAIN(CatalogWindowsTest)
#include "CatalogWindowsTest.moc"
