/*
 * Runs the duplicate finder group against a small temp folder. It checks the group's defaults, the
 * pairs it lists, the message when none are found and what Stop leaves behind. init writes four
 * files of equal size: a.mp3 and sub/c.mp3 share their bytes, b.mp3 differs, and sub/d.txt shares
 * the bytes but not the extension. A run starts with BitBtn18, and the test waits on the Completed
 * signal of the FindFile1 child before reading the list rows and the recording busy display.
 */
#include "compare/ui/DuplicateFinderGroup.h"

#include "shell/ui/FileSearchThread.h"
#include "shell/ui/FindAnimation.h"
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

using korvan::test::Bytes;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::test::WriteBytes;
using korvan::ui::DuplicateFinderGroup;
using korvan::ui::FileSearchThread;

namespace {

// Short form for the UTF-8 literals that captions and messages are compared against.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

Bytes Filled(std::size_t size, uint8_t value)
{
    return Bytes(size, value);
}

} // namespace

class DuplicateFinderGroupTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<ScriptedPlatform> platform_;
    std::unique_ptr<RecordingBusy> busy_;
    std::unique_ptr<DuplicateFinderGroup> group_;

    template <typename T> T* Find(const char* name) const
    {
        T* widget = group_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("control %s missing", name);
        return widget;
    }

    // Native path string of the temp dir, or of a subfolder of it when sub is given.
    QString Dir(const char* sub = nullptr) const
    {
        return QString::fromStdString((sub ? dir_->path() / sub : dir_->path()).string());
    }

    // Queues the folder the next directory dialog returns, then clicks the folder chooser; an
    // empty string acts as a cancelled dialog.
    void ChooseFolder(const QString& folder)
    {
        platform_->directories.push_back(folder);
        Find<QToolButton>("SpeedButton7")->click();
    }

    void RunToEnd()
    {
        // The spy is attached before the click, so a Completed emitted during the click is still
        // counted; wait spins the event loop for up to ten seconds, and a timeout fails the test.
        QSignalSpy completed(Find<FileSearchThread>("FindFile1"), &FileSearchThread::Completed);
        Find<QPushButton>("BitBtn18")->click();
        QVERIFY(completed.wait(10000));
    }

    QStringList Rows() const
    {
        QStringList rows;
        auto* list = Find<QTreeWidget>("ListView4");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Each row is built as the first file's name, the middle column and the second file's
            // name, with folders cut at the last slash; a duplicate pair reads like a.mp3 = c.mp3.
            rows << item->text(0).section(u'/', -1) + u' ' + item->text(1) + u' ' +
                        item->text(2).section(u'/', -1);
        }
        return rows;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        platform_ = std::make_unique<ScriptedPlatform>();
        busy_ = std::make_unique<RecordingBusy>();
        group_ = std::make_unique<DuplicateFinderGroup>(*platform_, *busy_);
        std::filesystem::create_directory(dir_->path() / "sub");
        WriteBytes(dir_->path() / "a.mp3", Filled(3000, 1));
        WriteBytes(dir_->path() / "b.mp3", Filled(3000, 2)); // same size, other bytes
        // Same bytes as a.mp3 but in the subfolder, so it is found only when subfolders are
        // included.
        WriteBytes(dir_->path() / "sub" / "c.mp3", Filled(3000, 1));
        WriteBytes(dir_->path() / "sub" / "d.txt", Filled(3000, 1)); // not an MP3 name
    }

    void cleanup()
    {
        QVERIFY2(platform_->unexpected.isEmpty(), qPrintable(platform_->unexpected.join(u',')));
        group_.reset();
    }

    void ControlsAtStart()
    {
        QCOMPARE(group_->objectName(), QStringLiteral("GroupBox15"));
        QVERIFY(Find<QCheckBox>("CheckBox27")->isChecked());
        QCOMPARE(Find<QCheckBox>("CheckBox27")->text(), U("Včetně podadresářů"));
        QVERIFY(!Find<QCheckBox>("AudioOnlyCheckBox")->isChecked());
        QVERIFY(!Find<QPushButton>("BitBtn18")->isEnabled());
        QVERIFY(!Find<QPushButton>("BitBtn19")->isEnabled());
        QVERIFY(Find<korvan::ui::FindAnimation>("Animate1")->isHidden());
        auto* header = Find<QTreeWidget>("ListView4")->headerItem();
        QCOMPARE(header->text(0), U("Soubor č.1"));
        QCOMPARE(header->text(2), U("Soubor č.2"));
        ChooseFolder(Dir());
        QCOMPARE(Find<QLineEdit>("Edit17")->text(), Dir());
        QVERIFY(Find<QPushButton>("BitBtn18")->isEnabled());
        // A cancelled dialog leaves the chosen folder and its text as they were.
        ChooseFolder(QString()); // cancelled: the folder stays
        QCOMPARE(Find<QLineEdit>("Edit17")->text(), Dir());
    }

    void PairsWithSubfoldersAndTheBusyDisplay()
    {
        ChooseFolder(Dir());
        RunToEnd();
        // Each pair appears twice, once from either side; b.mp3 has the size but not the bytes,
        // and d.txt is left out by its name.
        QCOMPARE(Rows(), (QStringList{U("a.mp3 = c.mp3"), U("c.mp3 = a.mp3")}));
        QVERIFY(platform_->messages.isEmpty());
        // The activity starts empty, then names the candidate search and then the comparison; the
        // bar ends at 100 and the busy display is ended exactly once.
        QCOMPARE(busy_->activities, (QStringList{QString(), U("Hledám kandidáty..."), U("Porovnávám...")}));
        QCOMPARE(busy_->positions.last(), 100);
        QCOMPARE(busy_->endCount, 1);
        QVERIFY(!busy_->busy);
        QVERIFY(Find<QPushButton>("BitBtn18")->isEnabled());
        QVERIFY(!Find<QPushButton>("BitBtn19")->isEnabled());
        QVERIFY(Find<korvan::ui::FindAnimation>("Animate1")->isHidden());
        QVERIFY(!Find<korvan::ui::FindAnimation>("Animate1")->IsPlaying());
    }

    void NoDuplicatesMessage()
    {
        // Without subfolders only a.mp3 and b.mp3 are in scope, equal in size but not in bytes, so
        // nothing pairs and a message says so.
        Find<QCheckBox>("CheckBox27")->setChecked(false); // c.mp3 lies in the subfolder
        ChooseFolder(Dir());
        RunToEnd();
        QVERIFY(Rows().isEmpty());
        QCOMPARE(platform_->messages, (QStringList{U("Žádné duplicitní soubory nebyly nalezeny...")}));
        QVERIFY(!busy_->busy);
    }

    void StopLeavesTheListEmptyWithoutMessage()
    {
        ChooseFolder(Dir());
        RunToEnd();
        // The first run fills the list, so an empty list afterwards shows the stopped run did not
        // keep the earlier rows.
        QCOMPARE(Rows().size(), 2);
        // Stop pressed while the first file is handed over.
        auto* search = Find<FileSearchThread>("FindFile1");
        // Stop is clicked from inside the first FileFound handler, with the group as context so
        // the connection ends when the group is destroyed.
        connect(search, &FileSearchThread::FileFound, group_.get(),
                [this] { Find<QPushButton>("BitBtn19")->click(); });
        QSignalSpy completed(search, &FileSearchThread::Completed);
        Find<QPushButton>("BitBtn18")->click();
        QVERIFY(completed.wait(10000));
        // A stopped run lists nothing and shows no message, yet still completes and restores the
        // buttons and the busy display.
        QVERIFY(Rows().isEmpty());
        QVERIFY(platform_->messages.isEmpty());
        QVERIFY(Find<QPushButton>("BitBtn18")->isEnabled());
        QVERIFY(!Find<QPushButton>("BitBtn19")->isEnabled());
        QVERIFY(!busy_->busy);
    }
};

QTEST_MAIN(DuplicateFinderGroupTest)
#include "DuplicateFinderGroupTest.moc"
