// The tag pages journal their writes as the settings say, and a run whose journal cannot be written
// changes no file and says so in Czech.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "shell/Journal.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/TagViewPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using korvan::test::Find;
using korvan::test::ReadBytes;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {

// The expected start of every failure message. The journal path and ": " follow it, as the check
// near the end shows.
const QString kFailedBefore = QString::fromUtf8("Deník změn nelze zapsat, soubory nebyly změněny:\r");

// page0 lists the current folder, and page1's check list is filled from the same folder and
// refreshed, so both pages see the files copied before construction.
struct Pages {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TagViewPage page0{platform, busy, info, settings};
    korvan::ui::BatchEditPage page1{platform, busy, info, settings};

    Pages()
    {
        page0.ShowDirectory(QDir::currentPath(), true);
        page1.CheckList().Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        page1.FileListsRefreshed();
    }
    // Page 1: the title ticked and saved into every file.
    void SaveTitles()
    {
        Find<QCheckBox>(&page1, "CheckBox1")->click();
        Find<QLineEdit>(&page1, "Edit6")->setText(QStringLiteral("X"));
        Find<QPushButton>(&page1, "BitBtn3")->click();
    }
    // Page 0: the file selected and its tag saved with a new title.
    void SaveOne(const QString& name)
    {
        auto* list = Find<QListWidget>(&page0, "FileListBox1");
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
        Find<QLineEdit>(&page0, "Edit1")->setText(QStringLiteral("Y"));
        Find<QPushButton>(&page0, "BitBtn1")->click();
    }
};

// The test below relies on batch files being listed newest first.
std::vector<std::filesystem::path> Batches(const WindowTestEnv& env)
{
    return korvan::JournalBatchFiles(env.JournalFolder());
}

} // namespace

class JournalPagesTest : public QObject {
    Q_OBJECT
private slots:
    void writesAreJournaledUnlessTheSettingIsOff();
    void anUnwritableJournalStopsTheRunWithACzechMessage();
};

// Two saves with journaling on give two batches. With writeJournal off, two more saves must add
// none.
void JournalPagesTest::writesAreJournaledUnlessTheSettingIsOff()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("b.mp3"));
    Pages p;
    p.SaveTitles();
    p.SaveOne(QStringLiteral("a.mp3"));
    QVERIFY(p.platform.messages.isEmpty());

    // Newest first: page 0's batch of one file, then page 1's of both.
    const auto batches = Batches(env);
    QCOMPARE(batches.size(), std::size_t{2});
    struct Expected {
        const char* operation;
        std::size_t files;
    };
    // Newest first: page 0's single-file save comes before page 1's two-file batch.
    const Expected expected[2] = {{"page0 save", 1}, {"tag set", 2}};
    for (int i = 0; i < 2; ++i) {
        korvan::JournalBatchRecord batch;
        // ReadJournalBatch signals success with a false value, hence the negation.
        QVERIFY(!korvan::ReadJournalBatch(batches[static_cast<std::size_t>(i)], batch));
        QCOMPARE(batch.header.operation, std::string(expected[i].operation));
        QCOMPARE(batch.header.source, std::string("window"));
        QVERIFY(!batch.header.action.empty());
        QCOMPARE(batch.files.size(), expected[i].files);
        // Each recorded file must carry its state after the write, not only its state before it.
        for (const korvan::JournalFileRecord& file : batch.files)
            QVERIFY(file.after.has_value());
    }

    p.settings.writeJournal = false;
    p.SaveTitles();
    p.SaveOne(QStringLiteral("b.mp3"));
    // The count is still 2, so the later saves added no batch.
    QCOMPARE(Batches(env).size(), std::size_t{2});
}

void JournalPagesTest::anUnwritableJournalStopsTheRunWithACzechMessage()
{
    WindowTestEnv env;
    const QString a = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    const QString b = env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("b.mp3"));
    // A regular file where the journal folder should be: refused even to root.
    const QString notAFolder = env.MakeFolder(QStringLiteral("state")) + QStringLiteral("/journal");
    korvan::test::WriteText(notAFolder.toStdString(), "");
    // The variable is set before Pages is built, so both pages use this journal location.
    qputenv("KORVAN2_JOURNAL_DIR", notAFolder.toUtf8());
    const auto aBefore = ReadBytes(a.toStdString());
    const auto bBefore = ReadBytes(b.toStdString());

    Pages p;
    p.SaveTitles();
    p.SaveOne(QStringLiteral("a.mp3"));
    // One message per run, from page 1's batch and from page 0's single save, and neither file's
    // bytes change.
    QCOMPARE(p.platform.messages.size(), 2);
    for (const QString& message : p.platform.messages) {
        QVERIFY2(message.startsWith(kFailedBefore + notAFolder + QStringLiteral(": ")), qPrintable(message));
    }
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);
    QCOMPARE(ReadBytes(b.toStdString()), bBefore);
    // The busy state must also be cleared on this failure path.
    QVERIFY(!p.busy.busy);
}

QTEST_MAIN(JournalPagesTest)
#include "JournalPagesTest.moc"
