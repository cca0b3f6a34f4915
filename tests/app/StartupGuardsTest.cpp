// A second copy of the program is refused and brings the first to the front; the catalog named by
// the first argument replaces the stored one and shows the "Katalog" tab once it is open.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "shell/ui/QtPlatform.h"
#include "shell/ui/Settings.h"
#include "shell/ui/TOKBottomDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::SingleInstanceGuard;

class StartupGuardsTest : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceIsRefused();
    void handOverMessages_data();
    void handOverMessages();
    void malformedHandOversAreIgnored();
    void catalogArgumentIsMadeAbsolute();
    void firstArgumentOpensTheCatalogTab_data();
    void firstArgumentOpensTheCatalogTab();
    void confirmationAnswers();
    void dialogFiltersBecomeQtFilters();
    void saveChooserAcceptsAnExistingFileWithoutAsking();
    void qtDialogsSpeakCzech();
};

void StartupGuardsTest::secondInstanceIsRefused()
{
    // A fresh UUID as the key keeps this test's local server name apart from other runs and from
    // sockets left behind by them.
    const QString key = QUuid::createUuid().toString();
    ScriptedPlatform platform;
    // The first guard is held by a pointer so it can be destroyed partway through the test.
    auto first = std::make_unique<SingleInstanceGuard>(key);
    QVERIFY(first->Claim(platform));
    QSignalSpy activation(first.get(), &SingleInstanceGuard::ActivationRequested);
    // Only the user may speak to the first copy.
    const QFileInfo socket(first->ServerName());
    QVERIFY2(socket.exists(), qPrintable(socket.filePath()));
    // None of the group or other read/write bits may be set on the socket file.
    QCOMPARE(socket.permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions{});

    SingleInstanceGuard second(key);
    // A refused copy shows exactly one warning through the platform and no message.
    QVERIFY(!second.Claim(platform));
    QCOMPARE(platform.warnings, QStringList{QString::fromUtf8("Aplikace už běží...")});
    QVERIFY(platform.messages.isEmpty());
    // The activation signal arrives only through the event loop, so QTRY_COMPARE keeps processing
    // events until it does or the timeout ends.
    QTRY_COMPARE(activation.count(), 1); // the later copy waits for the answer

    first.reset(); // the first copy ended: the next one runs
    SingleInstanceGuard third(key);
    QVERIFY(third.Claim(platform));
    // Claiming after the first copy is gone adds no new warning, so the count stays at 1.
    QCOMPARE(platform.warnings.size(), 1);
}

void StartupGuardsTest::handOverMessages_data()
{
    using korvan::ui::HandOverParse;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<HandOverParse>("parse");
    QTest::addColumn<QString>("path");
    const QString path = QString::fromUtf8("/hudba/Píseň.kvk");
    const QByteArray valid = korvan::ui::EncodeHandOverMessage(path);
    // Builds a raw header: "KVN2", one version byte, then the length in four big-endian bytes. For
    // example, length 6 appends 00 00 00 06, giving 9 header bytes in all.
    const auto header = [](char version, quint32 length) {
        QByteArray bytes("KVN2");
        bytes.append(version);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((length >> shift) & 0xFF));
        return bytes;
    };
    QTest::newRow("path") << valid << HandOverParse::Complete << path;
    // Version 1 with length 0 is a complete message without a path, asking the first copy only to
    // come forward.
    QTest::newRow("come forward only") << header(1, 0) << HandOverParse::Complete << QString();
    // Six bytes are short of the 9-byte header, so the parser asks for more instead of rejecting.
    QTest::newRow("half a header") << valid.left(6) << HandOverParse::Incomplete << QString();
    QTest::newRow("half a path") << valid.chopped(3) << HandOverParse::Incomplete << QString();
    QTest::newRow("other program") << QByteArray("GET / HTTP/1.0\r\n") << HandOverParse::Malformed
                                   << QString();
    // A single wrong byte is already Malformed, because it cannot begin the magic.
    QTest::newRow("wrong first byte") << QByteArray("X") << HandOverParse::Malformed << QString();
    QTest::newRow("other version") << header(2, 0) << HandOverParse::Malformed << QString();
    // A length of 0xFFFFFFFF is rejected from the header alone, without waiting for that much
    // data.
    QTest::newRow("huge length") << header(1, 0xFFFFFFFFu) << HandOverParse::Malformed << QString();
    QTest::newRow("bytes after it") << valid + "x" << HandOverParse::Malformed << QString();
    QTest::newRow("relative path") << header(1, 6) + "cd.kvk" << HandOverParse::Malformed << QString();
    // The explicit size 4 keeps the embedded NUL, which a plain string literal would end at.
    QTest::newRow("NUL in path") << header(1, 4) + QByteArray("/a\0b", 4) << HandOverParse::Malformed
                                 << QString();
    QTest::newRow("not UTF-8") << header(1, 3) + "/\xE9\xFF" << HandOverParse::Malformed << QString();
}

void StartupGuardsTest::handOverMessages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(korvan::ui::HandOverParse, parse);
    QFETCH(QString, path);
    // The output starts as "stale", so every row also checks that the parser overwrites it,
    // leaving it empty unless a path was read.
    QString parsed = QStringLiteral("stale");
    QCOMPARE(korvan::ui::ParseHandOverMessage(bytes, parsed), parse);
    QCOMPARE(parsed, path);
}

// Whatever else reaches the socket (garbage, a message cut short, a copy that stops sending) is
// dropped unanswered, and a proper hand-over afterwards still arrives, once and whole.
void StartupGuardsTest::malformedHandOversAreIgnored()
{
    const QString key = QUuid::createUuid().toString();
    ScriptedPlatform platform;
    SingleInstanceGuard first(key);
    QVERIFY(first.Claim(platform));
    QStringList handed;
    // The handler collects every path handed over and accepts it.
    first.SetHandOverHandler([&handed](const QString& path) {
        handed << path;
        return true;
    });
    QSignalSpy activation(&first, &SingleInstanceGuard::ActivationRequested);
    const QString path = QStringLiteral("/cds/new.kvk");
    const QByteArray valid = korvan::ui::EncodeHandOverMessage(path);

    QLocalSocket stalled;
    stalled.connectToServer(first.ServerName());
    QVERIFY(stalled.waitForConnected(1000));
    // Seven bytes are not yet a whole header. This socket stays open and silent for the rest of
    // the test, and must not hold up the connections after it.
    stalled.write(valid.left(7));
    stalled.flush();
    for (const QByteArray& bytes :
         {QByteArray("GET / HTTP/1.0\r\n\r\n"), valid.left(5) + "\xFF\xFF\xFF\xFF"}) {
        QLocalSocket socket;
        socket.connectToServer(first.ServerName());
        QVERIFY(socket.waitForConnected(1000));
        socket.write(bytes);
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState); // cut off by the first copy
        QCOMPARE(socket.bytesAvailable(), qint64{0});
    }
    {
        QLocalSocket cutShort;
        cutShort.connectToServer(first.ServerName());
        QVERIFY(cutShort.waitForConnected(1000));
        // All but the last byte are sent, and then the connection ends before the message is
        // complete.
        cutShort.write(valid.chopped(1));
        cutShort.flush();
        cutShort.disconnectFromServer();
    }
    // Gives the event loop time to read and drop what the three connections sent before checking
    // that nothing arrived.
    QTest::qWait(50);
    QVERIFY(handed.isEmpty());
    QCOMPARE(activation.count(), 0);

    ScriptedPlatform later;
    // The temporary guard hands the path over and then returns false. Unlike the refusal without a
    // path, this adds no warning.
    QVERIFY(!SingleInstanceGuard(key).Claim(later, path));
    QCOMPARE(handed, QStringList{path});
    QCOMPARE(activation.count(), 1);
    QVERIFY(later.warnings.isEmpty());
}

void StartupGuardsTest::catalogArgumentIsMadeAbsolute()
{
    WindowTestEnv env; // the music folder is the working directory
    using korvan::ui::CatalogArgument;
    // With no argument, or an empty one, there is no catalog argument.
    QCOMPARE(CatalogArgument({QStringLiteral("korvan2")}), QString());
    QCOMPARE(CatalogArgument({QStringLiteral("korvan2"), QString()}), QString());
    // A relative argument is resolved against the working directory, which is the music folder
    // here.
    QCOMPARE(CatalogArgument({QStringLiteral("korvan2"), QStringLiteral("cds/a.kvk")}),
             env.MusicFile(QStringLiteral("cds/a.kvk")));
    QCOMPARE(CatalogArgument({QStringLiteral("korvan2"), QStringLiteral("/x/b.kvk")}),
             QStringLiteral("/x/b.kvk"));
}

void StartupGuardsTest::firstArgumentOpensTheCatalogTab_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("tab");
    // Columns are the first argument, whether loading it succeeds, the single path the loader must
    // get, and the tab left current.
    QTest::newRow("argument, opened")
        << QStringLiteral("/cds/new.kvk") << true << QStringLiteral("/cds/new.kvk") << 6;
    QTest::newRow("argument, failed")
        << QStringLiteral("/cds/new.kvk") << false << QStringLiteral("/cds/new.kvk") << 0;
    // Without an argument the stored catalog is loaded, but the tab stays at 0.
    QTest::newRow("stored only") << QStringLiteral("") << true << QStringLiteral("/cds/stored.kvk") << 0;
}

void StartupGuardsTest::firstArgumentOpensTheCatalogTab()
{
    QFETCH(QString, argument);
    QFETCH(bool, opens);
    QFETCH(QString, loaded);
    QFETCH(int, tab);
    WindowTestEnv env;
    korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"), QStringLiteral("/cds/stored.kvk"));
    ScriptedPlatform platform;
    korvan::ui::TForm1 form(platform);
    QStringList calls;
    form.SetCatalogLoader([&](const QString& path) {
        calls << path;
        return opens;
    });
    form.SetFirstArgument(argument);
    form.show();
    // Exactly one load happens: the argument replaces the stored catalog, which is not tried as
    // well, even when the argument fails to open.
    QCOMPARE(calls, QStringList{loaded});
    QCOMPARE(Find<QTabWidget>(&form, "TabbedNotebook1")->currentIndex(), tab);
    // The help context follows the tab: tab 6 gives 10, and tab 0 gives 4.
    QCOMPARE(form.HelpContext(), 4 + tab);
    form.close();
    // Closing stores the argument as the catalog even when it failed to open.
    QCOMPARE(korvan::ui::ReadStoredSettings().katalog, loaded);
}

void StartupGuardsTest::confirmationAnswers()
{
    korvan::ui::TOKBottomDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Potvrzení..."));
    struct Case {
        const char* how;
        bool answer;
    };
    // One dialog is reused for the yes button, the no button and Escape. Only the yes button
    // answers true.
    for (const Case& c : {Case{"BitBtn1", true}, Case{"BitBtn2", false}, Case{"Escape", false}}) {
        dialog.SetQuestion(QStringLiteral("Opravdu?"));
        dialog.open();
        if (QByteArray(c.how) == "Escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Find<QPushButton>(&dialog, c.how)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Answer(), c.answer);
    }
    // The '&' marks the keyboard accelerator letter of each button.
    QCOMPARE(Find<QPushButton>(&dialog, "BitBtn1")->text(), QStringLiteral("&Ano"));
    QCOMPARE(Find<QPushButton>(&dialog, "BitBtn2")->text(), QStringLiteral("&Ne"));
}

void StartupGuardsTest::dialogFiltersBecomeQtFilters()
{
    using korvan::ui::ToQtFileFilter;
    // A "description|pattern" pair becomes "description (pattern)".
    QCOMPARE(ToQtFileFilter(QStringLiteral("MP3 files|*.mp3")), QStringLiteral("MP3 files (*.mp3)"));
    // Several pairs are joined with ";;".
    QCOMPARE(ToQtFileFilter(QStringLiteral("KVK|*.kvk|All|*.*")), QStringLiteral("KVK (*.kvk);;All (*.*)"));
    // Semicolons between patterns become spaces.
    QCOMPARE(ToQtFileFilter(QStringLiteral("Lists|*.m3u;*.pls")), QStringLiteral("Lists (*.m3u *.pls)"));
    // Text already in Qt's form passes through unchanged.
    QCOMPARE(ToQtFileFilter(QStringLiteral("Already (*.mp3)")), QStringLiteral("Already (*.mp3)"));
}

// "Katalog uložit jako..." appends to an existing catalog: the chooser takes it without a question.
void StartupGuardsTest::saveChooserAcceptsAnExistingFileWithoutAsking()
{
    WindowTestEnv env;
    const QString existing = env.MusicFile(QStringLiteral("old.kvk"));
    korvan::test::WriteText(existing.toStdString(), "x");
    const auto dialog = korvan::ui::MakeSaveDialog(nullptr, QString::fromUtf8("Katalog uložit jako..."),
                                                   env.Music(), QStringLiteral("KVK|*.kvk"));
    // Checked first: with the question on, accepting below would wait for an answer.
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("KVK (*.kvk)")});
    // Qt's own widget dialog runs inside the test process, so accepting it cannot wait on a system
    // dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->open();
    dialog->selectFile(existing);
    static_cast<QDialog*>(dialog.get())->accept(); // the dialog's own "Save"
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{existing});
    // No message box is visible among the top-level widgets, so no overwrite question was shown.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(qobject_cast<QMessageBox*>(w) == nullptr || !w->isVisible());
}

// Qt's standard buttons and file chooser carry Czech texts once the translations are loaded.
void StartupGuardsTest::qtDialogsSpeakCzech()
{
    // The hint in the message names the package that supplies the Qt translation file when it
    // cannot be loaded.
    QVERIFY2(korvan::ui::LoadCzechQtTranslations(*qApp), "qtbase_cs missing (qt6-translations-l10n)");
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Zrušit"));
    QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ano"));
    QFileDialog chooser;
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // lookInLabel is the object name of the label in Qt's widget-based file dialog.
    auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn != nullptr);
    // Only checks that the text is no longer the English default, not which Czech wording is used.
    QVERIFY2(lookIn->text() != QStringLiteral("Look in:"), qPrintable(lookIn->text()));
}

QTEST_MAIN(StartupGuardsTest)
#include "StartupGuardsTest.moc"
