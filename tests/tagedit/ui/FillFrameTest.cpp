// Page 3's right frame, "Vyplnění ID3 tagu podle názvu souboru": its field order and pattern, the
// enabling rule, and fill runs over real MP3 files with the preview shown, cancelled or skipped.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/TagFiles.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/FillFrame.h"
#include "tagedit/ui/nahled1.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ReadTag;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {
struct Frame {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TForm2 preview{platform};
    korvan::ui::FileCheckList list{3, 12, 13, 14};
    korvan::ui::FillFrame frame{platform, busy, info, settings, list, preview};

    explicit Frame(const QString& settingsString = QStringLiteral("10110"))
    {
        settings = korvan::ParseSettingsString(settingsString.toStdString());
        list.Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        frame.UpdateFillButtons();
    }
    QCheckBox* Box(int n) { return Find<QCheckBox>(&frame, qPrintable(QStringLiteral("CheckBox%1").arg(n))); }
    QPushButton* Proved() { return Find<QPushButton>(&frame, "BitBtn16"); }
    QToolButton* Nahled() { return Find<QToolButton>(&frame, "SpeedButton4"); }
    QString Panel() { return Find<QLabel>(&frame, "Panel2")->text(); }
    bool ButtonsEnabled() { return Proved()->isEnabled() && Nahled()->isEnabled(); }
    bool ButtonsDisabled() { return !Proved()->isEnabled() && !Nahled()->isEnabled(); }
};

} // namespace

class FillFrameTest : public QObject {
    Q_OBJECT
private slots:
    void orderPatternAndEnabling();
    void previewCancelledWritesNothing();
    void writesAtOnceAndReportsProtectedFiles();
    void aTitleCutAtItsWidthIsMarked();
};

// The frame starts with track and title ticked, so the pattern reads "<track> <title>.mp3". With
// no field ticked, only ".mp3" is left and both buttons go off. Ticking artist and then title,
// with " - " typed as the separator, gives "<artist> - <title>.mp3".
void FillFrameTest::orderPatternAndEnabling()
{
    WindowTestEnv env;
    env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("a.mp3"));
    // Frame reads the current folder, so the file has to be copied in before the frame is built.
    Frame f;
    QCOMPARE(f.frame.title(), QString::fromUtf8("Vyplnění ID3 tagu podle názvu souboru"));
    QCOMPARE(f.Panel(), QStringLiteral("<track> <title>.mp3"));
    QVERIFY(f.Box(25)->isChecked());
    QVERIFY(f.ButtonsEnabled());

    // The click order matters. Artist is ticked before title, and that order is what FieldOrder()
    // reports as "42" further down.
    f.Box(24)->click(); // Track off
    f.Box(21)->click(); // Title off
    QCOMPARE(f.Panel(), QStringLiteral(".mp3"));
    QVERIFY(f.ButtonsDisabled());
    f.Box(23)->click(); // Artist
    f.Box(21)->click(); // Title
    Find<QLineEdit>(&f.frame, "Edit14")->setText(QStringLiteral(" - "));
    QCOMPARE(f.Panel(), QStringLiteral("<artist> - <title>.mp3"));
    QCOMPARE(f.frame.FieldOrder(), std::string("42"));
    QVERIFY(f.ButtonsEnabled());

    // Enabling also depends on the list. "&Nic" leaves no file ticked, which turns both buttons
    // off. "&Obrátit" inverts an empty selection into a full one, which turns them back on.
    Find<QPushButton>(&f.list, "BitBtn13")->click(); // "&Nic"
    QVERIFY(f.ButtonsDisabled());
    Find<QPushButton>(&f.list, "BitBtn14")->click(); // "&Obrátit"
    QVERIFY(f.ButtonsEnabled());
}

// The preview shows every change, but a rejected dialog must leave the file byte for byte as it
// was.
void FillFrameTest::previewCancelledWritesNothing()
{
    WindowTestEnv env;
    const QString file = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("03 Song.mp3"));
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    Frame f;
    // The scripted platform hands out queued results in order, so the rejection has to be queued
    // before the click that opens the dialog.
    f.platform.dialogResults.push_back(QDialog::Rejected);
    f.Nahled()->click();
    QCOMPARE(f.platform.dialogsShown.size(), 1);
    // Row 4 shows the tag's track 7 being replaced by 3, which is read from the "03" at the start
    // of the file name.
    QCOMPARE(f.preview.RowCount(), 6);
    QCOMPARE(f.preview.RowTexts(4),
             QStringList({QStringLiteral("track: 7"), QStringLiteral("=>"), QStringLiteral("track: 3")}));
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

// "Proved" writes at once without a preview. One file is writable and one is read-only, so a
// single message reports one protected file, and the writable file is still filled.
void FillFrameTest::writesAtOnceAndReportsProtectedFiles()
{
    WindowTestEnv env;
    const QString open = env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("01 Píseň.mp3"));
    const QString locked = env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("02 Locked.mp3"));
    ::chmod(locked.toUtf8().constData(), 0444);
    Frame f;
    f.Proved()->click();
    QVERIFY(f.platform.dialogsShown.isEmpty());
    const korvan::TID3v1Tag tag = ReadTag(open);
    // The title is compared as the single-byte ID3v1 form of the Czech name, not as UTF-8. Track 1
    // comes from the "01" prefix.
    QCOMPARE(tag.Title, std::string("P\xEDse\xF2"));
    QCOMPARE(tag.Track, 1);
    QVERIFY(!ReadTag(locked).HasTag);
    QCOMPARE(f.platform.messages, QStringList{QString::fromUtf8(
                                      "Došlo k chybě při zápisu, 1 soubor je pravděpodobně\rchráněn proti "
                                      "zápisu.Odstraňte problém a akci zopakujte.")});
    // An empty last activity means the busy indicator was cleared when the run ended.
    QCOMPARE(f.busy.activities.last(), QString());
}

// ID3v1 titles hold 30 characters, so the long name must be cut. The preview marks a cut row with
// a trailing "!" in its middle column and a tooltip.
void FillFrameTest::aTitleCutAtItsWidthIsMarked()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("03 A title far longer than thirty letters.mp3"));
    Frame f;
    f.platform.dialogResults.push_back(QDialog::Rejected);
    f.Nahled()->click();
    QStringList marked;
    for (int row = 0; row < f.preview.RowCount(); ++row) {
        // A row counts as marked only if it has both the "!" and a non-empty tooltip. The field
        // name is the part of its first column before the ':'.
        if (f.preview.RowTexts(row).value(1).endsWith(QLatin1Char('!')) && !f.preview.RowTip(row).isEmpty())
            marked << f.preview.RowTexts(row).value(0).section(QLatin1Char(':'), 0, 0);
    }
    QCOMPARE(marked, QStringList{QStringLiteral("title")});
}

QTEST_MAIN(FillFrameTest)
#include "FillFrameTest.moc"
