// "Aktualizovat..." and "Ověřit" on page 6: the disk of the selected record against its folder, the
// update's report applied or discarded, the question before a folder that is not the disk, and
// the check's list of missing and changed files, which never writes.
#include "support/FailingSystem.h"
#include "support/TestSupport.h"
#include "support/ui/CatalogDisk.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/CatalogReportWindow.h"
#include "shell/Journal.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <set>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::CatalogPage;
using korvan::ui::CatalogReportWindow;
namespace fs = std::filesystem;

namespace {

const std::string kOtherBefore = "E:\\x.mp3;CD 1;1;;;;0;;;;;;;\r\n";
const std::string kOtherAfter = "E:\\y.mp3;cd07;2;;5;;0;;;;;;;\r\n"; // differs from CD07 in case only

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

std::string ReadText(const fs::path& path)
{
    const auto bytes = korvan::test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// The busy indicator with a hook where the window would handle its messages: a test clicks there
// as a user would in the middle of a read.
class BreathingBusy final : public korvan::ui::IBusyIndicator {
public:
    bool busy = false;
    std::function<void()> onBreath;
    void BeginBusy(const QString&) override { busy = true; }
    void SetProgress(int) override {}
    void SetActivity(const QString&) override {}
    void EndBusy() override { busy = false; }
    void ProcessMessages() override
    {
        if (onBreath)
            onBreath();
    }
};

// A catalog of another disk's record, disk CD07 (a.mp3, b.mp3, c.mp3 as catalogued from its
// folder), and a record of a disk whose label differs from CD07 in case alone; the catalog tab
// with it loaded and a record of CD07 selected.
struct Page6 {
    WindowTestEnv env;
    korvan::test::TempDir dir;
    fs::path disk = dir / "disk";
    fs::path catalog = dir / "cat.kvk";
    ScriptedPlatform platform;
    BreathingBusy busy;
    CatalogPage page{platform, busy};
    std::string before;

    Page6()
    {
        fs::create_directories(disk);
        korvan::test::CopyFixture("tag-v11-id3tool.mp3", disk, "a.mp3");
        korvan::test::CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", disk, "b.mp3");
        korvan::test::CopyFixture("tag-cp1250-id3tool.mp3", disk, "c.mp3");
        korvan::test::WriteText(catalog, std::string(korvan::kCatalogHeader) + "\r\n" + kOtherBefore);
        if (!korvan::test::CatalogueDisk(catalog, disk, "CD07"))
            qFatal("cannot catalogue the disk");
        before = ReadText(catalog) + kOtherAfter;
        korvan::test::WriteText(catalog, before);
        page.OpenAtStartup(QString::fromStdString(catalog.string()));
        SelectRecord(2);
    }
    void SelectRecord(std::size_t number)
    {
        QTreeView* list = page.ListView();
        list->selectionModel()->select(page.ListModel().index(page.ListModel().RowOfRecord(number), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(&page, button), Qt::LeftButton); }
    // The disk's file names the catalog holds now, by the record's path.
    std::set<std::string> DiskNames()
    {
        korvan::CatalogTable table;
        if (korvan::LoadCatalog(catalog, table).status != korvan::CatalogLoadStatus::Loaded)
            return {};
        std::set<std::string> names;
        for (std::size_t n = 1; n <= table.Count(); ++n)
            if (table.Record(n).DiskLabel() == "CD07")
                names.insert(fs::path(std::string(table.Record(n).Path())).filename().string());
        return names;
    }
};

// What the report window showed when the script saw it.
struct Seen {
    bool shown = false;
    QString title;
    QString summary;
    QList<QStringList> rows;
    bool applyButton = false;
};

std::function<void(QDialog*)> ReadReportThenPress(Seen& seen, const char* button)
{
    return [&seen, button](QDialog* dialog) {
        auto* report = qobject_cast<CatalogReportWindow*>(dialog);
        QVERIFY(report != nullptr);
        seen.shown = true;
        seen.title = report->windowTitle();
        seen.summary = report->Summary();
        for (int row = 0; row < report->RowCount(); ++row)
            seen.rows << report->RowTexts(row);
        seen.applyButton = Find<QPushButton>(report, "BitBtn1")->isVisible();
        QTest::mouseClick(Find<QPushButton>(report, button), Qt::LeftButton);
    };
}

bool HasRow(const QList<QStringList>& rows, const QString& kind, const QString& oldEnd, const QString& newEnd)
{
    return std::any_of(rows.begin(), rows.end(), [&](const QStringList& row) {
        return row.size() >= 4 && row[0] == kind &&
               (oldEnd.isEmpty() ? row[1].isEmpty() : row[1].endsWith(oldEnd)) &&
               (newEnd.isEmpty() ? row[3].isEmpty() : row[3].endsWith(newEnd));
    });
}

} // namespace

class AktualizaceTest : public QObject {
    Q_OBJECT
private slots:
    // a.mp3 gone, b.mp3 renamed, d.mp3 new, c.mp3 as it was: the report lists the three changes
    // and counts every class. "&Zrušit" leaves the catalog byte for byte; "&Proveď" rewrites the
    // disk's records alone, journals it and reloads the tab.
    void theReportIsAppliedOrDiscarded_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("discarded") << false;
        QTest::newRow("applied") << true;
    }
    void theReportIsAppliedOrDiscarded()
    {
        QFETCH(bool, apply);
        Page6 p;
        fs::remove(p.disk / "a.mp3");
        fs::rename(p.disk / "b.mp3", p.disk / "b2.mp3");
        korvan::test::CopyFixture("vbr-xing-mpeg1-44k.mp3", p.disk, "d.mp3");

        Seen seen;
        p.platform.directories.push_back(QString::fromStdString(p.disk.string()));
        p.platform.dialogScripts.push_back(ReadReportThenPress(seen, apply ? "BitBtn1" : "BitBtn2"));
        p.Click("BitBtn32");

        QVERIFY2(p.platform.unexpected.isEmpty(), qPrintable(p.platform.unexpected.join(QLatin1Char(','))));
        QVERIFY2(p.platform.messages.isEmpty(), qPrintable(p.platform.messages.join(QLatin1Char('\n'))));
        QVERIFY(p.platform.questions.isEmpty());
        QVERIFY(seen.shown);
        QVERIFY(seen.applyButton);
        QCOMPARE(seen.title, Text("Aktualizace disku „CD07“"));
        for (const char* count : {"beze změny: 1", "odstraněn: 1", "přidán: 1", "přesunut: 1",
                                  "upraven tag: 0", "změněn obsah: 0", "nelze určit: 0"})
            QVERIFY2(seen.summary.contains(Text(count)), qPrintable(seen.summary));
        QCOMPARE(seen.rows.size(), 3); // the kept record is only counted
        QVERIFY(HasRow(seen.rows, Text("odstraněn"), Text("a.mp3"), QString()));
        QVERIFY(HasRow(seen.rows, Text("přesunut"), Text("b.mp3"), Text("b2.mp3")));
        QVERIFY(HasRow(seen.rows, Text("přidán"), QString(), Text("d.mp3")));

        const std::string after = ReadText(p.catalog);
        const std::size_t batches = korvan::JournalBatchFiles(p.env.JournalFolder()).size();
        if (!apply) {
            QCOMPARE(after, p.before);
            QCOMPARE(batches, std::size_t{0});
            QCOMPARE(p.page.Table().Count(), std::size_t{5});
            return;
        }
        QCOMPARE(p.DiskNames(), (std::set<std::string>{"b2.mp3", "c.mp3", "d.mp3"}));
        // The other disks' lines keep their bytes and their places.
        const std::string header = std::string(korvan::kCatalogHeader) + "\r\n";
        QVERIFY(after.starts_with(header + kOtherBefore));
        QVERIFY(after.find(kOtherAfter) != std::string::npos);
        QCOMPARE(batches, std::size_t{1});
        QCOMPARE(p.page.Table().Count(), std::size_t{5});
        QCOMPARE(p.page.ListModel().rowCount(), 5);
    }

    // Nothing is written when the catalog cannot be: write-protected (said before the disk is
    // chosen), changed by another program while the report was shown (reloaded), or a rewrite
    // that fails at its last step.
    void aRefusedUpdateLeavesTheCatalog_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("write-protected") << QStringLiteral("protected");
        QTest::newRow("changed meanwhile") << QStringLiteral("changed");
        QTest::newRow("rename fails") << QStringLiteral("rename");
    }
    void aRefusedUpdateLeavesTheCatalog()
    {
        QFETCH(QString, fault);
        Page6 p;
        fs::remove(p.disk / "a.mp3");
        std::string expected = p.before;
        QString message =
            Text("Chyba při zápisu ! Soubor s katalogem je\rpravděpodobně chráněn proti zápisu...");
        if (fault == QStringLiteral("protected")) {
            QCOMPARE(::chmod(p.catalog.c_str(), 0444), 0);
            message = Text("Do katalogu nelze zapisovat:\n") + QString::fromStdString(p.catalog.string());
        } else {
            p.platform.directories.push_back(QString::fromStdString(p.disk.string()));
            p.platform.dialogScripts.push_back([&](QDialog* report) {
                if (fault == QStringLiteral("changed")) {
                    QVERIFY(!korvan::AppendCatalogLine(p.catalog, "F:\\d.mp3;CD 4;4;;;;0;;;;;;;"));
                    expected = ReadText(p.catalog);
                    message = Text("Katalog byl mezitím změněn jiným programem a byl znovu načten.\r"
                                   "Aktualizaci disku prosím spusťte znovu.");
                }
                QTest::mouseClick(Find<QPushButton>(report, "BitBtn1"), Qt::LeftButton);
            });
        }
        std::optional<korvan::test::FailingSystem> failing;
        if (fault == QStringLiteral("rename"))
            failing.emplace(korvan::test::FailingSystem::Faults{korvan::FaultPoint::Rename});
        p.Click("BitBtn32");
        failing.reset();

        QCOMPARE(p.platform.messages, QStringList{message});
        QCOMPARE(ReadText(p.catalog), expected);
        QVERIFY(!korvan::test::HasTemporary(p.dir));
        QVERIFY(!p.busy.busy);
        QVERIFY(p.page.isEnabled());
        QCOMPARE(p.page.Table().Count(),
                 fault == QStringLiteral("changed") ? std::size_t{6} : std::size_t{5});
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    // A folder that is not the disk would remove every record: the user is asked before any
    // report, and No leaves everything as it was. An unchanged disk has nothing to apply.
    void aFolderThatIsNotTheDiskIsAskedAbout()
    {
        Page6 p;
        const QString empty = QString::fromStdString((p.dir / "empty").string());
        fs::create_directories(p.dir / "empty");
        p.platform.directories.push_back(empty);
        p.platform.answers.push_back(false);
        p.Click("BitBtn32");
        QCOMPARE(p.platform.questions.size(), 1);
        QVERIFY(!p.platform.dialogsShown.contains(QStringLiteral("FormReport")));
        QCOMPARE(ReadText(p.catalog), p.before);

        p.platform.directories.push_back(QString::fromStdString(p.disk.string()));
        p.Click("BitBtn32");
        QCOMPARE(p.platform.questions.size(), 1);
        QCOMPARE(p.platform.messages,
                 QStringList{Text("Záznamy disku „CD07“ odpovídají disku, v katalogu není co měnit.")});
        QVERIFY(!p.platform.dialogsShown.contains(QStringLiteral("FormReport")));
        QCOMPARE(ReadText(p.catalog), p.before);
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    // "Ověřit": all good is said in a message; then a file changed in place and a file gone are
    // listed in the report, which only informs. The catalog never changes.
    void theCheckListsMissingAndChangedFiles()
    {
        Page6 p;
        const QString folder = QString::fromStdString(p.disk.string());
        p.platform.directories.push_back(folder);
        p.Click("BitBtn33");
        QCOMPARE(p.platform.messages,
                 QStringList{Text("Všechny soubory disku „CD07“ (3) odpovídají katalogu.")});

        fs::remove(p.disk / "a.mp3");
        korvan::test::Bytes bytes = korvan::test::ReadBytes(p.disk / "c.mp3");
        bytes[bytes.size() / 2] ^= 0x55; // the same size, other audio
        korvan::test::WriteBytes(p.disk / "c.mp3", bytes);
        Seen seen;
        p.platform.directories.push_back(folder);
        p.platform.dialogScripts.push_back(ReadReportThenPress(seen, "BitBtn2"));
        p.Click("BitBtn33");
        QVERIFY(seen.shown);
        QVERIFY(!seen.applyButton);
        QCOMPARE(seen.title, Text("Ověření disku „CD07“"));
        QCOMPARE(seen.rows.size(), 2);
        QCOMPARE(seen.rows[0][0], Text("chybí"));
        QVERIFY(seen.rows[0][1].endsWith(QStringLiteral("a.mp3")));
        QCOMPARE(seen.rows[1][0], Text("jiný kontrolní součet"));
        QVERIFY(seen.rows[1][1].endsWith(QStringLiteral("c.mp3")));
        QVERIFY2(seen.summary.contains(Text("v pořádku: 1")), qPrintable(seen.summary));
        QCOMPARE(ReadText(p.catalog), p.before);
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    // The button that started a read reads "Sto&p" meanwhile, the others and the list are off;
    // pressed, it ends the read: nothing is shown or written, and the page is as it was.
    void stopEndsARead_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::newRow("update") << QStringLiteral("BitBtn32") << Text("&Aktualizovat...");
        QTest::newRow("check") << QStringLiteral("BitBtn33") << Text("O&věřit");
    }
    void stopEndsARead()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        Page6 p;
        fs::remove(p.disk / "a.mp3"); // something to report, were the read not stopped
        auto* started = p.page.findChild<QPushButton*>(button);
        QCOMPARE(started->text(), caption);
        QStringList captions;
        bool othersOff = false;
        bool pressed = false;
        p.busy.onBreath = [&] {
            if (pressed || !p.page.ReadingDisk())
                return;
            pressed = true;
            captions << started->text();
            othersOff = !Find<QPushButton>(&p.page, "BitBtn24")->isEnabled() &&
                        !Find<QPushButton>(&p.page, "BitBtn29")->isEnabled() &&
                        !p.page.ListView()->isEnabled();
            QTest::mouseClick(started, Qt::LeftButton);
        };
        p.platform.directories.push_back(QString::fromStdString(p.disk.string()));
        QTest::mouseClick(started, Qt::LeftButton);

        QCOMPARE(captions, QStringList{Text("Sto&p")});
        QVERIFY(othersOff);
        QVERIFY(p.platform.messages.isEmpty());
        QVERIFY(p.platform.dialogsShown.isEmpty());
        QCOMPARE(started->text(), caption);
        QVERIFY(Find<QPushButton>(&p.page, "BitBtn24")->isEnabled());
        QVERIFY(Find<QPushButton>(&p.page, "BitBtn29")->isEnabled());
        QVERIFY(p.page.ListView()->isEnabled());
        QVERIFY(!p.busy.busy);
        QCOMPARE(ReadText(p.catalog), p.before);
        QVERIFY(p.platform.unexpected.isEmpty());
    }

    // Both work on the selected record's disk: without a selection they say so and ask nothing.
    void bothNeedASelectedRecord()
    {
        Page6 p;
        p.page.ListView()->selectionModel()->clearSelection();
        p.Click("BitBtn32");
        p.Click("BitBtn33");
        QCOMPARE(p.platform.messages.size(), 2);
        QVERIFY(p.platform.dialogTitles.isEmpty());
        QVERIFY(p.platform.unexpected.isEmpty());
    }
};

QTEST_MAIN(AktualizaceTest)
#include "AktualizaceTest.moc"
