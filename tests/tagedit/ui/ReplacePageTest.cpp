// Page 2, "Nahradit / Odstranit": the enabling rules of its boxes and buttons, and replace runs over
// real MP3 files with the preview shown, cancelled or skipped.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/TagFiles.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/ReplacePage.h"
#include "tagedit/ui/nahled1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ReadTag;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {
// As for page 3, the members are built in declaration order, so page gets references to objects
// that already exist. UpdateReplaceButtons runs after the list is filled, so the first enabling
// check already sees the files.
struct Page2 {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TForm2 preview{platform};
    korvan::ui::ReplacePage page{platform, busy, info, settings, preview};
    korvan::ui::FileCheckList* list = &page.CheckList();

    explicit Page2(const QString& settingsString = QStringLiteral("10110"))
    {
        settings = korvan::ParseSettingsString(settingsString.toStdString());
        list->Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        page.UpdateReplaceButtons();
    }
    QCheckBox* Box(int n) { return Find<QCheckBox>(&page, qPrintable(QStringLiteral("CheckBox%1").arg(n))); }
    QLineEdit* Edit(int n) { return Find<QLineEdit>(&page, qPrintable(QStringLiteral("Edit%1").arg(n))); }
    QPushButton* Nahradit() { return Find<QPushButton>(&page, "BitBtn11"); }
    QToolButton* Nahled() { return Find<QToolButton>(&page, "SpeedButton2"); }
    // Also checks that both buttons agree: when they differ, qFatal stops the whole test run, so
    // the false after it is never returned.
    bool ButtonsEnabled()
    {
        const bool enabled = Nahradit()->isEnabled();
        return Nahled()->isEnabled() == enabled ? enabled : (qFatal("buttons differ"), false);
    }
};

// Every file gets track 1 and the same artist, album, year and genre; only the title varies.
void MakeMp3(const QString& path, std::string_view title)
{
    using namespace korvan::test;
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, "Band", "Album", "2001", "", 1, 17));
    WriteBytes(path.toStdString(), bytes);
}

QStringList Names()
{
    return QDir::current().entryList(QDir::Files, QDir::Name);
}
} // namespace

class ReplacePageTest : public QObject {
    Q_OBJECT
private slots:
    void startStateAndEnabling();
    void previewShownCancelledOrSkipped();
    void tagsAndTheListsAfterARun();
    void refusedNamesAndProtectedFilesAreReported();
    void letterCaseOfNamesAndTags();
    void cutValuesAreMarkedInThePreview();
};

void ReplacePageTest::startStateAndEnabling()
{
    WindowTestEnv env;
    env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("a.mp3"));
    Page2 p;
    // By default names are ticked, tags are not, and box 16 is ticked. The field boxes 10 to 13
    // keep their ticks but stay disabled while tags are off.
    QVERIFY(p.Box(8)->isChecked() && !p.Box(9)->isChecked() && p.Box(16)->isChecked());
    for (int n : {10, 11, 12, 13})
        QVERIFY(p.Box(n)->isChecked() && !p.Box(n)->isEnabled());
    QVERIFY(!p.Box(14)->isChecked() && !p.Box(15)->isChecked() && p.Box(15)->isEnabled());
    QCOMPARE(p.Box(14)->toolTip(), QString::fromUtf8("Více mezer jdoucích\npo sobě sloučí v jednu..."));
    QCOMPARE(p.Nahradit()->text(), QString::fromUtf8("&Nahradit"));
    QCOMPARE(p.Nahled()->toolTip(), QString::fromUtf8("Náhled"));
    QVERIFY(!p.ButtonsEnabled());

    // A search text alone enables the run, even with an empty replacement. Clearing it disables
    // the buttons again, and box 15 ticked alone is also enough.
    QTest::keyClicks(p.Edit(11), QStringLiteral("_"));
    QVERIFY(p.ButtonsEnabled());
    p.Edit(11)->clear();
    QVERIFY(!p.ButtonsEnabled());
    p.Box(15)->click();
    QVERIFY(p.ButtonsEnabled());

    // Names off: nowhere to replace; "Odstranit čísla skladeb" goes grey but keeps its tick.
    p.Box(8)->click();
    QVERIFY(!p.ButtonsEnabled());
    // With both names and tags off there is no target at all, so even the kept tick of box 15 does
    // not enable the run. In the title-off case below, tags still give a target and the same tick
    // does count.
    QVERIFY(!p.Box(15)->isEnabled() && p.Box(15)->isChecked());
    // Tags on with Title: the fields and the box come back.
    p.Box(9)->click();
    for (int n : {10, 11, 12, 13})
        QVERIFY(p.Box(n)->isEnabled());
    QVERIFY(p.Box(15)->isEnabled());
    QVERIFY(p.ButtonsEnabled());
    // Title off: the box is disabled again, and its tick still enables the run.
    p.Box(10)->click();
    QVERIFY(!p.Box(15)->isEnabled() && p.Box(15)->isChecked());
    QVERIFY(p.ButtonsEnabled());

    // With "&Nic" nothing is left to run on, so both buttons go grey; "&Vše" brings them back.
    Find<QPushButton>(&p.page, "BitBtn9")->click(); // "&Nic"
    QVERIFY(!p.ButtonsEnabled());
    Find<QPushButton>(&p.page, "BitBtn8")->click(); // "&Vše"
    QVERIFY(p.ButtonsEnabled());
}

void ReplacePageTest::previewShownCancelledOrSkipped()
{
    WindowTestEnv env;
    // With tags off only the name is changed, so the preview has exactly one row.
    MakeMp3(env.MusicFile(QStringLiteral("a_b.mp3")), "t");
    Page2 p;
    QSignalSpy renamed(&p.page, &korvan::ui::ReplacePage::FilesRenamed);
    p.Edit(11)->setText(QStringLiteral("_"));
    p.Edit(12)->setText(QStringLiteral("-"));

    // The preview button always shows the window; cancelling changes nothing.
    p.platform.dialogResults.push_back(QDialog::Rejected);
    p.Nahled()->click();
    QCOMPARE(p.platform.dialogsShown.size(), 1);
    QCOMPARE(p.preview.RowCount(), 1);
    QCOMPARE(p.preview.RowTexts(0),
             QStringList({QStringLiteral("a_b.mp3"), QStringLiteral("=>"), QStringLiteral("a-b.mp3")}));
    QCOMPARE(Names(), QStringList{QStringLiteral("a_b.mp3")});
    QCOMPARE(renamed.count(), 0);
    QVERIFY(!p.busy.busy);

    // The action button with the setting off writes at once.
    p.Nahradit()->click();
    // dialogsShown staying at 1 shows that the action run with the setting off put up no window;
    // the one rejected result was used by the preview.
    QCOMPARE(p.platform.dialogsShown.size(), 1);
    QCOMPARE(Names(), QStringList{QStringLiteral("a-b.mp3")});
    QCOMPARE(renamed.count(), 1);
    QVERIFY(p.platform.unexpected.isEmpty());
}

void ReplacePageTest::tagsAndTheListsAfterARun()
{
    WindowTestEnv env;
    // The tag title begins with the same "01 " as the name, so removing track numbers acts on
    // both. The second file is a fixture copy without a tag.
    MakeMp3(env.MusicFile(QStringLiteral("01 Intro.mp3")), "01 - Intro");
    env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("02 Plain.mp3"));
    Page2 p(QStringLiteral("10111")); // always preview first
    p.Box(9)->click();
    p.Box(15)->click();
    p.platform.dialogResults.push_back(QDialog::Accepted);
    p.Nahradit()->click();
    QCOMPARE(p.platform.dialogsShown.size(), 1); // the setting shows it for the action button too
    QCOMPARE(p.preview.RowCount(), 9);
    // Removing the track number takes off "01 " only: "01 - Intro" becomes "- Intro", and the dash
    // stays.
    QCOMPARE(p.preview.RowTexts(1), QStringList({QStringLiteral("title: 01 - Intro"), QStringLiteral("=>"),
                                                 QStringLiteral("title: - Intro")}));
    // A file without a tag gets a notice row with empty second and third columns, and the run does
    // not create a tag for it.
    QCOMPARE(p.preview.RowTexts(7),
             QStringList({QString::fromUtf8("   (soubor nemá ID3 tag)"), QString(), QString()}));
    QCOMPARE(Names(), QStringList({QStringLiteral("Intro.mp3"), QStringLiteral("Plain.mp3")}));
    QCOMPARE(ReadTag(env.MusicFile(QStringLiteral("Intro.mp3"))).Title, std::string("- Intro"));
    QVERIFY(!ReadTag(env.MusicFile(QStringLiteral("Plain.mp3"))).HasTag);
    QVERIFY(p.platform.messages.isEmpty());
}

void ReplacePageTest::refusedNamesAndProtectedFilesAreReported()
{
    WindowTestEnv env;
    // "a_1.mp3" would become "a 1.mp3", a name already taken, and "b_2.mp3" is made read-only.
    // Both are expected to stay as they are, the existing "a 1.mp3" is not overwritten, and the
    // one message counts 2 files.
    MakeMp3(env.MusicFile(QStringLiteral("a_1.mp3")), "x");
    MakeMp3(env.MusicFile(QStringLiteral("a 1.mp3")), "taken");
    MakeMp3(env.MusicFile(QStringLiteral("b_2.mp3")), "x");
    ::chmod(env.MusicFile(QStringLiteral("b_2.mp3")).toUtf8().constData(), 0444);
    Page2 p;
    p.Edit(11)->setText(QStringLiteral("_"));
    p.Edit(12)->setText(QStringLiteral(" "));
    p.platform.dialogResults.push_back(QDialog::Accepted);
    p.Nahled()->click();
    QCOMPARE(p.platform.messages,
             QStringList{
                 QString::fromUtf8("Došlo k chybě při zápisu, 2 soubory jsou pravděpodobně\rchráněny proti "
                                   "zápisu.Odstraňte problém a akci zopakujte.")});
    QCOMPARE(Names(),
             QStringList({QStringLiteral("a 1.mp3"), QStringLiteral("a_1.mp3"), QStringLiteral("b_2.mp3")}));
    QCOMPARE(ReadTag(env.MusicFile(QStringLiteral("a 1.mp3"))).Title, std::string("taken"));
}

void ReplacePageTest::letterCaseOfNamesAndTags()
{
    WindowTestEnv env;
    // The name and the title carry Czech letters with diacritics. The title is stored in CP1250,
    // so it is converted when written and again when read back.
    MakeMp3(env.MusicFile(QString::fromUtf8("píseň o řece.mp3")), korvan::Utf8ToCp1250("černý kůň ďábla"));
    Page2 p;
    auto* letterCase = Find<QComboBox>(&p.page, "LetterCaseCombo");
    QCOMPARE(letterCase->currentText(), QString::fromUtf8("neměnit"));
    QVERIFY(!p.ButtonsEnabled());
    p.Box(9)->click(); // names and tags
    // Ticking tags while the case choice is unchanged still leaves nothing to do.
    QVERIFY(!p.ButtonsEnabled());

    struct Case {
        const char* choice;
        const char* name;
        const char* title;
    };
    const Case cases[] = {
        {"VELKÁ PÍSMENA", "PÍSEŇ O ŘECE.mp3", "ČERNÝ KŮŇ ĎÁBLA"},
        {"První Velká", "Píseň O Řece.mp3", "Černý Kůň Ďábla"},
        {"malá písmena", "píseň o řece.mp3", "černý kůň ďábla"},
    };
    for (const Case& c : cases) {
        // Each choice is applied to the file as the previous one left it, so the steps go to upper
        // case, then the first letter of each word upper, then all lower.
        letterCase->setCurrentIndex(letterCase->findText(QString::fromUtf8(c.choice)));
        QVERIFY2(p.ButtonsEnabled(), c.choice); // the case alone is something to do
        p.platform.dialogResults.push_back(QDialog::Accepted);
        p.Nahled()->click();
        QCOMPARE(Names(), QStringList{QString::fromUtf8(c.name)});
        QCOMPARE(QString::fromStdString(
                     korvan::Cp1250ToUtf8(ReadTag(env.MusicFile(QString::fromUtf8(c.name))).Title)),
                 QString::fromUtf8(c.title));
        // The list is refilled because the file's name changed, so the next run finds it under its
        // new name.
        p.list->Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
    }
    // Index 0 puts back a choice with nothing to do, so the buttons go grey again.
    letterCase->setCurrentIndex(0);
    QVERIFY(!p.ButtonsEnabled());
    QVERIFY(p.platform.messages.isEmpty());
}

void ReplacePageTest::cutValuesAreMarkedInThePreview()
{
    WindowTestEnv env;
    // The title has 20 letters "a" and 4 spaces, 24 characters. Doubling each "a" makes 44, beyond
    // the 30 a title can hold, so the new value is cut and marked.
    MakeMp3(env.MusicFile(QStringLiteral("a.mp3")), "aaaa aaaa aaaa aaaa aaaa");
    Page2 p;
    p.Box(8)->click(); // tags only
    p.Box(9)->click();
    p.Edit(11)->setText(QStringLiteral("a"));
    p.Edit(12)->setText(QStringLiteral("aa"));
    // Rejecting keeps the file untouched; only the preview rows are examined.
    p.platform.dialogResults.push_back(QDialog::Rejected);
    p.Nahled()->click();
    // Row 0 is the name, row 1 the title that no longer fits; the artist row is as it was.
    QVERIFY2(p.preview.RowTexts(1).value(1).endsWith(QLatin1Char('!')),
             qPrintable(p.preview.RowTexts(1).join(QLatin1Char('|'))));
    // The cut row's new value ends with "!" and its tip names the limit of 30. "Band" becomes
    // "Baand", which fits, so row 2 has no tip.
    QVERIFY(p.preview.RowTip(1).contains(QStringLiteral("30")));
    QVERIFY(p.preview.RowTip(2).isEmpty());
}

QTEST_MAIN(ReplacePageTest)
#include "ReplacePageTest.moc"
