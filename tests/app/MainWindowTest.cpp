// The main window: start-up state, directory change, tab change, busy indicator, help, "&Konec".
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Settings.h"
#include "shell/ui/StatusIndicators.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/nahled1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::TForm1;

namespace {

// Extending an empty file with resize() fills it with zero bytes, giving a file of exact size
// without any tag; a failed QVERIFY returns only from this helper.
void WriteZeros(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// Names are returned in list order without sorting, so the test also checks how the list itself is
// ordered.
QStringList ListNames(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// The list buttons of tabs 1, 2 and 3 and "O&dstranit" / "&Playlist" are found in their tabs.
const char* const kListButtons[3][3] = {{"BitBtn4", "BitBtn5", "BitBtn6"},
                                        {"BitBtn8", "BitBtn9", "BitBtn10"},
                                        {"BitBtn12", "BitBtn13", "BitBtn14"}};

// The action's name is passed as the QVERIFY2 message, so a missing action is reported by name.
void TriggerAction(TForm1& form, const char* name)
{
    auto* action = Find<QAction>(&form, name);
    QVERIFY2(action != nullptr, name);
    action->trigger();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startupShowsTheFolder_data();
    void startupShowsTheFolder();
    void directoryChangeCountsAndRefreshes();
    void sameDirectoryKeepsTheSelectionAndEdits();
    void tabChangeReloadsTheFileAndFollowsHelp();
    void busyIndicatorFollowsTheConvention();
    void konecAsksFirst();
    void aboutAndHistoryOpen();
    void pathEllipsisKeepsWholeFolders_data();
    void pathEllipsisKeepsWholeFolders();
    void menuLetterGoesToThePageOnlyFromInside();
    void twoButtonsOfOneLetterRunNeither();
    void renameOnTab3RefreshesTheLists();
};

void MainWindowTest::startupShowsTheFolder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("panel0");
    QTest::addColumn<QStringList>("listed");
    // With no files, the count is 0 and the size is 0.0 MB.
    QTest::newRow("empty folder") << QStringList{} << QString::fromUtf8("MP3 souborů: 0         (0.0 MB)")
                                  << QStringList{};
    // Any case of the extension counts; other files and folders named *.mp3 do not.
    QTest::newRow("three MP3 files") << QStringList{QStringLiteral("c.Mp3"), QStringLiteral("a.mp3"),
                                                    QStringLiteral("B.MP3"), QStringLiteral("notes.txt")}
                                     << QString::fromUtf8("MP3 souborů: 3         (3.0 MB)")
                                     << QStringList{QStringLiteral("a.mp3"), QStringLiteral("B.MP3"),
                                                    QStringLiteral("c.Mp3")};
}

void MainWindowTest::startupShowsTheFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, panel0);
    QFETCH(QStringList, listed);
    WindowTestEnv env;
    for (const QString& name : files)
        WriteZeros(env.MusicFile(name), 1048576);
    // A folder whose name ends in ".mp3" is neither counted nor listed.
    QDir(env.Music()).mkdir(QStringLiteral("folder.mp3"));
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();

    QCOMPARE(form.windowTitle(), QStringLiteral("Korvan 2.0"));
    QCOMPARE(form.StatusPanelText(0), panel0);
    QCOMPARE(form.StatusPanelText(1), QString());
    QCOMPARE(Find<QLabel>(&form, "Label1")->text(), env.Music());
    auto* notebook = Find<QTabWidget>(&form, "TabbedNotebook1");
    QCOMPARE(notebook->count(), 7);
    QCOMPARE(notebook->tabText(3), QStringLiteral("ID3 <=> Soubor"));
    // Tab 0 is current at start-up, and its help context is 4.
    QCOMPARE(form.HelpContext(), 4);
    // The comparison and catalog pages sit in their tabs.
    QVERIFY(Find<QWidget>(form.PageWidget(4), "GroupBox14") != nullptr);
    QVERIFY(Find<QWidget>(form.PageWidget(6), "ListView6") != nullptr);

    // Tabs 1 to 3 each hold a list named ListView plus the tab number, and their own row of
    // kListButtons; these buttons are enabled only when the folder has MP3 files.
    for (int tab = 1; tab <= 3; ++tab) {
        QWidget* page = form.PageWidget(tab);
        auto* list = Find<QTreeWidget>(page, qPrintable(QStringLiteral("ListView%1").arg(tab)));
        QVERIFY(list != nullptr);
        QCOMPARE(ListNames(list), listed);
        // At start-up, every listed file is also ticked.
        QCOMPARE(form.CheckList(tab).CheckedNames(), listed);
        for (const char* name : kListButtons[tab - 1])
            QCOMPARE(Find<QPushButton>(page, name)->isEnabled(), !listed.isEmpty());
    }
    auto* files0 = Find<QListWidget>(form.PageWidget(0), "FileListBox1");
    QCOMPARE(files0->count(), listed.size());
    // Page 0's BitBtn1 and BitBtn2 stay disabled while no file is selected in FileListBox1.
    QVERIFY(!Find<QPushButton>(form.PageWidget(0), "BitBtn1")->isEnabled());
    QVERIFY(!Find<QPushButton>(form.PageWidget(0), "BitBtn2")->isEnabled());

    // First start: the settings are created with the start folder and the defaults.
    const korvan::ui::StoredSettings stored = korvan::ui::ReadStoredSettings();
    QCOMPARE(stored.cesta, env.Music());
    QCOMPARE(stored.nastaveni, QStringLiteral("10110"));
    QCOMPARE(stored.katalog, QString());
}

void MainWindowTest::directoryChangeCountsAndRefreshes()
{
    WindowTestEnv env;
    const QString other = env.MakeFolder(QStringLiteral("other"));
    for (const char* name : {"x.mp3", "y.mp3", "z.MP3"})
        WriteZeros(other + QLatin1Char('/') + QString::fromLatin1(name), 1048576);
    ScriptedPlatform platform;
    // The platform answers the folder question with "other".
    platform.directories = {other};
    TForm1 form(platform);
    form.show();
    // The window must be active before keyClick, or the F12 press may not reach FileListBox1.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy changed(&form, &TForm1::DirectoryChanged);

    QTest::keyClick(Find<QWidget>(&form, "FileListBox1"), Qt::Key_F12); // as SpeedButton1 does

    QVERIFY(platform.unexpected.isEmpty());
    QCOMPARE(QDir::currentPath(), other);
    // After a change the gap is eight spaces (nine at start-up).
    QCOMPARE(form.StatusPanelText(0), QString::fromUtf8("MP3 souborů: 3        (3.0 MB)"));
    // DirectoryChanged is emitted once per change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(form.CheckList(2).CheckedNames(),
             (QStringList{QStringLiteral("x.mp3"), QStringLiteral("y.mp3"), QStringLiteral("z.MP3")}));
    QCOMPARE(Find<QListWidget>(form.PageWidget(0), "FileListBox1")->count(), 3);
    QVERIFY(Find<QPushButton>(form.PageWidget(1), "BitBtn4")->isEnabled());
}

void MainWindowTest::sameDirectoryKeepsTheSelectionAndEdits()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3");
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    QWidget* page0 = form.PageWidget(0);
    Find<QListWidget>(page0, "FileListBox1")->setCurrentRow(0);
    auto* title = Find<QLineEdit>(page0, "Edit1");
    title->setText(QStringLiteral("typed, not saved"));

    // Confirming the same folder, and cancelling, both keep what is shown.
    for (const QString& answer : {env.Music(), QString()}) {
        platform.directories = {answer};
        Find<QToolButton>(&form, "SpeedButton1")->click();
        QCOMPARE(title->text(), QStringLiteral("typed, not saved"));
        // The file stays selected, so page 0's buttons stay enabled.
        QVERIFY(Find<QPushButton>(page0, "BitBtn1")->isEnabled());
        QVERIFY(Find<QPushButton>(page0, "BitBtn2")->isEnabled());
    }
}

void MainWindowTest::tabChangeReloadsTheFileAndFollowsHelp()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3");
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* page0 = form.PageWidget(0);
    auto* notebook = Find<QTabWidget>(&form, "TabbedNotebook1");
    Find<QListWidget>(page0, "FileListBox1")->setCurrentRow(0);
    auto* title = Find<QLineEdit>(page0, "Edit1");
    title->setText(QStringLiteral("typed, not saved"));

    notebook->setCurrentIndex(1);
    // Tab 1's help context is 5, and the F1 press opens help5.html.
    QCOMPARE(form.HelpContext(), 5);
    QTest::keyClick(&form, Qt::Key_F1);
    notebook->setCurrentIndex(0);
    // Going back to tab 0 reloads the selected file's tag, which throws away the text typed there.
    QCOMPARE(title->text(), QStringLiteral("Title with exactly 30 chars..."));
    QCOMPARE(form.HelpContext(), 4);
    // The index opens help1.html even though tab 0's context is 4.
    TriggerAction(form, "Index1");

    QCOMPARE(platform.opened.size(), 2);
    QVERIFY(platform.opened[0].endsWith(QStringLiteral("/help5.html")));
    QVERIFY(platform.opened[1].endsWith(QStringLiteral("/help1.html")));
    QVERIFY(QFile::exists(platform.opened[0]));
}

void MainWindowTest::busyIndicatorFollowsTheConvention()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    auto* bar = Find<korvan::ui::PercentBar>(form.statusBar(), "ALProgressBar1");
    auto* led = Find<korvan::ui::Led>(&form, "LED1");
    // Valid positions run from 0 to 102.
    QCOMPARE(bar->maximum(), 102);

    form.BeginBusy(QStringLiteral("Zapisuji..."));
    QVERIFY(led->IsBusy());
    QVERIFY(bar->isTextVisible());
    QCOMPARE(form.StatusPanelText(1), QStringLiteral("Zapisuji..."));
    // Out-of-range positions are ignored: the bar keeps the one it had.
    const int positions[][2] = {{40, 40}, {-1, 40}, {103, 40}, {102, 102}, {0, 0}};
    // Each pair holds the position set and the value expected after it. Setting 40 gives 40; -1
    // and 103 leave it at 40; 102 and 0 are accepted as given.
    for (const auto& [set, shown] : positions) {
        form.SetProgress(set);
        QCOMPARE(bar->value(), shown);
    }
    form.SetProgress(57);
    QCOMPARE(bar->text(), QStringLiteral("57%"));
    // EndBusy clears the LED, hides the text, puts the value back to 0 and empties panel 1.
    form.EndBusy();
    QVERIFY(!led->IsBusy());
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(bar->value(), 0);
    QCOMPARE(form.StatusPanelText(1), QString());
}

void MainWindowTest::konecAsksFirst()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    // The first "Konec" is declined and leaves the window open; the second one closes it.
    platform.answers = {false, true};
    TForm1 form(platform);
    form.show();
    const QString elsewhere = env.MakeFolder(QStringLiteral("elsewhere"));
    // Changing the current directory after start-up makes the stored "cesta" show the directory at
    // closing time, not at start.
    QDir::setCurrent(elsewhere);

    TriggerAction(form, "Konec1");
    QVERIFY(form.isVisible());
    TriggerAction(form, "Konec1");
    QVERIFY(!form.isVisible());

    QCOMPARE(platform.questions, QStringList(2, QString::fromUtf8("Opravdu chcete ukončit Korvan ?")));
    // Closing stores the current directory in the existing settings.
    QCOMPARE(korvan::ui::ReadStoredSettings().cesta, elsewhere);
}

void MainWindowTest::aboutAndHistoryOpen()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    TriggerAction(form, "Oprogramu1");
    auto* about = Find<QDialog>(&form, "Form3");
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("O aplikaci Korvan..."));
    QCOMPARE(Find<QLabel>(about, "Label5")->text(), QStringLiteral("build 2.0.0"));
    // Escape closes the About window; for the history window it is pressed inside Memo1, which
    // still closes it.
    QTest::keyClick(about, Qt::Key_Escape);
    QVERIFY(!about->isVisible());

    TriggerAction(form, "Historie1");
    auto* history = Find<QDialog>(&form, "Form4");
    QVERIFY(history->isVisible());
    QTest::keyClick(Find<QWidget>(history, "Memo1"), Qt::Key_Escape);
    QVERIFY(!history->isVisible());
}

void MainWindowTest::pathEllipsisKeepsWholeFolders_data()
{
    QTest::addColumn<QString>("path");
    // PathEllipsis takes a predicate that says whether a text fits, so this test measures in
    // characters instead of pixels.
    QTest::addColumn<int>("width"); // in characters
    QTest::addColumn<QString>("shown");
    const QString path = QStringLiteral("/home/jana/Hudba/Čtyřlístek/Řeřicha a Ťapka");
    // The whole path has 43 characters and fits in 60.
    QTest::newRow("fits") << path << 60 << path;
    // Folders are dropped after the first until the text fits: with Hudba still in it the text has
    // 42 characters, which is more than 40, and without it 36.
    QTest::newRow("one folder out") << path << 40 << QStringLiteral("/home/.../Čtyřlístek/Řeřicha a Ťapka");
    QTest::newRow("all inner folders out") << path << 30 << QStringLiteral("/home/.../Řeřicha a Ťapka");
    // At 20 even "/home/" is dropped, since "/home/.../Řeřicha a Ťapka" has 25 characters, while
    // ".../Řeřicha a Ťapka" has 19.
    QTest::newRow("the last alone") << path << 20 << QStringLiteral(".../Řeřicha a Ťapka");
    // The last folder alone does not fit in 12, so it is cut and ends in "...": 4 + 5 + 3 = 12.
    QTest::newRow("the last cut at its end") << path << 12 << QStringLiteral(".../Řeřic...");
    // "a/bb/cc/dd" has 10 characters, and "a/.../dd" fills the 8 exactly; a path without a leading
    // slash keeps its first folder in the same way.
    QTest::newRow("relative") << QStringLiteral("a/bb/cc/dd") << 8 << QStringLiteral("a/.../dd");
}

void MainWindowTest::pathEllipsisKeepsWholeFolders()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, shown);
    QCOMPARE(korvan::ui::PathEllipsis(path, [width](const QString& text) { return text.size() <= width; }),
             shown);
}

// Alt+N is "&Nápověda" and, on tab 1, that tab's "&Nic": the menu opens unless the focus is in
// the tab's controls, where the tab's button wins: it takes the focus, and a second press runs it.
void MainWindowTest::menuLetterGoesToThePageOnlyFromInside()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3");
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Find<QTabWidget>(&form, "TabbedNotebook1")->setCurrentIndex(1);
    auto* help = Find<QMenu>(&form, "Napoveda1");
    // The folder holds one file, so exactly one tick is there to watch.
    const QStringList ticked = form.CheckList(1).CheckedNames();
    QCOMPARE(ticked.size(), 1);

    // With the focus outside the tab's controls, Alt+N opens the "&Nápověda" menu and leaves the
    // ticks alone.
    Find<QToolButton>(&form, "SpeedButton1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(help->isVisible());
    QTest::keyClick(help, Qt::Key_Escape);
    QTRY_VERIFY(!help->isVisible());
    QCOMPARE(form.CheckList(1).CheckedNames(), ticked);

    // From inside, the first press only moves the focus to "&Nic": the ticks stay.
    Find<QTreeWidget>(form.PageWidget(1), "ListView1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BitBtn5"));
    QCOMPARE(form.CheckList(1).CheckedNames(), ticked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    // The second press runs "&Nic", which clears every tick; QTRY_VERIFY waits until that has
    // happened.
    QTRY_VERIFY(form.CheckList(1).CheckedNames().isEmpty());
    QVERIFY(!help->isVisible());
}

void MainWindowTest::renameOnTab3RefreshesTheLists()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3")); // title "Title with exactly 30 chars..."
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* page3 = form.PageWidget(3);
    QVERIFY(Find<QTreeWidget>(page3, "ListView3") != nullptr);

    Find<QPushButton>(page3, "BitBtn15")->click(); // the setting is off: no preview

    // The new name is built from the title, so the title's own three dots come just before ".mp3".
    const QString renamed = QStringLiteral("01 Title with exactly 30 chars....mp3");
    QVERIFY(platform.dialogsShown.isEmpty());
    // Even without a preview dialog, the rename leaves one row in the preview window.
    QCOMPARE(form.PreviewWindow().RowCount(), 1);
    QCOMPARE(form.CheckList(3).CheckedNames(), QStringList{renamed});
    // Page 0's file list and tab 3's ticks both show the new name at once.
    QCOMPARE(Find<QListWidget>(form.PageWidget(0), "FileListBox1")->item(0)->text(), renamed);
    QVERIFY(QFile::exists(env.MusicFile(renamed)));
    QVERIFY(platform.unexpected.isEmpty());
}

// Tab 3 has "&Proveď" twice (rename and fill): Alt+P moves the focus between them and runs neither.
void MainWindowTest::twoButtonsOfOneLetterRunNeither()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Find<QTabWidget>(&form, "TabbedNotebook1")->setCurrentIndex(3);
    QWidget* page3 = form.PageWidget(3);
    Find<QCheckBox>(page3, "CheckBox21")->click(); // a fill field: the fill's "&Proveď" comes on
    const QStringList carriers = {QStringLiteral("BitBtn15"), QStringLiteral("BitBtn16")};
    for (const QString& name : carriers)
        QVERIFY(Find<QPushButton>(page3, qPrintable(name))->isEnabled());

    Find<QTreeWidget>(page3, "ListView3")->setFocus();
    // Each of the two presses has to leave the focus on one of the two "&Proveď" buttons.
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QVERIFY(carriers.contains(QApplication::focusWidget()->objectName()));
    }
    // The wait lets any queued click run before the checks that nothing was renamed, previewed or
    // shown.
    QTest::qWait(50);
    QVERIFY(QFile::exists(env.MusicFile(QStringLiteral("a.mp3"))));
    QCOMPARE(form.PreviewWindow().RowCount(), 0);
    QVERIFY(platform.dialogsShown.isEmpty() && platform.messages.isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
