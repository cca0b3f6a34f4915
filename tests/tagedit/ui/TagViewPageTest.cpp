// Page 0, "Prohlížení / Úprava": reading, saving and removing one file's tag on real MP3 copies,
// the write-protection rule, and the "MPEG Info" group.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/TagFiles.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/FileAttributes.h"
#include "shell/Settings.h"
#include "tagedit/ui/TagViewPage.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ReadTag;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {
// Activity text expected when the selected file has no tag.
const QString kNoTag = QString::fromUtf8("Soubor nemá ID3 tag...");
// Message expected when a write-protected file is saved, or its tag removed, with the attribute
// setting off.
const QString kProtected = QString::fromUtf8("Soubor je chráněn proti zápisu !!");

// One page over the environment's music folder, with its own settings window and recorders.
struct Page0 {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TagViewPage page{platform, busy, info, settings};

    // The settings are parsed before ShowDirectory, so the page lists the folder with them in
    // place.
    explicit Page0(const QString& folder, const QString& settingsString = QStringLiteral("10110"))
    {
        settings = korvan::ParseSettingsString(settingsString.toStdString());
        page.ShowDirectory(folder, true);
    }
    // Finds the item by its exact text. A name not in the list gives a null item through
    // QList::value, which leaves no current item.
    void Select(const QString& name)
    {
        auto* list = Find<QListWidget>(&page, "FileListBox1");
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    }
    QLineEdit* Edit(int n) { return Find<QLineEdit>(&page, qPrintable(QStringLiteral("Edit%1").arg(n))); }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(&page, name); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(&page, name); }
    QString Label(int n) { return Find<QLabel>(&page, qPrintable(QStringLiteral("Label%1").arg(n)))->text(); }
    // The last recorded activity; with none recorded, value gives an empty string.
    QString Activity() const { return busy.activities.value(busy.activities.size() - 1); }
};

// mode starts at 0, so a GetFileMode call that sets nothing gives 0.
uint32_t Mode(const QString& path)
{
    uint32_t mode = 0;
    korvan::GetFileMode(path.toStdString(), mode);
    return mode;
}
} // namespace

class TagViewPageTest : public QObject {
    Q_OBJECT
private slots:
    void saveAppendsAndRemoveFollowsTheTag();
    void showsTheTagAndCutsOddValues();
    void writeProtectionRule_data();
    void writeProtectionRule();
    void declinedRemovalChangesNothing();
    void mpegInfoGroup_data();
    void mpegInfoGroup();
    void titleDoubleClickAndPlay();
    void focusAloneChoosesNoFile();
    void thirtyLettersShowWhole_data();
    void thirtyLettersShowWhole();
};

void TagViewPageTest::saveAppendsAndRemoveFollowsTheTag()
{
    WindowTestEnv env;
    // The upper-case extension still lets the file be listed and selected. The fixture has no tag,
    // so save is enabled and remove is disabled.
    const QString file = env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("song.MP3"));
    Page0 p(env.Music());
    // One yes answer is queued for the removal question asked further down.
    p.platform.answers = {true};
    p.Select(QStringLiteral("song.MP3"));
    QCOMPARE(p.Activity(), kNoTag);
    QVERIFY(p.Button("BitBtn1")->isEnabled());
    QVERIFY(!p.Button("BitBtn2")->isEnabled());

    // Czech letters in the title test the conversion into the tag's single-byte text. The comment
    // of 30 letters tests the cut that makes room for the track.
    p.Edit(1)->setText(QString::fromUtf8("Příliš žluťoučký kůň"));
    p.Edit(2)->setText(QStringLiteral("Artist"));
    p.Edit(4)->setText(QStringLiteral("1999"));
    p.Edit(5)->setText(QString(30, QLatin1Char('c')));
    p.Combo("ComboBox1")->setCurrentText(QStringLiteral("Rock"));
    p.Combo("ComboBox2")->setCurrentText(QStringLiteral("7"));
    p.Button("BitBtn1")->click();

    // Saving appends a 128-byte ID3v1 tag after the 32600 bytes of audio.
    QCOMPARE(QFileInfo(file).size(), 32600 + 128);
    korvan::TID3v1Tag tag = ReadTag(file);
    QVERIFY(tag.HasTag);
    // The title is stored as single-byte text, not UTF-8, so the expected value is given as bytes.
    // "Rock" is stored as genre 17 and the track combo's "7" as track 7.
    QCOMPARE(tag.Title, std::string("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"));
    QCOMPARE(tag.Artist, std::string("Artist"));
    QCOMPARE(tag.Year, std::string("1999"));
    QCOMPARE(tag.Genre, 17);
    QCOMPARE(tag.Track, 7);
    QCOMPARE(tag.Comment, std::string(28, 'c')); // the track takes the last two bytes
    QVERIFY(p.Button("BitBtn2")->isEnabled());
    // Each begin of the busy state is matched by an end, and the progress passes through 50 and
    // 100.
    QCOMPARE(p.busy.beginCount, p.busy.endCount);
    QVERIFY(p.busy.positions.contains(50) && p.busy.positions.contains(100));

    p.Button("BitBtn2")->click();
    QCOMPARE(p.platform.questions, QStringList{QString::fromUtf8("Opravdu chcete vymazat ID3 tag ?")});
    QCOMPARE(QFileInfo(file).size(), 32600);
    QVERIFY(!ReadTag(file).HasTag);
    QVERIFY(!p.Button("BitBtn2")->isEnabled());
    QCOMPARE(p.Edit(1)->text(), QString());
    QCOMPARE(p.Combo("ComboBox2")->currentText(), QString());
    // 32600 bytes is about 0.03 MB, which shows as 0.0 with one decimal.
    QCOMPARE(p.Label(15), QStringLiteral("32600 bytes (0.0 MB)"));
    QCOMPARE(p.Activity(), kNoTag);
    QVERIFY(!p.busy.busy);
    QVERIFY(p.platform.unexpected.isEmpty());
}

void TagViewPageTest::showsTheTagAndCutsOddValues()
{
    WindowTestEnv env;
    // Genre 200 has no name, track 31 is not in the list, the year holds a letter.
    korvan::test::Bytes bytes =
        korvan::test::ReadBytes(korvan::test::DataDir() / "l3-mpeg1-44k-128k-jstereo.mp3");
    korvan::test::Append(bytes, korvan::test::TagRecord("T", "A", "B", "19x7", "C", 31, 200));
    korvan::test::WriteBytes((env.Music() + QStringLiteral("/odd.mp3")).toStdString(), bytes);
    env.Copy("tag-v11-id3tool.mp3");
    Page0 p(env.Music());

    p.Select(QStringLiteral("tag-v11-id3tool.mp3"));
    // Exactly 30 characters fill the title edit without a cut. An empty activity means no notice
    // is shown for a file that has a tag.
    QCOMPARE(p.Edit(1)->text(), QStringLiteral("Title with exactly 30 chars..."));
    QCOMPARE(p.Combo("ComboBox1")->currentText(), QStringLiteral("Rock"));
    QCOMPARE(p.Combo("ComboBox2")->currentText(), QStringLiteral("7"));
    QCOMPARE(p.Activity(), QString());
    QVERIFY(p.Button("BitBtn2")->isEnabled());

    // Genre 0 is found although the list is sorted by name.
    env.Copy("tag-v10-comment30-id3tool.mp3");
    // ShowDirectory is called again so the freshly copied file is in the list before it is
    // selected.
    p.page.ShowDirectory(env.Music(), true);
    p.Select(QStringLiteral("tag-v10-comment30-id3tool.mp3"));
    QCOMPARE(p.Combo("ComboBox1")->currentText(), QStringLiteral("Blues"));
    // The combo shows "-" for a tag without a track number, and with no track all 30 comment
    // characters are shown.
    QCOMPARE(p.Combo("ComboBox2")->currentText(), QStringLiteral("-"));
    QCOMPARE(p.Edit(5)->text(), QStringLiteral("Comment of exactly 30 chars..."));

    p.Select(QStringLiteral("odd.mp3"));
    // "19x7" shows as "197": the letter is dropped and the rest kept. Genre 200 and track 31 leave
    // their combos empty.
    QCOMPARE(p.Edit(4)->text(), QStringLiteral("197"));
    QCOMPARE(p.Combo("ComboBox1")->currentText(), QString());
    QCOMPARE(p.Combo("ComboBox2")->currentText(), QString());
    p.Edit(4)->clear();
    // Typing "2a0b01x9" gives "2001": the letters are refused and the edit stops at four digits,
    // so the final 9 is lost.
    QTest::keyClicks(p.Edit(4), QStringLiteral("2a0b01x9"));
    QCOMPARE(p.Edit(4)->text(), QStringLiteral("2001"));
    p.Button("BitBtn1")->click();
    const korvan::TID3v1Tag tag = ReadTag(env.MusicFile(QStringLiteral("odd.mp3")));
    // Saving with an empty genre writes 255, and an empty track writes a tag marked as having no
    // track.
    QCOMPARE(tag.Genre, 255);
    QVERIFY(tag.NoTrack);
    QCOMPARE(tag.Year, std::string("2001"));
}

void TagViewPageTest::writeProtectionRule_data()
{
    QTest::addColumn<bool>("changeAttributes");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("written");
    QTest::newRow("save, setting off") << false << false << false;
    QTest::newRow("save, setting on") << true << false << true;
    QTest::newRow("remove, setting off") << false << true << false;
    QTest::newRow("remove, setting on") << true << true << true;
}

void TagViewPageTest::writeProtectionRule()
{
    QFETCH(bool, changeAttributes);
    QFETCH(bool, remove);
    QFETCH(bool, written);
    WindowTestEnv env;
    const QString file = env.Copy("tag-v11-id3tool.mp3");
    // An unusual mode, to see it come back exactly, not merely "read-only again".
    const uint32_t mode = S_IRUSR | S_IRGRP | S_IXOTH;
    // A false result from SetFileMode is required before the test goes on.
    QVERIFY(!korvan::SetFileMode(file.toStdString(), mode));
    const korvan::test::Bytes before = korvan::test::ReadBytes(file.toStdString());
    // The second character of the settings string turns on the attribute change that lets a
    // protected file be written.
    Page0 p(env.Music(), changeAttributes ? QStringLiteral("11110") : QStringLiteral("10110"));
    p.platform.answers = {true};
    p.Select(QStringLiteral("tag-v11-id3tool.mp3"));
    p.Edit(1)->setText(QStringLiteral("Changed"));

    // BitBtn2 removes the tag and BitBtn1 saves it; the yes answer queued above covers the removal
    // question.
    p.Button(remove ? "BitBtn2" : "BitBtn1")->click();

    // In every row the file's mode is the same after the click, whether the write happened or was
    // refused.
    QCOMPARE(Mode(file), mode);
    QCOMPARE(p.platform.messages, written ? QStringList{} : QStringList{kProtected});
    const korvan::test::Bytes after = korvan::test::ReadBytes(file.toStdString());
    QCOMPARE(after == before, !written);
    // After a save the tag is present, and after a removal it is gone.
    if (written)
        QCOMPARE(ReadTag(file).HasTag, !remove);
    QVERIFY(!p.busy.busy);
}

void TagViewPageTest::declinedRemovalChangesNothing()
{
    WindowTestEnv env;
    const QString file = env.Copy("tag-v11-id3tool.mp3");
    const uint32_t mode = S_IRUSR | S_IRGRP;
    QVERIFY(!korvan::SetFileMode(file.toStdString(), mode));
    Page0 p(env.Music(), QStringLiteral("11110"));
    // The removal question is answered no.
    p.platform.answers = {false};
    p.Select(QStringLiteral("tag-v11-id3tool.mp3"));
    p.Button("BitBtn2")->click();

    // The question is asked once. The file keeps its 4308 bytes and its mode even with the
    // attribute setting on, remove stays enabled, and busy state is never entered.
    QCOMPARE(p.platform.questions.size(), 1);
    QCOMPARE(QFileInfo(file).size(), 4308);
    QCOMPARE(Mode(file), mode);
    QVERIFY(p.Button("BitBtn2")->isEnabled());
    QCOMPARE(p.busy.beginCount, 0);
}

void TagViewPageTest::mpegInfoGroup_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("label9");
    QTest::addColumn<QString>("label11");
    QTest::addColumn<QString>("label14");
    QTest::addColumn<bool>("xing");
    // For the Xing file only the first label and the notice are checked: an empty expected text in
    // the data means that label is not compared.
    QTest::newRow("CBR") << QStringLiteral("l3-mpeg1-44k-128k-jstereo.mp3")
                         << QStringLiteral("MPEG 1.0 layer III") << QStringLiteral("128 kbps,44100 Hz")
                         << QStringLiteral("Frame length=417, 78 frames") << false;
    QTest::newRow("Xing") << QStringLiteral("vbr-xing-mpeg1-44k.mp3") << QStringLiteral("MPEG 1.0 layer III")
                          << QString() << QString() << true;
    QTest::newRow("not MPEG") << QStringLiteral("not-audio-text.mp3") << QString()
                              << QStringLiteral("Chyba !!!")
                              << QStringLiteral("Možná se nejedná o MPEG soubor !!") << false;
}

void TagViewPageTest::mpegInfoGroup()
{
    QFETCH(QString, fixture);
    QFETCH(QString, label9);
    QFETCH(QString, label11);
    QFETCH(QString, label14);
    QFETCH(bool, xing);
    WindowTestEnv env;
    env.Copy(qPrintable(fixture));
    Page0 p(env.Music());
    // The page is shown so that isVisible can report the notice; a widget whose window is hidden
    // is never visible.
    p.page.show();
    p.Select(fixture);
    QCOMPARE(p.Label(9), label9);
    if (!label11.isEmpty())
        QCOMPARE(p.Label(11), label11);
    if (!label14.isEmpty())
        QCOMPARE(p.Label(14), label14);
    auto* notice = Find<QLabel>(&p.page, "Label16");
    QCOMPARE(notice->isVisible(), xing);
    if (xing)
        QCOMPARE(notice->text(), QString::fromUtf8("Xing VBR formát !!"));

    p.page.ClearView();
    QCOMPARE(p.Label(9), QString());
    QVERIFY(!notice->isVisible());
    QCOMPARE(p.Combo("ComboBox2")->currentText(), QStringLiteral("-"));
}

void TagViewPageTest::titleDoubleClickAndPlay()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("A long file name that is longer than thirty.mp3"));
    Page0 p(env.Music());
    p.page.show();
    QTest::mouseDClick(p.Edit(1), Qt::LeftButton);
    QCOMPARE(p.Edit(1)->text(), QString()); // no file selected: nothing happens

    p.Select(QStringLiteral("A long file name that is longer than thirty.mp3"));
    QTest::mouseDClick(p.Edit(1), Qt::LeftButton);
    // With a file selected, the double click copies its name without the extension into the title,
    // cut to 30 characters: the 43 characters of this name become its first 30.
    QCOMPARE(p.Edit(1)->text(), QStringLiteral("A long file name that is longer than thirty").left(30));

    // Return in the file list opens the selected file through the platform, which records it with
    // its full path.
    QTest::keyClick(Find<QListWidget>(&p.page, "FileListBox1"), Qt::Key_Return);
    QCOMPARE(p.platform.opened,
             QStringList{env.MusicFile(QStringLiteral("A long file name that is longer than thirty.mp3"))});
}

// Focus moves the list's current row to the first file without selecting it (Tab, F12 or the folder
// button while the list had focus, coming back to the tab): no file is loaded, "&Uložit" and
// "&Odstranit" stay disabled, and the file is never written.
void TagViewPageTest::focusAloneChoosesNoFile()
{
    WindowTestEnv env;
    const QString file = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("b.mp3"));
    const auto before = korvan::test::ReadBytes(file.toStdString());
    Page0 p(env.Music());
    p.page.show();
    auto* list = Find<QListWidget>(&p.page, "FileListBox1");
    // The same check runs for three focus reasons, each sending a focus-out and then a focus-in
    // event straight to the list.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
        QFocusEvent focusOut(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(list, &focusOut);
        QFocusEvent focusIn(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(list, &focusIn);
        QVERIFY(!p.page.HasSelection());
        QCOMPARE(p.Edit(1)->text(), QString());
        QCOMPARE(p.Label(9), QString());
        QVERIFY(!p.Button("BitBtn1")->isEnabled());
        QVERIFY(!p.Button("BitBtn2")->isEnabled());
        // The handler run although its button is disabled: with nothing selected it does nothing.
        QMetaObject::invokeMethod(&p.page, "BitBtn1Click");
        // A tab change with nothing selected must not enable the save button either.
        p.page.TabChanged();
        QVERIFY(!p.Button("BitBtn1")->isEnabled());
    }
    // The file's bytes are compared with the copy taken before the loop, so no pass wrote it.
    QCOMPARE(korvan::test::ReadBytes(file.toStdString()), before);

    // A real choice still loads the file, and leaving it unselected on a tab change disables both.
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(p.page.HasSelection());
    QCOMPARE(p.Edit(1)->text(), QStringLiteral("Title with exactly 30 chars..."));
    QVERIFY(p.Button("BitBtn1")->isEnabled());
    list->clearSelection();
    p.page.TabChanged();
    QCOMPARE(p.Edit(1)->text(), QString());
    QVERIFY(!p.Button("BitBtn1")->isEnabled());
    QVERIFY(!p.Button("BitBtn2")->isEnabled());
    QVERIFY(p.platform.unexpected.isEmpty());
}

QTEST_MAIN(TagViewPageTest)
#include "TagViewPageTest.moc"

void TagViewPageTest::thirtyLettersShowWhole_data()
{
    QTest::addColumn<QString>("family");
    // One data row per font family, named after it.
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Condensed", "DejaVu Sans Light"})
        QTest::newRow(family) << QString::fromLatin1(family);
}

// The title, artist, album and comment edits show 30 letters whole, without scrolling: the cursor
// at the end stands as far from the cursor at the start as the text is wide.
void TagViewPageTest::thirtyLettersShowWhole()
{
    QFETCH(QString, family);
    // The application font is set before the page is built, so the page lays out its edits with
    // it; it is set back to the default at the end.
    QApplication::setFont(QFont(family, 9));
    WindowTestEnv env;
    Page0 p(env.Music());
    p.page.show();
    // Resizing to the size hint checks the edits at the page's preferred size, and waiting for
    // exposure lets them paint.
    p.page.resize(p.page.sizeHint());
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    const QStringList texts = {QStringLiteral("Title with exactly 30 chars..."),
                               QString::fromUtf8("Žluťoučký kůň úpěl ďábelské ód"),
                               QStringLiteral("Symphony No. 9 in D minor, Op.")};
    // Edit 4, the year edit, is left out of this width check.
    for (int n : {1, 2, 3, 5}) {
        QLineEdit* edit = p.Edit(n);
        for (const QString& text : texts) {
            // Each text is 30 characters, the most these fields hold, and the texts mix wide
            // capitals, Czech letters and punctuation.
            QCOMPARE(text.size(), 30);
            edit->setText(text);
            edit->setCursorPosition(0);
            edit->grab(); // the edit scrolls its text when it paints
            // The cursor's x position is read at the start and at the end of the text, each time
            // after a paint.
            const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            edit->setCursorPosition(static_cast<int>(text.size()));
            edit->grab();
            const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            // One pixel is allowed for rounding; a smaller distance means the edit scrolled and
            // part of the text was hidden.
            QVERIFY2(end - start >= edit->fontMetrics().horizontalAdvance(text) - 1,
                     qPrintable(QStringLiteral("Edit%1: %2").arg(n).arg(text)));
        }
    }
    QApplication::setFont(QFont());
}
