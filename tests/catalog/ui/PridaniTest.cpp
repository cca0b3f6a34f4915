/*
 * Drives the add-new-data window TForm6 through its buttons, using a ScriptedPlatform that
 * supplies folder choices, yes/no answers and save names and collects messages, questions and
 * calls it had no script for. Each test gets a fresh temporary folder holding a.mp3, b.mp3 and
 * sub/c.mp3, plus a loaded table whose one record carries b.mp3's checksum. A run is set up by
 * SpeedButton5 (which picks a folder) and Edit1 (the label), and is started with BitBtn1. BitBtn2
 * stops a run and BitBtn3 closes the window. Tests wait on FindFile2's Completed signal, because
 * the catalog is written during that second walk. The last two tests put the window on a real
 * catalog tab to check the reload that follows closing it.
 */
#include "catalog/ui/pridani.h"

#include "catalog/CatalogLoader.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/FileSearchThread.h"
#include "shell/ui/StatusIndicators.h"
#include "support/TestSupport.h"
#include "support/ui/CatalogDisk.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace korvan;
using korvan::test::CopyFixture;
using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::FileSearchThread;
using korvan::ui::TForm6;
namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path)
{
    // QString::fromStdString reads the bytes of path.string() as UTF-8, so every path in these
    // tests is compared in that one form.
    return QString::fromStdString(path.string());
}

// The main window's busy indicator as the catalog tab sees it, with the window system asking for a
// repaint of the catalog list at every turn of the event loop (as it does when the add window
// closes over it): a list that reads a table in the middle of a reload is caught at once.
class RepaintingBusy final : public korvan::ui::IBusyIndicator {
public:
    // Stays null until the constructor of CatalogTabWithAddWindow points it at the list's
    // viewport. Until then ProcessMessages only processes events.
    QWidget* list = nullptr;
    void BeginBusy(const QString&) override {}
    void SetProgress(int) override {}
    void SetActivity(const QString&) override {}
    void EndBusy() override {}
    void ProcessMessages() override
    {
        // repaint() paints at once rather than queueing a paint. A list model that reads the table
        // while the table is being rebuilt therefore does so inside this call, where the failure
        // shows.
        if (list != nullptr)
            list->repaint();
        QCoreApplication::processEvents();
    }
};

// A catalog tab with `records` records loaded and its list on screen, and the add window on it.
struct CatalogTabWithAddWindow {
    // A reference to the test's platform, which must outlive this object. The members are built in
    // declaration order, so platform and busy exist before page is constructed from them.
    ScriptedPlatform& platform;
    RepaintingBusy busy;
    ui::CatalogPage page{platform, busy};
    // The add window is a child of the page and is found by its object name, so the page owns it.
    TForm6& form{*Find<TForm6>(&page, "Form6")};

    CatalogTabWithAddWindow(ScriptedPlatform& p, const fs::path& catalog, int records) : platform(p)
    {
        std::string text = std::string(kCatalogHeader) + "\r\n";
        for (int i = 1; i <= records; ++i)
            text += "E:\\Old\\" + std::to_string(i) + ".mp3;CD 1;4308;;;;0;;;;;;;\r\n";
        korvan::test::WriteText(catalog, text);
        page.resize(700, 500);
        page.show();
        // The repainting hook is set after show(), so repaint() reaches a visible viewport. It is
        // also set before the catalog is loaded, so the load is repainted as well.
        busy.list = page.ListView()->viewport();
        page.SetCatalogPath(Q(catalog));
        page.NactiKatalog(Q(catalog));
    }
    QPushButton* Button(const char* name) { return Find<QPushButton>(&form, name); }
    FileSearchThread* Walk(const char* name) { return Find<FileSearchThread>(&form, name); }
    // Queues the folder for SpeedButton5's dialog, gives the label "CD 2", shows the window and
    // starts the run. The caller must attach its spies before calling this.
    void StartAdding(const fs::path& folder)
    {
        platform.directories.push_back(Q(folder));
        Find<QToolButton>(&form, "SpeedButton5")->click();
        Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("CD 2"));
        form.show();
        Button("BitBtn1")->click();
    }
    int Rows() { return page.ListModel().rowCount(); }
};

// `count` small MP3 files (a tag and a few frames each) in a folder of their own.
fs::path ManyFiles(const fs::path& under, int count)
{
    const fs::path folder = under / "many";
    fs::create_directories(folder);
    const korvan::test::Bytes bytes =
        korvan::test::ReadBytes(korvan::test::DataDir() / "tag-v11-id3tool.mp3");
    for (int i = 0; i < count; ++i)
        korvan::test::WriteBytes(folder / ("f" + std::to_string(i) + ".mp3"), bytes);
    return folder;
}

} // namespace

class PridaniTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can replace it with a fresh temporary folder before each test.
    // Replacing it destroys the previous test's folder.
    std::unique_ptr<TempDir> dir_;
    fs::path music_;
    fs::path catalog_;
    ScriptedPlatform platform_;
    CatalogTable table_;
    // Declared last, so it is destroyed before table_ and platform_, which the window holds
    // references to.
    std::unique_ptr<TForm6> form_;

    QPushButton* Button(const char* name) { return Find<QPushButton>(form_.get(), name); }
    QCheckBox* Box(const char* name) { return Find<QCheckBox>(form_.get(), name); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(form_.get(), name); }
    QString Text(const char* name) { return Find<QLabel>(form_.get(), name)->text(); }

    // Queues a single folder answer, which SpeedButton5's dialog consumes, then types the label.
    void ChooseMusicAndLabel(const QString& label)
    {
        platform_.directories.push_back(Q(music_));
        Find<QToolButton>(form_.get(), "SpeedButton5")->click();
        Edit("Edit1")->setText(label);
    }

    // Starts and waits until the second pass (or the first, when it is stopped) has ended.
    void RunToEnd()
    {
        // The spy must exist before the click, or a fast walk could finish and emit Completed
        // before anyone listens.
        QSignalSpy second(Find<FileSearchThread>(form_.get(), "FindFile2"), &FileSearchThread::Completed);
        Button("BitBtn1")->click();
        QVERIFY(second.wait(10000));
    }

    // Returns 0 both for a catalog that is missing or fails to load and for one with no records,
    // so callers cannot tell these cases apart.
    size_t RecordsOnDisk()
    {
        CatalogTable written;
        if (LoadCatalog(catalog_, written).status != CatalogLoadStatus::Loaded)
            return 0;
        return written.Count();
    }

private slots:
    // Qt Test calls this before every test function.
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        music_ = dir_->path() / "music";
        catalog_ = dir_->path() / "katalog.kvk";
        fs::create_directories(music_ / "sub");
        CopyFixture("tag-v11-id3tool.mp3", music_, "a.mp3");
        CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music_, "b.mp3");
        // c.mp3 sits in a subfolder, so a run that records it shows that the walk goes down into
        // folders.
        CopyFixture("tag-cp1250-id3tool.mp3", music_ / "sub", "c.mp3");
        platform_ = ScriptedPlatform();
        table_ = CatalogTable();
        // The loaded catalog already holds b.mp3's checksum.
        QVERIFY(table_.AddLine("E:\\b.mp3;CD 1;32600;;-985814423;;0;;;;;;;"));
        table_.CatalogPath = catalog_;
        // The window is built after the table holds its record, so it starts out seeing b.mp3's
        // checksum as already catalogued.
        form_ = std::make_unique<TForm6>(platform_, table_);
        form_->show();
    }

    void cleanup()
    {
        // The window is destroyed first, so any dialog it opens while closing is recorded before
        // `unexpected` is checked.
        form_.reset();
        QVERIFY2(platform_.unexpected.isEmpty(), qPrintable(platform_.unexpected.join(QLatin1Char(','))));
    }

    void ControlsStartAsTheWindowIsDesigned()
    {
        QCOMPARE(form_->windowTitle(), QString::fromUtf8("Přidání nových dat do katalogu"));
        QVERIFY(Box("CheckBox1")->isChecked());
        QVERIFY(Box("CheckBox2")->isChecked());
        QVERIFY(Box("CheckBox3")->isChecked());
        QVERIFY(Edit("Edit15")->isReadOnly());
        QVERIFY(!Button("BitBtn1")->isEnabled());
        QVERIFY(!Button("BitBtn2")->isEnabled());
        QVERIFY(Button("BitBtn3")->isEnabled());
        QVERIFY(Find<ui::PercentBar>(form_.get(), "ALProgressBar1")->isHidden());
        QCOMPARE(Text("Label2"), QStringLiteral("0"));
    }

    void StartNeedsAFolderAndALabel()
    {
        // Two folder answers are queued. The first click takes music_, and the second click gets
        // an empty string, which acts as a cancelled dialog.
        platform_.directories = {Q(music_), QString()};
        auto* choose = Find<QToolButton>(form_.get(), "SpeedButton5");
        choose->click();
        QCOMPARE(Edit("Edit15")->text(), Q(music_));
        QVERIFY(!Button("BitBtn1")->isEnabled());
        Edit("Edit1")->setText(QStringLiteral("CD 2"));
        QVERIFY(Button("BitBtn1")->isEnabled());
        choose->click(); // cancelled: the folder stays
        QCOMPARE(Edit("Edit15")->text(), Q(music_));
        Edit("Edit1")->clear();
        QVERIFY(!Button("BitBtn1")->isEnabled());

        // Unchecking CheckBox2 (checksums) disables CheckBox3. The duplicate check depends on
        // checksums, as the duplicate tests below show.
        Box("CheckBox2")->click();
        QVERIFY(!Box("CheckBox3")->isEnabled());
        Box("CheckBox2")->click();
        QVERIFY(Box("CheckBox3")->isEnabled());
    }

    void AFullRunWritesNewFilesAndSkipsLoadedDuplicates()
    {
        QSignalSpy reload(form_.get(), &TForm6::CatalogWritten);
        // The semicolon in the label would clash with the catalog's field separator. It comes back
        // as a comma, and č is stored as a single byte.
        ChooseMusicAndLabel(QString::fromUtf8("Disk č. 2;"));
        // The window keeps its size while the run shows its progress.
        const QSize idle = form_->size();
        QList<QSize> running;
        // Records the window size each time the second walk hands over a file: three times, once
        // for each of a, b and sub/c.
        connect(Find<FileSearchThread>(form_.get(), "FindFile2"), &FileSearchThread::FileFound, this,
                [&] { running << form_->size(); });
        RunToEnd();
        QCOMPARE(running, QList<QSize>(3, idle));
        QCOMPARE(form_->size(), idle);
        // Both labels report 3 files, although only 2 records are written.
        QCOMPARE(Text("Label2"), QStringLiteral("3"));
        QCOMPARE(Text("Label3"), QStringLiteral("3"));
        QVERIFY(Text("Label1").isEmpty());
        QVERIFY(Find<ui::PercentBar>(form_.get(), "ALProgressBar1")->isHidden());
        QVERIFY(Button("BitBtn1")->isEnabled());
        QVERIFY(!Button("BitBtn2")->isEnabled());

        CatalogTable written;
        QCOMPARE(LoadCatalog(catalog_, written).status, CatalogLoadStatus::Loaded);
        // b.mp3 is skipped because its checksum matches the loaded record, which leaves a.mp3 as
        // record 1 and sub/c.mp3 as record 2.
        QCOMPARE(written.Count(), size_t{2});
        QCOMPARE(QString::fromStdString(std::string(written.Record(1).Path())), Q(music_ / "a.mp3"));
        QCOMPARE(QString::fromStdString(std::string(written.Record(2).Path())), Q(music_ / "sub" / "c.mp3"));
        QCOMPARE(written.Record(1).DiskLabel(), std::string_view("Disk \xE8. 2,"));
        QVERIFY(form_->Written());

        // CatalogWritten is emitted when the window is closed with BitBtn3, not when the run ends.
        QCOMPARE(reload.count(), 0);
        Button("BitBtn3")->click();
        QCOMPARE(reload.count(), 1);
    }

    void WithoutChecksumsEveryFileIsWritten()
    {
        ChooseMusicAndLabel(QStringLiteral("CD"));
        Box("CheckBox2")->click();
        RunToEnd();
        CatalogTable written;
        QCOMPARE(LoadCatalog(catalog_, written).status, CatalogLoadStatus::Loaded);
        QCOMPARE(written.Count(), size_t{3});
        // With CheckBox2 off no checksum is computed, so b.mp3 is no longer recognised as a
        // duplicate, all three files are written, and their checksum field stays empty.
        QVERIFY(written.Record(2).Crc().empty());
    }

    void StopDuringCountingLeavesTheCatalogUntouched()
    {
        QSignalSpy reload(form_.get(), &TForm6::CatalogWritten);
        ChooseMusicAndLabel(QStringLiteral("CD"));
        Button("BitBtn1")->click();
        QVERIFY(Button("BitBtn2")->isEnabled());
        // Stop is pressed before the event loop has run, while the first, counting walk is under
        // way.
        Button("BitBtn2")->click();
        QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile1")->IsRunning());
        // FindFile2 is checked again after one turn of the event loop, so it cannot have been
        // started late by an event queued from the first walk.
        QCoreApplication::processEvents();
        QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile2")->IsRunning());
        QVERIFY(Button("BitBtn1")->isEnabled());
        // Because the run stopped before the second walk, the catalog file was never created.
        QVERIFY(!fs::exists(catalog_));
        form_->reject();
        QCOMPARE(reload.count(), 0);
    }

    // Stop pressed while the first file of the second pass is handled ends the pass after it.
    void StopDuringCataloguingKeepsWhatWasWritten()
    {
        ChooseMusicAndLabel(QStringLiteral("CD"));
        Box("CheckBox3")->click(); // duplicates written too, so every file counts
        connect(Find<FileSearchThread>(form_.get(), "FindFile2"), &FileSearchThread::FileFound, this,
                [this] { Button("BitBtn2")->click(); });
        RunToEnd();
        QCOMPARE(RecordsOnDisk(), size_t{1});
        QVERIFY(Button("BitBtn1")->isEnabled());
    }

    void ClosingMidRunStopsTheWalkFirst()
    {
        ChooseMusicAndLabel(QStringLiteral("CD"));
        Button("BitBtn1")->click();
        // Closing with reject() during the run must already have stopped both walks by the time it
        // returns.
        form_->reject();
        QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile1")->IsRunning());
        QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile2")->IsRunning());
        QCoreApplication::processEvents();
        QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile2")->IsRunning());
        QVERIFY(!fs::exists(catalog_));
    }

    void AFileThatIsNoCatalogIsNotTouched()
    {
        korvan::test::WriteText(catalog_, "some notes\r\n");
        ChooseMusicAndLabel(QStringLiteral("CD"));
        Button("BitBtn1")->click();
        // "some notes\r\n" is 12 bytes and is not a catalog. Start shows one message, does not
        // begin the walk, and leaves those 12 bytes as they were.
        QCOMPARE(platform_.messages.size(), 1);
        QVERIFY(platform_.messages[0].contains(QString::fromUtf8("nejedná o soubor katalogu")));
        QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile1")->IsRunning());
        QVERIFY(Button("BitBtn1")->isEnabled());
        QCOMPARE(korvan::test::ReadBytes(catalog_).size(), size_t{12});
    }

    void AFolderThatCannotBeReadIsCountedWhenThePassEnds()
    {
        fs::create_directory(music_ / "locked");
        CopyFixture("tag-v11-id3tool.mp3", music_ / "locked", "d.mp3");
        // The folder gets no permissions at all. Its d.mp3 is left out of the catalog, and the
        // folder is counted in Label1 once the pass ends.
        fs::permissions(music_ / "locked", fs::perms::none);
        korvan::test::WriteText(catalog_, ""); // 0 bytes, left by a failed run: a new catalog
        ChooseMusicAndLabel(QStringLiteral("CD"));
        Box("CheckBox3")->click(); // duplicates written too, so every readable file counts
        // Root reads any folder: the walk runs with root's permission overrides dropped.
        const bool ok = korvan::test::RunWithoutRootPowers([this] {
            RunToEnd();
            return Text("Label1") ==
                       QString::fromUtf8(
                           "Adresáře, které nelze číst (jejich soubory nejsou v katalogu): 1") &&
                   RecordsOnDisk() == 3 && platform_.messages.isEmpty();
        });
        QVERIFY(ok);
    }

    // The loaded catalog holds the folder's three files as disk "CD07": Start asks before adding
    // them again under another label, and No leaves the catalog as it was. The same names and sizes
    // with other checksums are another disk: no question.
    void ADiskAlreadyCataloguedIsAskedAbout_data()
    {
        QTest::addColumn<bool>("sameFiles");
        QTest::addColumn<bool>("answer");
        // 3 means the catalog kept its CD07 records and nothing more. 6 means the three files were
        // added again as CD08.
        QTest::addColumn<size_t>("records");
        QTest::newRow("recognised, no") << true << false << size_t{3};
        QTest::newRow("recognised, yes") << true << true << size_t{6};
        QTest::newRow("same names, other files") << false << false << size_t{6};
    }
    void ADiskAlreadyCataloguedIsAskedAbout()
    {
        QFETCH(bool, sameFiles);
        QFETCH(bool, answer);
        QFETCH(size_t, records);
        // Writes a catalog of music_'s three files under the label "CD07".
        QVERIFY(korvan::test::CatalogueDisk(catalog_, music_, "CD07"));
        if (!sameFiles) {
            // Every checksum other than recorded: the names and sizes match, the contents do not.
            std::string text;
            for (char c : korvan::test::ReadBytes(catalog_))
                text += c;
            CatalogTable recorded;
            QVERIFY(recorded.Assign(text));
            text = std::string(kCatalogHeader) + "\r\n";
            for (size_t n = 1; n <= recorded.Count(); ++n) {
                std::string line(recorded.Line(n));
                const std::string crc(recorded.Record(n).Crc());
                // Replaces each record's checksum field together with its two separating
                // semicolons, which is why the length is crc.size() + 2, so that names and sizes
                // still match while the contents no longer do.
                line.replace(line.find(";" + crc + ";"), crc.size() + 2, ";12345;");
                text += line + "\r\n";
            }
            korvan::test::WriteText(catalog_, text);
        }
        // The exact bytes are kept so that a declined run can be shown to leave the file byte for
        // byte unchanged.
        const korvan::test::Bytes before = korvan::test::ReadBytes(catalog_);
        QCOMPARE(LoadCatalog(catalog_, table_).status, CatalogLoadStatus::Loaded);
        table_.CatalogPath = catalog_;

        // An answer is queued only in the rows where a question is expected.
        if (sameFiles)
            platform_.answers.push_back(answer);
        ChooseMusicAndLabel(QStringLiteral("CD08"));
        Box("CheckBox3")->click(); // files the catalog holds are written again once the user says so
        // After No the run never starts, so there is no Completed signal to wait for. Start is
        // clicked directly and the test checks that the button is enabled again and that FindFile1
        // is idle.
        if (records == 3) {
            Button("BitBtn1")->click();
            QVERIFY(Button("BitBtn1")->isEnabled());
            QVERIFY(!Find<FileSearchThread>(form_.get(), "FindFile1")->IsRunning());
        } else {
            RunToEnd();
        }
        // "(3 z 3)" is the count of files matched against the count in the folder.
        QCOMPARE(platform_.questions,
                 sameFiles ? QStringList{QString::fromUtf8(
                                 "Tento disk už je v katalogu jako „CD07“ (3 z 3). Přesto přidat?")}
                           : QStringList{});
        QCOMPARE(RecordsOnDisk(), records);
        if (records == 3)
            QVERIFY(korvan::test::ReadBytes(catalog_) == before);
    }

    void PrepareAsksForACatalogOnlyWhenNoneIsOpen_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::newRow("open catalog") << true << QString() << QStringLiteral("/old.kvk");
        // An empty answer from the save dialog cancels, so PrepareCatalogPath returns false and
        // the path ends up empty.
        QTest::newRow("cancelled") << false << QString() << QString();
        // A name given without an extension gets ".kvk" appended.
        QTest::newRow("named without extension")
            << false << QStringLiteral("/x/new") << QStringLiteral("/x/new.kvk");
        QTest::newRow("named") << false << QStringLiteral("/x/a.kvk") << QStringLiteral("/x/a.kvk");
    }
    void PrepareAsksForACatalogOnlyWhenNoneIsOpen()
    {
        QFETCH(bool, open);
        QFETCH(QString, answer);
        QFETCH(QString, path);
        if (!open)
            table_.Clear();
        table_.CatalogPath = "/old.kvk";
        if (!open)
            platform_.saveFiles.push_back(answer);
        QCOMPARE(form_->PrepareCatalogPath(), !path.isEmpty());
        QCOMPARE(Q(table_.CatalogPath), path);
        if (!open) {
            QCOMPARE(platform_.dialogTitles, QStringList{QString::fromUtf8("Katalog uložit jako...")});
        }
    }

    // On the catalog tab: a catalog named in the save dialog becomes the tab's, and closing the
    // window after the run loads the new records into the tab's table.
    void OnTheCatalogTabTheNewRecordsAreLoadedOnClosing()
    {
        korvan::test::RecordingBusy busy;
        ui::CatalogPage page(platform_, busy);
        // The window belongs to the page, so a name chosen in it becomes the page's catalog path,
        // which the next check confirms.
        TForm6& form = *Find<TForm6>(&page, "Form6");
        platform_.saveFiles.push_back(Q(catalog_));
        QVERIFY(form.PrepareCatalogPath());
        QCOMPARE(page.CatalogPath(), Q(catalog_));

        form.show();
        platform_.directories.push_back(Q(music_));
        Find<QToolButton>(&form, "SpeedButton5")->click();
        Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("CD"));
        QSignalSpy second(Find<FileSearchThread>(&form, "FindFile2"), &FileSearchThread::Completed);
        Find<QPushButton>(&form, "BitBtn1")->click();
        QVERIFY(second.wait(10000));
        // The page's table gets nothing during the run. The three records arrive only when BitBtn3
        // closes the window, and since the page table is empty none of them is a duplicate.
        QCOMPARE(page.Table().Count(), size_t{0});
        Find<QPushButton>(&form, "BitBtn3")->click();
        QCOMPARE(page.Table().Count(), size_t{3});
    }

    // Thousands of new files, then "&Konec": the list is repainted all through the reload and
    // shows every record afterwards.
    void KonecAfterAddingThousandsReloadsSafely()
    {
        CatalogTabWithAddWindow tab(platform_, catalog_, 130);
        QCOMPARE(tab.Rows(), 130);
        const int files = 3000;
        const fs::path folder = ManyFiles(dir_->path(), files);
        QSignalSpy second(tab.Walk("FindFile2"), &FileSearchThread::Completed);
        tab.StartAdding(folder);
        // The timeout is long because 3000 files are walked.
        QVERIFY(second.wait(120000));
        tab.Button("BitBtn3")->click();
        QCOMPARE(tab.page.Table().Count(), size_t{130 + files});
        QCOMPARE(tab.Rows(), 130 + files);
        // Selecting the last row, which is one of the added records, fills Edit20 with its disk
        // label, shown with a leading space.
        tab.page.ListView()->selectionModel()->select(tab.page.ListModel().index(130 + files - 1, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        QCOMPARE(Find<QLineEdit>(&tab.page, "Edit20")->text(), QStringLiteral(" CD 2"));
    }

    // Esc in the middle of the second walk does nothing ("&Konec" is disabled); the title bar then
    // closes: the walk ends first, then the catalog is reloaded with what was written up to then;
    // the list never reads the table while it is rebuilt.
    void ClosingMidRunStopsTheWalkBeforeTheReload()
    {
        CatalogTabWithAddWindow tab(platform_, catalog_, 130);
        // The list is sorted by column 0, so the reload must rebuild a sorted view.
        korvan::test::ClickHeader(&tab.page, "ListView6", 0); // sorted, as a user leaves it
        const fs::path folder = ManyFiles(dir_->path(), 1000);
        FileSearchThread* second = tab.Walk("FindFile2");
        int handed = 0;
        bool escapeLeftItOpen = false;
        connect(second, &FileSearchThread::FileFound, this, [&] {
            // On the 200th file handed over, Escape is pressed first and its effect recorded. The
            // window is then closed as the title bar would close it.
            if (++handed != 200)
                return;
            QTest::keyClick(&tab.form, Qt::Key_Escape);
            escapeLeftItOpen = tab.form.isVisible() && second->IsRunning();
            tab.form.close();
        });
        bool walkEndedFirst = false;
        // Records, at the moment the reload begins, whether the second walk has already ended.
        connect(&tab.form, &TForm6::CatalogWritten, this, [&] { walkEndedFirst = !second->IsRunning(); });
        QSignalSpy ended(second, &FileSearchThread::Completed);
        tab.StartAdding(folder);
        QVERIFY(ended.wait(60000));
        // QTRY_VERIFY keeps the event loop running until the reload has happened, because
        // CatalogWritten can come after Completed.
        QTRY_VERIFY(walkEndedFirst);
        QVERIFY(escapeLeftItOpen);
        QVERIFY(!tab.form.isVisible());
        const size_t onDisk = RecordsOnDisk();
        // The 200th file is still written after the close, which gives 130 + 200 = 330 records.
        // The page's table and its list must both show that same number.
        QCOMPARE(onDisk, size_t{130 + 200});
        QCOMPARE(tab.page.Table().Count(), onDisk);
        QCOMPARE(static_cast<size_t>(tab.Rows()), onDisk);
    }
};

QTEST_MAIN(PridaniTest)
#include "PridaniTest.moc"
