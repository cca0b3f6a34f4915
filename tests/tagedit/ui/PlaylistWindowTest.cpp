// The playlist window TForm11: its enabling rule, the file it writes into the current folder, the
// message on a name that cannot be created, and the choices it keeps between openings.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "tagedit/PlaylistRead.h"
#include "tagedit/ui/playlist.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {

// A file that cannot be opened yields the "<missing>" marker, so an absent playlist is never
// mistaken for an empty one.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening write-only creates the file empty, or truncates it if it exists. It is closed when the
// QFile goes out of scope.
void Touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

class PlaylistWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startStateAndEnabling();
    void writesThePlaylistAndCloses();
    void keepsItsChoicesBetweenOpenings();
    void refusesANameThatCannotBeCreated();
    void anEmptyFolderGivesAnEmptyFileAndTheWindowStays();
    void checksTheEntriesFirstAndSuggestsUris();
};

// The default choices are RadioButton1 and RadioButton3. "&Proveď" is enabled only while the name
// field has text: one typed letter turns it on, and Backspace back to empty turns it off.
void PlaylistWindowTest::startStateAndEnabling()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    korvan::ui::TForm11 form(platform);
    QCOMPARE(form.windowTitle(), QString::fromUtf8("Vytvoření playlistu..."));
    QVERIFY(Find<QRadioButton>(&form, "RadioButton1")->isChecked());
    QVERIFY(Find<QRadioButton>(&form, "RadioButton3")->isChecked());
    auto* go = Find<QPushButton>(&form, "BitBtn1");
    QCOMPARE(go->text(), QString::fromUtf8("&Proveď"));
    QVERIFY(!go->isEnabled());
    auto* name = Find<QLineEdit>(&form, "Edit1");
    QTest::keyClicks(name, QStringLiteral("x"));
    QVERIFY(go->isEnabled());
    QTest::keyClick(name, Qt::Key_Backspace);
    QVERIFY(!go->isEnabled());
}

// With RadioButton4 the entries are absolute paths ending in CRLF. The extension is appended even
// when the typed name already has it, so "mix.m3u" becomes "mix.m3u.m3u". A successful write hides
// the window as accepted.
void PlaylistWindowTest::writesThePlaylistAndCloses()
{
    WindowTestEnv env;
    Touch(env.MusicFile(QStringLiteral("b.mp3")));
    Touch(env.MusicFile(QStringLiteral("A.MP3")));
    ScriptedPlatform platform;
    korvan::ui::TForm11 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Focus starts on the name field once the window is active.
    QCOMPARE(QApplication::focusWidget(), Find<QLineEdit>(&form, "Edit1"));
    Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("mix.m3u"));
    Find<QRadioButton>(&form, "RadioButton4")->setChecked(true);
    Find<QPushButton>(&form, "BitBtn1")->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const QByteArray folder = env.Music().toUtf8();
    QCOMPARE(Contents(env.MusicFile(QStringLiteral("mix.m3u.m3u"))),
             folder + "/A.MP3\r\n" + folder + "/b.mp3\r\n");
    QVERIFY(platform.messages.isEmpty());
}

// Showing the same form again keeps its format, entry choice and name. So the button stays enabled
// without anything being typed.
void PlaylistWindowTest::keepsItsChoicesBetweenOpenings()
{
    WindowTestEnv env;
    Touch(env.MusicFile(QStringLiteral("a.mp3")));
    ScriptedPlatform platform;
    korvan::ui::TForm11 form(platform);
    form.show();
    Find<QRadioButton>(&form, "RadioButton2")->setChecked(true);
    Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("list"));
    Find<QPushButton>(&form, "BitBtn1")->click();
    // RadioButton2 writes the .pls form, with a count line and "./"-relative entries.
    QCOMPARE(Contents(env.MusicFile(QStringLiteral("list.pls"))),
             QByteArray("[playlist]\r\nNumberOfEntries=1\r\nFile1=./a.mp3\r\n"));

    form.show();
    QVERIFY(Find<QRadioButton>(&form, "RadioButton2")->isChecked());
    QVERIFY(Find<QRadioButton>(&form, "RadioButton3")->isChecked());
    QCOMPARE(Find<QLineEdit>(&form, "Edit1")->text(), QStringLiteral("list"));
    QVERIFY(Find<QPushButton>(&form, "BitBtn1")->isEnabled());
}

// Two failing names are tried: one inside a folder that does not exist, and one that is an
// existing read-only file. Each try must keep the window open and give the same message.
void PlaylistWindowTest::refusesANameThatCannotBeCreated()
{
    WindowTestEnv env;
    Touch(env.MusicFile(QStringLiteral("a.mp3")));
    const QString locked = env.MusicFile(QStringLiteral("locked.m3u"));
    Touch(locked);
    ::chmod(locked.toUtf8().constData(), 0444);
    ScriptedPlatform platform;
    korvan::ui::TForm11 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* name = Find<QLineEdit>(&form, "Edit1");
    for (const char* typed : {"missing/list", "locked"}) {
        name->setText(QString::fromLatin1(typed));
        // Focus is moved to the button before the click, so the focus check below shows the window
        // moved it back to the name field.
        Find<QPushButton>(&form, "BitBtn1")->setFocus();
        Find<QPushButton>(&form, "BitBtn1")->click();
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), name);
    }
    const QString message = QString::fromUtf8(
        "Došlo k problémům při zápisu.Pravděpodobně\r     jste zadali neplatný název souboru !!");
    QCOMPARE(platform.messages, QStringList({message, message}));
    // The read-only file stays empty, and the failed name creates no "missing" folder.
    QCOMPARE(Contents(locked), QByteArray());
    QVERIFY(!QFile::exists(env.MusicFile(QStringLiteral("missing"))));
}

// With no MP3 files the playlist is still created, empty. The window stays open and no message is
// shown.
void PlaylistWindowTest::anEmptyFolderGivesAnEmptyFileAndTheWindowStays()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    korvan::ui::TForm11 form(platform);
    form.show();
    Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("none"));
    Find<QPushButton>(&form, "BitBtn1")->click();
    QVERIFY(form.isVisible());
    QCOMPARE(Contents(env.MusicFile(QStringLiteral("none.m3u"))), QByteArray());
    QVERIFY(platform.messages.isEmpty());
}

// The hint label mentions URIs while relative entries are chosen. Before writing, the window asks
// about entries that a player would misread. Only "a#b.mp3" is named, and answering no writes
// nothing.
void PlaylistWindowTest::checksTheEntriesFirstAndSuggestsUris()
{
    WindowTestEnv env;
    Touch(env.MusicFile(QStringLiteral("a#b.mp3")));
    Touch(env.MusicFile(QStringLiteral("plain.mp3")));
    ScriptedPlatform platform;
    korvan::ui::TForm11 form(platform);
    form.show();
    auto* hint = Find<QLabel>(&form, "Label2");
    QVERIFY(hint->text().contains(QStringLiteral("URI")));

    // Relative entries: VLC would miss "a#b.mp3"; the question names it, and "Ne" writes nothing.
    Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("mix"));
    // The queued "no" answers the one question the click raises.
    platform.answers = {false};
    Find<QPushButton>(&form, "BitBtn1")->click();
    QCOMPARE(platform.questions.size(), 1);
    QVERIFY(
        platform.questions[0].contains(QString::fromUtf8("./a#b.mp3 (VLC): VLC čte # jako začátek kotvy")));
    QVERIFY(!platform.questions[0].contains(QStringLiteral("plain")));
    QVERIFY(form.isVisible());
    QVERIFY(!QFile::exists(env.MusicFile(QStringLiteral("mix.m3u"))));

    // The URI form: the hint goes, nothing to ask, every entry a file URI.
    Find<QRadioButton>(&form, "RadioButton5")->setChecked(true);
    QVERIFY(hint->text().isEmpty());
    Find<QPushButton>(&form, "BitBtn1")->click();
    QCOMPARE(platform.questions.size(), 1);
    QVERIFY(!form.isVisible());
    const QByteArray folder = QByteArray::fromStdString(korvan::FileUri(env.Music().toStdString()));
    QCOMPARE(Contents(env.MusicFile(QStringLiteral("mix.m3u"))),
             folder + "/a%23b.mp3\r\n" + folder + "/plain.mp3\r\n");
    QVERIFY(platform.unexpected.isEmpty());
}

QTEST_MAIN(PlaylistWindowTest)
#include "PlaylistWindowTest.moc"
