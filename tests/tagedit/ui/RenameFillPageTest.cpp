// Page 3, "ID3 <=> Soubor", its left frame: the field order and its pattern, the enabling rules,
// and renaming runs over real MP3 files with the preview shown or not.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/RenameFillPage.h"
#include "tagedit/ui/nahled1.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {
// Members are built in declaration order, so platform, busy, info, settings and preview all exist
// before page is constructed with them, and list is taken from page only after page exists. The
// settings string is parsed in the constructor body, after every member is built but before the
// list is filled.
struct Page3 {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TForm2 preview{platform};
    korvan::ui::RenameFillPage page{platform, busy, info, settings, preview};
    korvan::ui::FileCheckList* list = &page.CheckList();

    // The default "10110" leaves the preview setting off. The data rows below use "10111", which
    // differs only in the last character, for the rows where the action button must show the
    // preview first.
    explicit Page3(const QString& settingsString = QStringLiteral("10110"))
    {
        settings = korvan::ParseSettingsString(settingsString.toStdString());
        Refill();
    }
    // Fills the check list with the MP3 names of the current directory, which is the folder the
    // tests make their files in, then tells the page the lists changed. The page's buttons and
    // pattern are only asserted after this call.
    void Refill()
    {
        list->Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        page.FileListsRefreshed();
    }
    QCheckBox* Field(int n)
    {
        return Find<QCheckBox>(&page, qPrintable(QStringLiteral("CheckBox%1").arg(n)));
    }
    QPushButton* Proved() { return Find<QPushButton>(&page, "BitBtn15"); }
    QToolButton* Nahled() { return Find<QToolButton>(&page, "SpeedButton3"); }
    QString Panel() { return Find<QLabel>(&page, "Panel1")->text(); }
};

// Every file gets the same frames and the same artist, album, year and genre, so only the title
// and track differ and decide each new name.
void MakeMp3(const QString& path, std::string_view title, int track)
{
    using namespace korvan::test;
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, "Band", "Album", "2001", "", track, 17));
    WriteBytes(path.toStdString(), bytes);
}

// Sorted by name, so "01 Alpha.mp3" comes before "02 Beta.mp3", which comes before "c.mp3", as the
// expected lists below are written.
QStringList Names()
{
    return QDir::current().entryList(QDir::Files, QDir::Name);
}
} // namespace

class RenameFillPageTest : public QObject {
    Q_OBJECT
private slots:
    void orderPatternAndEnabling();
    void previewShownByTheButtonOrTheSetting_data();
    void previewShownByTheButtonOrTheSetting();
    void refusedRowsAreRedAndCounted();
    void rightFrameTakesTheSlot();
    void playlistsOfTheFolderFollowTheRename();
};

void RenameFillPageTest::orderPatternAndEnabling()
{
    WindowTestEnv env;
    MakeMp3(env.MusicFile(QStringLiteral("a.mp3")), "A", 1);
    Page3 p;
    // Track and title are ticked from the start, and the pattern joins them in that order with a
    // space.
    QCOMPARE(p.Panel(), QStringLiteral("<track> <title>.mp3"));
    QCOMPARE(Find<QLabel>(&p.page, "Label22")->text(), QStringLiteral("12"));
    QVERIFY(Find<QLabel>(&p.page, "Label22")->isHidden());
    QCOMPARE(p.Nahled()->toolTip(), QString::fromUtf8("Náhled"));
    QVERIFY(p.Proved()->isEnabled());
    QVERIFY(p.Nahled()->isEnabled());
    auto* automatic = Find<QRadioButton>(&p.page, "RadioButton1");
    auto* fromTag = Find<QRadioButton>(&p.page, "RadioButton2");
    QVERIFY(automatic->isChecked());

    p.Field(20)->click(); // Track off: the number choice goes grey
    QVERIFY(!automatic->isEnabled());
    QVERIFY(!fromTag->isEnabled());
    p.Field(18)->click(); // Artist on
    QCOMPARE(Find<QLabel>(&p.page, "Label22")->text(), QStringLiteral("24"));
    QCOMPARE(p.Panel(), QStringLiteral("<title> <artist>.mp3"));
    // Ticking track again puts it after artist, not back in front: the pattern follows the order
    // in which the fields were ticked, not the box numbers.
    p.Field(20)->click();
    QVERIFY(fromTag->isEnabled());
    QCOMPARE(p.Panel(), QStringLiteral("<title> <artist> <track>.mp3"));
    // The separator edit replaces every space between fields, and a plain setText redraws the
    // pattern without any key press.
    Find<QLineEdit>(&p.page, "Edit13")->setText(QStringLiteral(" - "));
    QCOMPARE(p.Panel(), QStringLiteral("<title> - <artist> - <track>.mp3"));

    // Fields 17, 18 and 20 are title, artist and track, the three still ticked, so afterwards none
    // is ticked and only the extension is left.
    for (int n : {17, 18, 20})
        p.Field(n)->click();
    QCOMPARE(p.Panel(), QStringLiteral(".mp3"));
    QVERIFY(!p.Proved()->isEnabled()); // no field ticked
    QVERIFY(!p.Nahled()->isEnabled());
    p.Field(19)->click();
    QVERIFY(p.Proved()->isEnabled());
    // "&Nic" unticks every field, which greys both buttons just as unticking them one by one does;
    // "&Vše" below ticks them all again.
    Find<QPushButton>(&p.page, "BitBtn13")->click(); // "&Nic"
    QVERIFY(!p.Proved()->isEnabled());
    QVERIFY(!p.Nahled()->isEnabled());
    Find<QPushButton>(&p.page, "BitBtn12")->click(); // "&Vše"
    QVERIFY(p.Proved()->isEnabled());
    QVERIFY(p.platform.unexpected.isEmpty());
}

void RenameFillPageTest::previewShownByTheButtonOrTheSetting_data()
{
    QTest::addColumn<bool>("previewButton");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("renamed");
    // An answer of -1 scripts no dialog result, since with the setting off the action button must
    // rename without putting up the preview.
    QTest::newRow("action button, setting off: at once") << false << "10110" << -1 << false << true;
    QTest::newRow("action button, setting on, Proveď")
        << false << "10111" << int(QDialog::Accepted) << true << true;
    QTest::newRow("action button, setting on, Zrušit")
        << false << "10111" << int(QDialog::Rejected) << true << false;
    QTest::newRow("preview button, Proveď") << true << "10110" << int(QDialog::Accepted) << true << true;
    QTest::newRow("preview button, close box") << true << "10110" << int(QDialog::Rejected) << true << false;
}

void RenameFillPageTest::previewShownByTheButtonOrTheSetting()
{
    QFETCH(bool, previewButton);
    QFETCH(QString, settings);
    QFETCH(int, answer);
    QFETCH(bool, shown);
    QFETCH(bool, renamed);
    WindowTestEnv env;
    // The files are made out of name order, so the sorted preview rows show that sorting is by the
    // present name, not by creation.
    MakeMp3(env.MusicFile(QStringLiteral("b.mp3")), "Beta", 2);
    MakeMp3(env.MusicFile(QStringLiteral("a.mp3")), "Alpha", 1);
    MakeMp3(env.MusicFile(QStringLiteral("c.mp3")), "Gamma", 3);
    Page3 p(settings);
    // Unticking the third row leaves two of three files, which is why the preview has two rows and
    // the expected names keep "c.mp3".
    p.list->SetItemChecked(2, false); // c.mp3 stays as it is
    if (answer >= 0)
        p.platform.dialogResults = {answer};
    QSignalSpy renamedSignal(&p.page, &korvan::ui::RenameFillPage::FilesRenamed);

    if (previewButton)
        p.Nahled()->click();
    else
        p.Proved()->click();

    // shown is 1 for the rows that either turn the setting on or press the preview button, and 0
    // only for the plain action run.
    QCOMPARE(p.platform.dialogsShown.size(), shown ? 1 : 0);
    // The rows are filled on every run, sorted by the present name.
    QCOMPARE(p.preview.RowCount(), 2);
    // The new name is the track in two digits, a space and the title: track 1 and "Alpha" give "01
    // Alpha.mp3".
    QCOMPARE(p.preview.RowTexts(0),
             (QStringList{QStringLiteral("a.mp3"), QStringLiteral("=>"), QStringLiteral("01 Alpha.mp3")}));
    QCOMPARE(p.preview.RowTexts(1).last(), QStringLiteral("02 Beta.mp3"));
    const QStringList expected =
        renamed ? QStringList{QStringLiteral("01 Alpha.mp3"), QStringLiteral("02 Beta.mp3"),
                              QStringLiteral("c.mp3")}
                : QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")};
    QCOMPARE(Names(), expected);
    // FilesRenamed is emitted once for a run that wrote, and not at all when the preview was
    // cancelled.
    QCOMPARE(renamedSignal.count(), renamed ? 1 : 0);
    QVERIFY(p.platform.messages.isEmpty());
    QVERIFY(!p.busy.busy);
    // The busy recorder must be released after each run. Its first activity is the preparing step,
    // the naming step always follows, and the writing step appears only when files were renamed.
    QCOMPARE(p.busy.activities.first(), QString::fromUtf8("Připravuji data..."));
    QVERIFY(p.busy.activities.contains(QString::fromUtf8("Vytvářím nové názvy...")));
    QCOMPARE(p.busy.activities.contains(QString::fromUtf8("Zapisuji...")), renamed);
    QVERIFY(p.platform.unexpected.isEmpty());
}

void RenameFillPageTest::refusedRowsAreRedAndCounted()
{
    WindowTestEnv env;
    // a.mp3 and b.mp3 would both become "Same.mp3" once the title is used alone, and "AC/DC" holds
    // a slash, so two of the three new names cannot be used.
    MakeMp3(env.MusicFile(QStringLiteral("a.mp3")), "Same", 1);
    MakeMp3(env.MusicFile(QStringLiteral("b.mp3")), "Same", 1);
    MakeMp3(env.MusicFile(QStringLiteral("c.mp3")), "AC/DC", 1);
    Page3 p;
    p.Field(20)->click(); // title alone
    p.platform.dialogResults = {QDialog::Accepted};
    p.Nahled()->click();

    auto* rows = Find<QTreeWidget>(&p.preview, "ListView1");
    // The first row is carried out and has no tip. The duplicate in row 1 is drawn red with a tip,
    // and the slash row gets a tip too. So one file is renamed and the single message reports 2
    // files.
    QVERIFY(rows->topLevelItem(0)->toolTip(0).isEmpty());
    QCOMPARE(rows->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    QVERIFY(!rows->topLevelItem(1)->toolTip(0).isEmpty());
    QVERIFY(!rows->topLevelItem(2)->toolTip(0).isEmpty());
    QCOMPARE(Names(),
             (QStringList{QStringLiteral("Same.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}));
    QCOMPARE(p.platform.messages.size(), 1);
    QVERIFY(p.platform.messages.first().startsWith(QString::fromUtf8("Došlo k chybě při zápisu, 2 soubory")));
}

void RenameFillPageTest::rightFrameTakesTheSlot()
{
    WindowTestEnv env;
    Page3 p;
    QVERIFY(Find<QWidget>(&p.page, "RightFrameSlot") != nullptr);
    // The frame is created without a parent. After SetRightFrame it is a child of the page, so Qt
    // deletes it with the page, and the placeholder slot widget is no longer found.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("FillFrame"));
    p.page.SetRightFrame(frame);
    QCOMPARE(p.page.RightFrame(), frame);
    QCOMPARE(frame->parentWidget(), &p.page);
    QVERIFY(Find<QWidget>(&p.page, "RightFrameSlot") == nullptr);
}

void RenameFillPageTest::playlistsOfTheFolderFollowTheRename()
{
    WindowTestEnv env;
    MakeMp3(env.MusicFile(QStringLiteral("a.mp3")), "Alpha", 1);
    MakeMp3(env.MusicFile(QStringLiteral("b.mp3")), "Beta", 2);
    // list.m3u mixes CRLF and LF endings and ro.m3u is made read-only. The rewrite must therefore
    // keep each line's own ending, and the locked playlist must stay as it was.
    const std::string list = env.MusicFile(QStringLiteral("list.m3u")).toStdString();
    const std::string locked = env.MusicFile(QStringLiteral("ro.m3u")).toStdString();
    korvan::test::WriteText(list, "#EXTM3U\r\n./a.mp3\r\n./b.mp3\n");
    korvan::test::WriteText(locked, "./a.mp3\r\n");
    ::chmod(locked.c_str(), 0444);
    // Reads the whole file as bytes, so the comparisons below see the exact line endings.
    const auto text = [](const std::string& path) {
        const korvan::test::Bytes bytes = korvan::test::ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };

    // The user clears "Upravit i playlisty": the files are renamed, the playlists stay.
    {
        // The block ends this page before the second one is made over the same folder.
        Page3 p;
        // The script runs when the preview window opens: it clears the playlist box and presses
        // the window's BitBtn1, which carries out the renames.
        p.platform.dialogScripts.push_back([](QDialog* preview) {
            Find<QCheckBox>(preview, "CheckBox1")->setChecked(false);
            Find<QPushButton>(preview, "BitBtn1")->click();
        });
        p.Nahled()->click();
        QCOMPARE(Names().first(), QStringLiteral("01 Alpha.mp3"));
        QCOMPARE(text(list), std::string("#EXTM3U\r\n./a.mp3\r\n./b.mp3\n"));
        QVERIFY(p.platform.messages.isEmpty());
    }
    // Renamed back by hand; this time the preview's rows are carried out as shown.
    QDir().rename(QStringLiteral("01 Alpha.mp3"), QStringLiteral("a.mp3"));
    QDir().rename(QStringLiteral("02 Beta.mp3"), QStringLiteral("b.mp3"));
    Page3 p;
    p.platform.dialogResults = {QDialog::Accepted};
    p.Nahled()->click();
    // For list.m3u that is 1 + 2 + 1 = 4 rows, and for ro.m3u 1 + 1 + 1 = 3. The "#EXTM3U" header
    // line gets no row of its own.
    QCOMPARE(p.preview.RowCount(), 2 + 4 + 3); // two names; per playlist its name, its lines, a blank row
    QCOMPARE(p.preview.RowTexts(2).first(), QStringLiteral("Playlist list.m3u"));
    QCOMPARE(p.preview.RowTexts(3), (QStringList{QStringLiteral("./a.mp3"), QStringLiteral("=>"),
                                                 QStringLiteral("./01 Alpha.mp3")}));
    // Rows 0 and 1 are the files and rows 2 to 5 are list.m3u, so row 6 is the name row of ro.m3u.
    // It carries the tip for the playlist that could not be written.
    QVERIFY(!Find<QTreeWidget>(&p.preview, "ListView1")->topLevelItem(6)->toolTip(0).isEmpty()); // ro.m3u
    // The rewritten playlist keeps CRLF after the header and first entry and the lone LF after the
    // last. The locked one keeps its old entry, and its name appears in the one message.
    QCOMPARE(text(list), std::string("#EXTM3U\r\n./01 Alpha.mp3\r\n./02 Beta.mp3\n"));
    QCOMPARE(text(locked), std::string("./a.mp3\r\n"));
    QCOMPARE(p.platform.messages.size(), 1);
    QVERIFY(p.platform.messages.first().contains(QStringLiteral("ro.m3u")));
    QVERIFY(p.platform.unexpected.isEmpty());
}

QTEST_MAIN(RenameFillPageTest)
#include "RenameFillPageTest.moc"
