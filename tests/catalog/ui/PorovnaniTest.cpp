// The comparison window TForm9: choosing the folder, a run that lists the files the catalog holds by
// checksum, the no-match message after a complete run only, Stop and Esc, and rows kept between
// openings.
#include "catalog/ui/porovnani.h"

#include "catalog/CatalogLine.h"
#include "compare/Checksum.h"
#include "shell/ui/FindAnimation.h"
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace korvan;
using korvan::test::CopyFixture;
using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::TForm9;
namespace fs = std::filesystem;

namespace {

// Turns a path into the text form the window shows for a file, for comparing rows.
QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Builds one catalog line with the given path, disk and checksum text. The size is always 1, so
// the empty file can only match the record with checksum 0 by checksum, not by size.
std::string Record(std::string_view path, std::string_view disk, std::string_view crc)
{
    return std::string(path) + ";" + std::string(disk) + ";1;;" + std::string(crc) + ";;0;;;;;;;";
}

// Formats the checksum the way the catalog stores it, so the record matches however that text
// looks. A true result from FileCrc32 is treated as failure and stops the whole run.
std::string CrcText(const fs::path& file)
{
    uint32_t crc = 0;
    if (FileCrc32(file, crc))
        qFatal("no checksum");
    return CatalogCrcText(crc);
}

} // namespace

class PorovnaniTest : public QObject {
    Q_OBJECT

private:
    // Made anew in init, so each test gets a fresh folder tree.
    std::unique_ptr<TempDir> dir_;
    fs::path music_;
    ScriptedPlatform platform_;
    CatalogTable table_;
    // Reset in cleanup, so no window still refers to the platform and table while the next init
    // replaces them.
    std::unique_ptr<TForm9> form_;

    QPushButton* Button(const char* name) { return Find<QPushButton>(form_.get(), name); }
    QTreeWidget* List() { return Find<QTreeWidget>(form_.get(), "ListView1"); }
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            rows << List()->topLevelItem(i)->text(0);
        return rows;
    }
    // Queues the folder answer first; the button then opens the folder dialog, which takes it.
    void Choose(const fs::path& folder)
    {
        platform_.directories.push_back(Q(folder));
        Find<QToolButton>(form_.get(), "SpeedButton5")->click();
    }
    void RunToEnd()
    {
        // The spy exists before the click, so a finish signalled during the click is not missed.
        // The run goes on in the background, hence the wait of up to ten seconds.
        QSignalSpy finished(form_.get(), &TForm9::RunFinished);
        Button("BitBtn1")->click();
        QVERIFY(finished.wait(10000));
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        music_ = dir_->path() / "music";
        fs::create_directories(music_ / "sub");
        // renamed.mp3 and sub/c.mp3 are copies of the same file, so both carry the checksum of
        // record 1.
        CopyFixture("tag-v11-id3tool.mp3", music_, "renamed.mp3");
        CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music_, "b.mp3");
        korvan::test::WriteText(music_ / "empty.mp3", "");
        CopyFixture("tag-v11-id3tool.mp3", music_ / "sub", "c.mp3");
        platform_ = ScriptedPlatform();
        table_ = CatalogTable();
        // renamed.mp3 is in the catalog under another name and disk; b.mp3 without a checksum;
        // a record with checksum 0 stands for an empty file.
        QVERIFY(table_.AddLine(Record("E:\\original.mp3", "CD 1", CrcText(music_ / "renamed.mp3"))));
        QVERIFY(table_.AddLine(Record("F:\\b.mp3", "CD 2", "")));
        QVERIFY(table_.AddLine(Record("G:\\nic.mp3", "CD 3", "0")));
        // The form is built only after the table holds all three records.
        form_ = std::make_unique<TForm9>(platform_, table_);
        form_->show();
    }

    void cleanup()
    {
        form_.reset();
        // Every test must end with no platform call that the script did not expect; the unexpected
        // calls are joined into the failure text.
        QVERIFY2(platform_.unexpected.isEmpty(), qPrintable(platform_.unexpected.join(QLatin1Char(','))));
    }

    void controlsStartAsTheWindowIsDesigned()
    {
        QCOMPARE(form_->windowTitle(), QString::fromUtf8("Porovnání..."));
        QVERIFY(Find<QCheckBox>(form_.get(), "CheckBox1")->isChecked());
        QCOMPARE(Find<QCheckBox>(form_.get(), "CheckBox1")->text(), QString::fromUtf8("Včetně podadresářů"));
        QVERIFY(Find<QLineEdit>(form_.get(), "Edit15")->isReadOnly());
        QVERIFY(!Button("BitBtn1")->isEnabled());
        QVERIFY(!Button("BitBtn2")->isEnabled());
        QCOMPARE(List()->headerItem()->text(0), QString::fromUtf8("Název souboru"));
        QVERIFY(!List()->header()->sectionsClickable());

        platform_.directories = {QString()}; // cancelled with no folder yet
        Find<QToolButton>(form_.get(), "SpeedButton5")->click();
        QVERIFY(!Button("BitBtn1")->isEnabled());
        Choose(music_);
        // The chosen folder shows in the read-only field and enables Start.
        QCOMPARE(Find<QLineEdit>(form_.get(), "Edit15")->text(), Q(music_));
        QVERIFY(Button("BitBtn1")->isEnabled());
    }

    void aRunListsTheCatalogedFilesByChecksum()
    {
        Choose(music_);
        RunToEnd();
        // The expected rows are the empty file (checksum 0), renamed.mp3 and its copy in sub.
        // b.mp3 is left out because its record has no checksum to match.
        QCOMPARE(Rows(), (QStringList{Q(music_ / "empty.mp3"), Q(music_ / "renamed.mp3"),
                                      Q(music_ / "sub" / "c.mp3")}));
        QCOMPARE(form_->MatchCount(), 3);
        QVERIFY(platform_.messages.isEmpty());
        QVERIFY(Button("BitBtn1")->isEnabled());
        QVERIFY(!Button("BitBtn2")->isEnabled());
        QVERIFY(Find<QCheckBox>(form_.get(), "CheckBox1")->isEnabled());
        QVERIFY(!Find<ui::FindAnimation>(form_.get(), "Animate1")->IsPlaying());

        // Without subfolders; the rows of the last run are replaced.
        Find<QCheckBox>(form_.get(), "CheckBox1")->click();
        RunToEnd();
        // Without subfolders, sub/c.mp3 drops out.
        QCOMPARE(Rows(), (QStringList{Q(music_ / "empty.mp3"), Q(music_ / "renamed.mp3")}));
    }

    void aCompleteRunWithoutMatchSaysSo()
    {
        fs::create_directory(dir_->path() / "other");
        // Only a file whose checksum no record holds, so a complete run finds nothing.
        CopyFixture("l3-mpeg1-32k-64k-mono.mp3", dir_->path() / "other", "new.mp3");
        Choose(dir_->path() / "other");
        RunToEnd();
        QVERIFY(Rows().isEmpty());
        QCOMPARE(platform_.messages,
                 QStringList{
                     QString::fromUtf8("Nebyl nalezen žádný soubor, který by se již nacházel v katalogu.")});
    }

    // Stop while the run goes: the rows found so far stay and no message comes, even when the walk
    // had already reached its end.
    void stopKeepsRowsAndShowsNoMessage()
    {
        Choose(music_);
        QSignalSpy finished(form_.get(), &TForm9::RunFinished);
        // Stop is clicked as soon as the first row arrives. The form is the context object, so the
        // connection ends with the form.
        connect(List()->model(), &QAbstractItemModel::rowsInserted, form_.get(), [this] {
            if (Button("BitBtn2")->isEnabled())
                Button("BitBtn2")->click();
        });
        Button("BitBtn1")->click();
        // Right after the click the run is going: Stop is enabled and the animation plays.
        QVERIFY(Button("BitBtn2")->isEnabled());
        QVERIFY(Find<ui::FindAnimation>(form_.get(), "Animate1")->IsPlaying());
        QVERIFY(finished.wait(10000));
        QVERIFY(!Rows().isEmpty());
        // The empty file is the first match found in this folder.
        QCOMPARE(Rows().front(), Q(music_ / "empty.mp3"));
        QVERIFY(platform_.messages.isEmpty());

        // Stopped before anything was found: still no message.
        fs::create_directory(dir_->path() / "other");
        Choose(dir_->path() / "other");
        Button("BitBtn1")->click();
        QTest::keyClick(form_.get(), Qt::Key_Escape); // Esc presses Stop while running
        QVERIFY(form_->isVisible());
        // The run may already have ended before the check; a fresh spy waits only when it is still
        // going.
        if (form_->Running())
            QVERIFY(QSignalSpy(form_.get(), &TForm9::RunFinished).wait(10000));
        QVERIFY(platform_.messages.isEmpty());
        // Stop is disabled again once the run has ended.
        QVERIFY(!Button("BitBtn2")->isEnabled());
    }

    void rowsStayBetweenOpenings()
    {
        Choose(music_);
        RunToEnd();
        QTest::keyClick(form_.get(), Qt::Key_Escape); // idle, Esc has nothing to press
        QVERIFY(form_->isVisible());
        // Closing only hides the form; the same object is shown again with its rows and folder
        // kept.
        form_->close();
        QVERIFY(!form_->isVisible());
        form_->show();
        QCOMPARE(Rows().size(), 3);
        QCOMPARE(Find<QLineEdit>(form_.get(), "Edit15")->text(), Q(music_));
    }
};

QTEST_MAIN(PorovnaniTest)
#include "PorovnaniTest.moc"
