// A disk's update made on the catalog tab is journaled so that the main window's undo takes it
// back: the catalog returns byte for byte and the tab shows it again.
#include "support/TestSupport.h"
#include "support/ui/CatalogDisk.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"
#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/Settings.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>

namespace fs = std::filesystem;
using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::TForm1;

class DiskUpdateUndoTest : public QObject {
    Q_OBJECT
private slots:
    void anUpdateIsTakenBack()
    {
        WindowTestEnv env;
        // The disk folder and the catalog file both live in the environment's "cds" folder.
        const fs::path folder = env.MakeFolder(QStringLiteral("cds")).toStdString();
        const fs::path disk = folder / "disk";
        const fs::path catalog = folder / "cd.kvk";
        fs::create_directories(disk);
        korvan::test::CopyFixture("tag-v11-id3tool.mp3", disk, "a.mp3");
        korvan::test::CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", disk, "b.mp3");
        // The hand-written record takes record number 1 ahead of anything CatalogueDisk adds under
        // "CD07".
        korvan::test::WriteText(catalog,
                                std::string(korvan::kCatalogHeader) + "\r\nE:\\x.mp3;CD 1;1;;;;0;;;;;;;\r\n");
        QVERIFY(korvan::test::CatalogueDisk(catalog, disk, "CD07"));
        // This snapshot is taken after cataloguing, and it is what the undo must give back byte
        // for byte.
        const korvan::test::Bytes before = korvan::test::ReadBytes(catalog);
        // Removing a.mp3 and adding c.mp3 changes the disk, so updating it has to rewrite the
        // catalog.
        fs::remove(disk / "a.mp3");
        korvan::test::CopyFixture("vbr-xing-mpeg1-44k.mp3", disk, "c.mp3");

        // The stored catalog is loaded when the window starts, and the platform's directory answer
        // points the update at the disk folder.
        korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"),
                                  QString::fromStdString(catalog.string()));
        ScriptedPlatform platform;
        platform.directories = {QString::fromStdString(disk.string())};
        platform.dialogResults = {QDialog::Accepted, QDialog::Accepted}; // the report, the undo's preview
        TForm1 form(platform);
        form.show();
        auto* page = form.findChild<korvan::ui::CatalogPage*>();
        // RowOfRecord turns record number 2 into its row in the view, and the whole row is
        // selected so that the update knows which disk to refresh.
        page->ListView()->selectionModel()->select(
            page->ListModel().index(page->ListModel().RowOfRecord(2), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Find<QPushButton>(page, "BitBtn32")->click();
        QVERIFY(korvan::test::ReadBytes(catalog) != before);
        // Three records remain: the hand-written one and the disk's two files, with a.mp3 swapped
        // for c.mp3.
        QCOMPARE(page->Table().Count(), std::size_t{3});

        Find<QAction>(&form, "UndoLastChange")->trigger();
        QVERIFY(korvan::test::ReadBytes(catalog) == before);
        QCOMPARE(page->Table().Count(), std::size_t{3});
        // Records are numbered from 1 to Count(); finding a.mp3 again shows the tab re-read the
        // restored file instead of only restoring the bytes.
        bool reloaded = false; // a.mp3 is back in the tab's table
        for (std::size_t n = 1; n <= page->Table().Count(); ++n)
            reloaded = reloaded || page->Table().Record(n).Path().ends_with("a.mp3");
        QVERIFY(reloaded);
        QVERIFY2(platform.unexpected.isEmpty(), qPrintable(platform.unexpected.join(QLatin1Char(','))));
        // The update's report comes first, then the undo's preview, and both were accepted by the
        // two queued results.
        QCOMPARE(platform.dialogsShown, (QStringList{QStringLiteral("FormReport"), QStringLiteral("Form2")}));
    }
};

QTEST_MAIN(DiskUpdateUndoTest)
#include "DiskUpdateUndoTest.moc"
