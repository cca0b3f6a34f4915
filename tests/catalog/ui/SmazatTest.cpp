// "&Smazat" on page 6: the question, the rewrite of the marked records, the reload, and the cases
// that change nothing (No, a write-protected catalog, a failing rewrite, a file changed on disk).
#include "support/FailingSystem.h"
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogDeleteAction.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/Journal.h"
#include "shell/Settings.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

using korvan::test::HasTemporary;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::CatalogPage;
namespace fs = std::filesystem;

namespace {

// The disks are CD 2, CD 1 and CD 3 in file order, so sorting by disk turns b, c, a into c, b, a.
// Record n is the n-th of these lines.
const std::string kHeader = std::string(korvan::kCatalogHeader) + "\r\n";
const std::string kR1 = "E:\\b.mp3;CD 2;1;;;;0;;;;;;;\r\n";
const std::string kR2 = "E:\\c.mp3;CD 1;2;;;;0;;;;;;;\r\n";
const std::string kR3 = "E:\\a.mp3;CD 3;3;;;;0;;;;;;;\r\n";
const std::string kCatalog = kHeader + kR1 + kR2 + kR3;

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The bytes are returned unchanged, including the \r\n line ends, so the file can be compared with
// kCatalog and the other strings exactly.
std::string ReadText(const fs::path& path)
{
    const auto bytes = korvan::test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// dir is declared before catalog, which is built from it, and platform and busy are declared
// before page, which is constructed with them.
struct Page6 {
    TempDir dir;
    fs::path catalog = dir / "cd.kvk";
    ScriptedPlatform platform;
    RecordingBusy busy;
    CatalogPage page{platform, busy};

    explicit Page6(const std::string& content = kCatalog)
    {
        korvan::test::WriteText(catalog, content);
        // The catalog is loaded the way it would be at startup, so the page starts with three
        // records and no marks.
        page.OpenAtStartup(QString::fromStdString(catalog.string()));
    }
    QPushButton* Smazat() { return page.findChild<QPushButton*>(QStringLiteral("BitBtn25")); }
    QTreeView* List() { return page.findChild<QTreeView*>(QStringLiteral("ListView6")); }
    void Mark(int row)
    {
        // Sets the row's check state through the model, as ticking its box would.
        List()->model()->setData(List()->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < List()->model()->rowCount(); ++row)
            names << List()->model()->index(row, 0).data().toString();
        return names;
    }
    void ClickSmazat(bool answer)
    {
        // The answer is queued before the click, because the question is asked during the click.
        platform.answers.push_back(answer);
        QTest::mouseClick(Smazat(), Qt::LeftButton);
    }
};

const QString kQuestion = Text("Opravdu odstranit označené položky z katalogu ?");
const QString kFailed =
    Text("Chyba při mazání ! Soubor s katalogem je\rpravděpodobně chráněn proti zápisu...");
const QString kChanged =
    Text("Katalog byl mezitím změněn jiným programem a byl znovu načten.\rOznačte prosím "
         "položky ke smazání znovu.");

} // namespace

class SmazatTest : public QObject {
    Q_OBJECT
private slots:
    // The deletion is journaled with its removed line unless the settings turn the journal off; a
    // journal that cannot be written leaves the catalog as it was and says so in Czech.
    void theJournalRecordsTheDeletionOrRefusesIt()
    {
        TempDir state;
        // The journal folder is set through this environment variable for each case and restored
        // to its earlier value at the end.
        const QByteArray journalBefore = qgetenv("KORVAN2_JOURNAL_DIR");
        const fs::path notAFolder = state / "file";
        // A regular file where the journal folder should be, so that writing the journal fails.
        korvan::test::WriteText(notAFolder, "");
        struct Case {
            fs::path journal;
            bool journalOn;
            std::size_t batches;
        };
        // Journal on gives one batch file, journal off gives none, and a journal path that is a
        // file gives none and the deletion is refused.
        const Case cases[] = {{state / "journal", true, 1}, {state / "off", false, 0}, {notAFolder, true, 0}};
        for (const Case& c : cases) {
            qputenv("KORVAN2_JOURNAL_DIR", QByteArray::fromStdString(c.journal.string()));
            Page6 p;
            korvan::Settings settings;
            settings.writeJournal = c.journalOn;
            p.page.UseSettings(settings);
            // The list is unsorted, so row 1 is the second line of the file.
            p.Mark(1); // c.mp3, record 2
            p.ClickSmazat(true);
            QCOMPARE(korvan::JournalBatchFiles(c.journal).size(), c.batches);
            if (c.journal == notAFolder) {
                QCOMPARE(p.platform.messages.size(), 1);
                QVERIFY2(p.platform.messages[0].startsWith(
                             Text("Deník změn nelze zapsat, katalog nebyl změněn:\r") +
                             QString::fromStdString(notAFolder.string()) + QStringLiteral(": ")),
                         qPrintable(p.platform.messages[0]));
                QCOMPARE(ReadText(p.catalog), kCatalog);
                continue;
            }
            QVERIFY(p.platform.messages.isEmpty());
            QCOMPARE(ReadText(p.catalog), kHeader + kR1 + kR3);
            if (c.batches == 0)
                continue;
            korvan::JournalBatchRecord batch;
            // A read that succeeds returns a value that tests false.
            QVERIFY(!korvan::ReadJournalBatch(korvan::JournalBatchFiles(c.journal)[0], batch));
            QCOMPARE(batch.header.source, std::string("window"));
            QCOMPARE(batch.catalogChanges.back().removed,
                     (std::vector<korvan::JournalCatalogLine>{{2, kR2.substr(0, kR2.size() - 2)}}));
        }
        qputenv("KORVAN2_JOURNAL_DIR", journalBefore);
    }

    // The list is sorted by disk first: rows carry their record numbers, so the marked rows' records
    // go whatever the order.
    void yesDeletesTheMarkedRecordsAndReloads()
    {
        Page6 p;
        korvan::test::ClickHeader(&p.page, "ListView6", 2); // by disk
        QCOMPARE(p.Names(), (QStringList{Text("c.mp3"), Text("b.mp3"), Text("a.mp3")}));
        // Sorted by disk, row 0 is record 2 and row 2 is record 3. Deleting by record number
        // removes c and a and keeps only b's line.
        p.Mark(0); // c.mp3, record 2
        p.Mark(2); // a.mp3, record 3
        QVERIFY(p.Smazat()->isEnabled());
        p.ClickSmazat(true);

        QCOMPARE(p.platform.questions, QStringList{kQuestion});
        QVERIFY(p.platform.messages.isEmpty());
        QCOMPARE(ReadText(p.catalog), kHeader + kR1);
        // The rewrite leaves no temporary file in the catalog's folder.
        QVERIFY(!HasTemporary(p.dir));
        QCOMPARE(p.page.Table().Count(), size_t{1});
        QCOMPARE(p.Names(), QStringList{Text("b.mp3")});
        QVERIFY(!p.Smazat()->isEnabled());
        QVERIFY(p.busy.activities.contains(Text("Probíhá mazání...")));
        QVERIFY(!p.busy.busy);
    }

    // After deleting from a sorted list the arrow tells the truth: it shows only while the rows
    // stand in that column's order.
    void theSortArrowMatchesTheRowsAfterDeleting()
    {
        Page6 p;
        korvan::test::ClickHeader(&p.page, "ListView6", 2); // by disk: c, b, a
        p.Mark(2);                                          // a.mp3
        p.ClickSmazat(true);
        const QHeaderView* header = p.List()->header();
        // Either result is accepted. With the arrow shown on column 2, the remaining rows must
        // still be in disk order, c then b; with no arrow, they are in file order, b then c.
        if (header->isSortIndicatorShown()) {
            QCOMPARE(header->sortIndicatorSection(), 2);
            QCOMPARE(p.Names(), (QStringList{Text("c.mp3"), Text("b.mp3")}));
        } else {
            QCOMPARE(p.Names(), (QStringList{Text("b.mp3"), Text("c.mp3")}));
        }
    }

    void deletingEveryRecordLeavesTheHeaderAndThePath()
    {
        Page6 p;
        for (int row = 0; row < 3; ++row)
            p.Mark(row);
        p.ClickSmazat(true);
        // Deleting every record keeps the header line and the catalog path.
        QCOMPARE(ReadText(p.catalog), kHeader);
        QCOMPARE(p.page.Table().Count(), size_t{0});
        QCOMPARE(p.page.CatalogPath(), QString::fromStdString(p.catalog.string()));
        QVERIFY(!p.Smazat()->isEnabled());
    }

    void noKeepsFileAndMarks()
    {
        Page6 p;
        p.Mark(1);
        p.ClickSmazat(false);
        QCOMPARE(p.platform.questions, QStringList{kQuestion});
        QCOMPARE(ReadText(p.catalog), kCatalog);
        QVERIFY(!HasTemporary(p.dir));
        // After No the mark on record 2 stays, so Smazat stays enabled.
        QCOMPARE(p.page.ListModel().MarkedRecordNumbers(), std::vector<std::size_t>{2});
        QVERIFY(p.Smazat()->isEnabled());
        QVERIFY(!p.busy.busy);
    }

    void writeProtectedCatalogShowsTheErrorWithoutAsking()
    {
        Page6 p;
        // Mode 0444 makes the catalog read-only. The error is shown before any question, and the
        // mark on record 1, unsorted row 0, is kept.
        QCOMPARE(::chmod(p.catalog.c_str(), 0444), 0);
        p.Mark(0);
        QTest::mouseClick(p.Smazat(), Qt::LeftButton);
        QVERIFY(p.platform.questions.isEmpty());
        QCOMPARE(p.platform.messages, QStringList{kFailed});
        QCOMPARE(ReadText(p.catalog), kCatalog);
        QVERIFY(!HasTemporary(p.dir));
        QCOMPARE(p.page.ListModel().MarkedRecordNumbers(), std::vector<std::size_t>{1});
    }

    void aFailingRewriteShowsTheErrorAndKeepsTheCatalog()
    {
        Page6 p;
        korvan::test::FailingSystem::Faults faults;
        // The fault is injected at the Rename step. The message and the untouched catalog show
        // that nothing is changed, and no temporary file is left.
        faults.failAt = korvan::FaultPoint::Rename;
        korvan::test::FailingSystem failing(faults);
        p.Mark(0);
        p.ClickSmazat(true);
        QCOMPARE(p.platform.messages, QStringList{kFailed});
        QCOMPARE(ReadText(p.catalog), kCatalog);
        QVERIFY(!HasTemporary(p.dir));
        QVERIFY(!p.busy.busy);
    }

    void aCatalogChangedOnDiskIsReloadedInsteadOfDeleting()
    {
        Page6 p;
        p.Mark(0);
        // A line is appended after the page has loaded, and a false return means the append
        // succeeded. Smazat then finds the file changed, reloads it with 4 records and clears the
        // marks instead of asking or deleting.
        QVERIFY(!korvan::AppendCatalogLine(p.catalog, "F:\\d.mp3;CD 4;4;;;;0;;;;;;;"));
        const std::string appended = ReadText(p.catalog);
        QTest::mouseClick(p.Smazat(), Qt::LeftButton);
        QVERIFY(p.platform.questions.isEmpty());
        QCOMPARE(p.platform.messages, QStringList{kChanged});
        QCOMPARE(ReadText(p.catalog), appended);
        QCOMPARE(p.page.Table().Count(), size_t{4});
        QVERIFY(!p.page.ListModel().AnyMarked());
        QVERIFY(!p.Smazat()->isEnabled());
        QVERIFY(!HasTemporary(p.dir));
    }
};

QTEST_MAIN(SmazatTest)
#include "SmazatTest.moc"
