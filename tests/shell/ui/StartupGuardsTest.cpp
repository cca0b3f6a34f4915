// A second copy of the program is refused and brings the first to the front; the catalog named by
// the first argument replaces the stored one and shows the "Katalog" tab once it is open.
#include "shell/ui/WindowTestEnv.h"
#include "support/ui/ScriptedPlatform.h"

#include "shell/ui/QtPlatform.h"
#include "shell/ui/Settings.h"
#include "shell/ui/SingleInstance.h"
#include "shell/ui/TOKBottomDlg.h"
#include "shell/ui/Unit1.h"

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
    void firstArgumentOpensTheCatalogTab_data();
    void firstArgumentOpensTheCatalogTab();
    void confirmationAnswers();
    void dialogFiltersBecomeQtFilters();
};

void StartupGuardsTest::secondInstanceIsRefused()
{
    // A fresh UUID key keeps this guard from meeting one left by any other run.
    const QString key = QUuid::createUuid().toString();
    ScriptedPlatform platform;
    auto first = std::make_unique<SingleInstanceGuard>(key);
    QVERIFY(first->Claim(platform));
    QSignalSpy activation(first.get(), &SingleInstanceGuard::ActivationRequested);

    SingleInstanceGuard second(key);
    QVERIFY(!second.Claim(platform));
    // The refused copy shows exactly one message through the platform and makes the first guard
    // emit ActivationRequested.
    QCOMPARE(platform.messages, QStringList{QString::fromUtf8("Aplikace už běží...")});
    QVERIFY(activation.wait(5000));

    first.reset(); // the first copy ended: the next one runs
    SingleInstanceGuard third(key);
    QVERIFY(third.Claim(platform));
    // The third claim succeeds without adding a message, so a message comes only from a refusal.
    QCOMPARE(platform.messages.size(), 1);
}

void StartupGuardsTest::firstArgumentOpensTheCatalogTab_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("tab");
    // Tab 6 is shown only when the argument's catalog opens. A failed open still replaces the
    // stored catalog, as the last check shows, but leaves the tab at 0, and an empty argument
    // loads the stored path.
    QTest::newRow("argument, opened") << QStringLiteral("/cds/new.kvk") << true << QStringLiteral("/cds/new.kvk") << 6;
    QTest::newRow("argument, failed") << QStringLiteral("/cds/new.kvk") << false << QStringLiteral("/cds/new.kvk") << 0;
    QTest::newRow("stored only") << QStringLiteral("") << true << QStringLiteral("/cds/stored.kvk") << 0;
}

void StartupGuardsTest::firstArgumentOpensTheCatalogTab()
{
    QFETCH(QString, argument);
    QFETCH(bool, opens);
    QFETCH(QString, loaded);
    QFETCH(int, tab);
    WindowTestEnv env;
    // The stored state holds the settings string and a catalog path for the empty-argument row to
    // fall back on.
    korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"), QStringLiteral("/cds/stored.kvk"));
    ScriptedPlatform platform;
    korvan::ui::TForm1 form(platform);
    QStringList calls;
    // The loader records each path it is given and returns the row's opens value, so the test sees
    // which catalog the form tried and can make the open fail.
    form.SetCatalogLoader([&](const QString& path) {
        calls << path;
        return opens;
    });
    form.SetFirstArgument(argument);
    form.show();
    // Showing the form loads exactly once, and the argument is used instead of the stored path.
    QCOMPARE(calls, QStringList{loaded});
    QCOMPARE(Find<QTabWidget>(&form, "TabbedNotebook1")->currentIndex(), tab);
    // The help context follows the current tab as 4 plus its index.
    QCOMPARE(form.HelpContext(), 4 + tab);
    form.close();
    // Closing the form stores the catalog it loaded, even when that open failed.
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
    // One dialog is reused across the cases, so each round sets the question and opens it again.
    // Escape answers no, like BitBtn2.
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
    QCOMPARE(Find<QPushButton>(&dialog, "BitBtn1")->text(), QStringLiteral("&Ano"));
    QCOMPARE(Find<QPushButton>(&dialog, "BitBtn2")->text(), QStringLiteral("&Ne"));
}

void StartupGuardsTest::dialogFiltersBecomeQtFilters()
{
    using korvan::ui::ToQtFileFilter;
    // Pipe-separated name and pattern pairs become Qt's "name (patterns)" form joined by ";;", and
    // semicolons between patterns become spaces. A filter already in Qt form passes through
    // unchanged.
    QCOMPARE(ToQtFileFilter(QStringLiteral("MP3 files|*.mp3")), QStringLiteral("MP3 files (*.mp3)"));
    QCOMPARE(ToQtFileFilter(QStringLiteral("KVK|*.kvk|All|*.*")), QStringLiteral("KVK (*.kvk);;All (*.*)"));
    QCOMPARE(ToQtFileFilter(QStringLiteral("Lists|*.m3u;*.pls")), QStringLiteral("Lists (*.m3u *.pls)"));
    QCOMPARE(ToQtFileFilter(QStringLiteral("Already (*.mp3)")), QStringLiteral("Already (*.mp3)"));
}

QTEST_MAIN(StartupGuardsTest)
#include "StartupGuardsTest.moc"
