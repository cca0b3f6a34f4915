// The stored settings: first start, the settings window's OK / "Zrušit" / erase, closing, the
// remembered directory at start-up, and a settings folder that cannot be written.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"
#include "shell/ui/HintSwitch.h"
#include "shell/ui/Settings.h"
#include "shell/ui/TForm5.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::ReadStoredSettings;
using korvan::ui::TForm1;
using korvan::ui::TForm5;

namespace {
// Triggers the "Nastaven1" action and then looks up the TForm5 child of the main window. The
// result is non-null only if that window is now visible, so callers can tell whether the action
// actually showed it.
TForm5* OpenSettings(TForm1& form)
{
    Find<QAction>(&form, "Nastaven1")->trigger();
    auto* settings = form.findChild<TForm5*>();
    return settings != nullptr && settings->isVisible() ? settings : nullptr;
}

// Looks the button up as a QAbstractButton, so one helper clicks both push buttons and check boxes
// by object name. On failure, QVERIFY2 reports the name that was not found.
void Click(QWidget* window, const char* name)
{
    auto* button = Find<QAbstractButton>(window, name);
    QVERIFY2(button != nullptr, name);
    button->click();
}
} // namespace

// QTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void okWritesAndCancelPutsTheTicksBack();
    void eraseStaysErasedUntilOk();
    void startupReadsTheStoredValues_data();
    void startupReadsTheStoredValues();
    void unwritableSettingsFolderIsNoObstacle_data();
    void unwritableSettingsFolderIsNoObstacle();
    void journalBoxIsStoredBesideTheSettingsString();
    void id3v2BoxesArePositionsSixAndSeven();
};

void SettingsTest::okWritesAndCancelPutsTheTicksBack()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();

    TForm5* settings = OpenSettings(form);
    QVERIFY(settings != nullptr);
    // The first-start string is 10110. Toggling boxes 2 and 5 gives 11111, which OK must store.
    Click(settings, "CheckBox2");
    Click(settings, "CheckBox5");
    Click(settings, "OKBtn");
    QVERIFY(!settings->isVisible());
    QCOMPARE(ReadStoredSettings().nastaveni, QStringLiteral("11111"));
    // The main window takes the new ticks as soon as OK is pressed, with no restart.
    QVERIFY(form.CurrentSettings().changeAttributesAutomatically);

    QFile::remove(env.SettingsFile()); // so that a write by "Zrušit" would show
    // The same TForm5 instance comes back on each opening, so its boxes still show what the last
    // OK left.
    QVERIFY(OpenSettings(form) == settings);
    // Box 1 turns the window's ticks into 01111. Cancel must bring back 11111 and must not
    // recreate the removed file.
    Click(settings, "CheckBox1");
    Click(settings, "CancelBtn");
    QCOMPARE(settings->BuildSettingsString(), QStringLiteral("11111"));
    QVERIFY(!QFile::exists(env.SettingsFile()));
}

void SettingsTest::eraseStaysErasedUntilOk()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    {
        TForm1 form(platform);
        form.show();
        // The first start has already written the settings file with the defaults.
        QVERIFY(QFile::exists(env.SettingsFile()));
        TForm5* settings = OpenSettings(form);
        // Box 4 makes the window show 10100. The erase must discard this unsaved tick along with
        // the stored file.
        Click(settings, "CheckBox4");
        Click(settings, "Button1");
        QVERIFY(!settings->isVisible());
        QVERIFY(!QFile::exists(env.SettingsFile()));
        QCOMPARE(settings->BuildSettingsString(), QStringLiteral("10110")); // as after "Zrušit"
        // Closing the main window does not write the erased settings back either.
        form.close();
        QVERIFY(!QFile::exists(env.SettingsFile()));
    }
    TForm1 form(platform);
    // This start runs in the same test folders, so it finds no file and writes the defaults again.
    form.show(); // the next start writes the defaults again
    TForm5* settings = OpenSettings(form);
    // Erasing once more means the OK below writes into a missing file rather than updating one.
    Click(settings, "Button1");
    QVERIFY(!QFile::exists(env.SettingsFile()));
    settings = OpenSettings(form);
    // From the restored defaults, box 3 turns 10110 into 10010.
    Click(settings, "CheckBox3");
    Click(settings, "OKBtn");
    QCOMPARE(ReadStoredSettings().nastaveni, QStringLiteral("10010"));
    // The stored directory is the working directory at the time of OK, which here is the music
    // folder.
    QCOMPARE(ReadStoredSettings().cesta, env.Music());
}

void SettingsTest::startupReadsTheStoredValues_data()
{
    // Columns are the stored string, whether the remembered folder exists, whether start-up
    // changes into it, and the ticks the window must then show. In these rows the start goes to
    // the remembered folder exactly when the third character is '1' and the folder exists.
    QTest::addColumn<QString>("nastaveni");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("startsThere");
    QTest::addColumn<QString>("ticks");
    QTest::newRow("remembered") << QStringLiteral("10110") << true << true << QStringLiteral("10110");
    QTest::newRow("not remembered") << QStringLiteral("10010") << true << false << QStringLiteral("10010");
    QTest::newRow("folder gone") << QStringLiteral("10110") << false << false << QStringLiteral("10110");
    QTest::newRow("all off") << QStringLiteral("00000") << true << false << QStringLiteral("00000");
    // Any character other than '1' reads as unticked, so 1x1y1 shows as 10101.
    QTest::newRow("other characters") << QStringLiteral("1x1y1") << true << true << QStringLiteral("10101");
    // Missing positions read as unticked: 11 becomes 11000.
    QTest::newRow("short") << QStringLiteral("11") << true << false << QStringLiteral("11000");
    // Seven characters are kept whole; positions 6 and 7 belong to the ID3v2 boxes.
    QTest::newRow("ID3v2 boxes") << QStringLiteral("1011001") << true << true << QStringLiteral("1011001");
}

void SettingsTest::startupReadsTheStoredValues()
{
    QFETCH(QString, nastaveni);
    QFETCH(bool, folderExists);
    QFETCH(bool, startsThere);
    QFETCH(QString, ticks);
    WindowTestEnv env;
    QString remembered = env.MakeFolder(QStringLiteral("remembered"));
    if (!folderExists)
        remembered += QStringLiteral("-gone");
    // The settings are stored before the window exists, so show() reads them as a real start
    // would.
    korvan::ui::WriteSettings(remembered, nastaveni, QStringLiteral("/music/catalog.kvk"));
    ScriptedPlatform platform;
    TForm1 form(platform);
    QStringList loaded;
    // The loader only records the path and reports failure, so no catalog file is needed.
    form.SetCatalogLoader([&loaded](const QString& path) {
        loaded << path;
        return false;
    });
    form.show();

    // When the remembered folder is not used, start-up stays in the music folder.
    QCOMPARE(QDir::currentPath(), startsThere ? remembered : env.Music());
    QCOMPARE(form.findChild<TForm5*>()->BuildSettingsString(), ticks);
    // The hint switch follows the fourth character (index 3). For example, 10110 enables it and
    // 00000 disables it.
    QCOMPARE(form.findChild<korvan::ui::HintSwitch*>()->IsEnabled(), ticks.at(3) == QLatin1Char('1'));
    QCOMPARE(loaded, QStringList{QStringLiteral("/music/catalog.kvk")});
    // The catalog path is kept even though the loader reported failure.
    QCOMPARE(form.CatalogPath(), QStringLiteral("/music/catalog.kvk"));
    // Even the odd strings 1x1y1 and 11 stay in the file as written, because start-up only reads
    // it.
    QCOMPARE(ReadStoredSettings().nastaveni, nastaveni); // reading writes nothing
}

void SettingsTest::unwritableSettingsFolderIsNoObstacle_data()
{
    // A regular file where a folder should be refuses root too, as CI runs.
    QTest::addColumn<QString>("fileInstead");
    // The whole per-user config root is a plain file.
    QTest::newRow("config folder is a file") << QStringLiteral("config");
    // Only the program's own folder under the config root is a plain file.
    QTest::newRow("program's folder is a file") << QStringLiteral("config/Dulok");
}

// The program starts and works for the session; nothing is stored, nothing is reported.
void SettingsTest::unwritableSettingsFolderIsNoObstacle()
{
    QFETCH(QString, fileInstead);
    WindowTestEnv env;
    const QString root = env.MakeFolder(QStringLiteral("blocked"));
    // The config folder is made first so that the second row has a parent folder for its blocking
    // file.
    QDir(root).mkpath(QStringLiteral("config"));
    const QString blocker = root + QLatin1Char('/') + fileInstead;
    // Any folder already at that path is removed, so the write below creates a regular file in its
    // place.
    QDir(blocker).removeRecursively();
    korvan::test::WriteText(blocker.toStdString(), "not a folder");
    // Points the per-user config root at the prepared tree. Qt's standard config location on Linux
    // follows this variable.
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    ScriptedPlatform platform;
    {
        TForm1 form(platform);
        form.show();
        QVERIFY(form.isVisible());
        TForm5* settings = OpenSettings(form);
        QVERIFY(settings != nullptr);
        Click(settings, "CheckBox2");
        Click(settings, "OKBtn");
        QVERIFY(!settings->isVisible());
        // Box 2 turns 10110 into 11110, which the window keeps for the session even though nothing
        // can be saved.
        QCOMPARE(settings->BuildSettingsString(), QStringLiteral("11110"));
        form.close();
    }
    QVERIFY(!korvan::ui::SettingsExist());
    // "not a folder" is 12 bytes. The blocker still has exactly that size, so it was neither
    // replaced nor written into.
    QCOMPARE(korvan::test::ReadBytes(blocker.toStdString()).size(), std::size_t{12});
    QVERIFY(platform.messages.isEmpty());
    // The scripted platform saw no message box and no call it was not scripted for.
    QVERIFY(platform.unexpected.isEmpty());
}

// The journal box: ticked by default, its own value in the file (the five-character string keeps
// its form), put back by "Zrušit", read at the next start, and followed by the pages at once.
void SettingsTest::journalBoxIsStoredBesideTheSettingsString()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    {
        TForm1 form(platform);
        form.show();
        // The journal value is stored separately from nastaveni and is already true after the
        // first start.
        QVERIFY(ReadStoredSettings().denik);
        TForm5* settings = OpenSettings(form);
        auto* box = Find<QCheckBox>(settings, "CheckBox6");
        QVERIFY(box != nullptr);
        QVERIFY(box->isChecked());
        QVERIFY(form.CurrentSettings().writeJournal);
        Click(settings, "CheckBox6");
        Click(settings, "CancelBtn");
        QVERIFY(box->isChecked());
        QVERIFY(ReadStoredSettings().denik);

        // The return value is not needed because the same TForm5 instance reopens and `settings`
        // still points to it.
        OpenSettings(form);
        Click(settings, "CheckBox6");
        Click(settings, "OKBtn");
        QVERIFY(!form.CurrentSettings().writeJournal);
        QVERIFY(!ReadStoredSettings().denik);
        // Turning the journal off leaves the five-character string unchanged at 10110.
        QCOMPARE(ReadStoredSettings().nastaveni, QStringLiteral("10110"));
        form.close();
    }
    TForm1 form(platform);
    form.show();
    QVERIFY(!form.CurrentSettings().writeJournal);
    // At the next start, the stored false reaches both the running settings and the box in the
    // window.
    QVERIFY(!Find<QCheckBox>(form.findChild<TForm5*>(), "CheckBox6")->isChecked());
}

// Both ID3v2 boxes start unticked, even from the five-character string of an earlier version, and
// take positions 6 and 7; "Zrušit" puts them back like the others.
void SettingsTest::id3v2BoxesArePositionsSixAndSeven()
{
    WindowTestEnv env;
    // An earlier version's five-character string, with no catalog stored.
    korvan::ui::WriteSettings(env.Music(), QStringLiteral("11111"), QString());
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    TForm5* settings = OpenSettings(form);
    auto* alsoV2 = Find<QCheckBox>(settings, "CheckBox7");
    auto* fallback = Find<QCheckBox>(settings, "CheckBox8");
    QVERIFY(alsoV2 != nullptr && fallback != nullptr);
    QCOMPARE(alsoV2->text(), QString::fromUtf8("Upravovat i ID3v2 tag, pokud jej soubor má"));
    QVERIFY(!alsoV2->isChecked() && !fallback->isChecked());

    Click(settings, "CheckBox7");
    Click(settings, "OKBtn");
    // Ticking box 7 extends the stored string by two characters: 11111 becomes 1111110.
    QCOMPARE(ReadStoredSettings().nastaveni, QStringLiteral("1111110"));
    QVERIFY(form.CurrentSettings().alsoId3v2);
    QVERIFY(!form.CurrentSettings().id3v2Fallback);

    OpenSettings(form);
    Click(settings, "CheckBox7");
    Click(settings, "CheckBox8");
    Click(settings, "OKBtn");
    // Unticking box 7 and ticking box 8 gives 1111101.
    QCOMPARE(ReadStoredSettings().nastaveni, QStringLiteral("1111101"));
    QVERIFY(!form.CurrentSettings().alsoId3v2);
    QVERIFY(form.CurrentSettings().id3v2Fallback);

    OpenSettings(form);
    Click(settings, "CheckBox8");
    Click(settings, "CancelBtn");
    // Cancel undoes the click on box 8, so it is ticked again as the last OK left it.
    QVERIFY(fallback->isChecked());
    QVERIFY(form.CurrentSettings().id3v2Fallback);
}

// QTEST_MAIN provides main() with an application object and runs every slot. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
