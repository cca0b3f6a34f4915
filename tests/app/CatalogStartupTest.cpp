// The main window with the real catalog page: the catalog named by the first argument or by the
// stored "Katalog" value is loaded at start-up, and closing the program stores the page's path. A
// later start of the program hands its catalog over to the running window.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/Settings.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::CatalogPage;
using korvan::ui::SingleInstanceGuard;

namespace {

// The header is held as a std::string so that a record line can be appended with "+", and so that
// it can be written on its own as a catalog without records.
const std::string kHeader(korvan::kCatalogHeader);
// One header line and one record line, both ending in CRLF, so a page that loads this catalog has
// a table Count() of 1.
const std::string kCatalog = kHeader + "\r\nE:\\A\\01.mp3;CD 1;1000;;;;807469056;;;;;;;\r\n";

// Puts the bytes into a file in the environment's "cds" folder and returns its path, which the
// tests compare with CatalogPath() and with the stored "Katalog" value.
QString WriteCatalog(const WindowTestEnv& env, const char* name, const std::string& bytes)
{
    const QString path = env.MakeFolder(QStringLiteral("cds")) + QLatin1Char('/') + QString::fromLatin1(name);
    korvan::test::WriteText(path.toStdString(), bytes);
    return path;
}

} // namespace

class CatalogStartupTest : public QObject {
    Q_OBJECT
private slots:
    // Each row picks where the path comes from: SetFirstArgument, or the stored settings. It also
    // picks whether the file holds records, whether BitBtn29 closes the catalog before the window
    // closes, and which tab is current after start-up.
    void startUpLoadsAndClosingStoresThePath_data()
    {
        QTest::addColumn<bool>("asArgument");
        QTest::addColumn<bool>("headerOnly");
        QTest::addColumn<bool>("closeCatalog");
        QTest::addColumn<int>("tab");
        QTest::newRow("argument") << true << false << false << 6;
        // An argument that loads but has no records leaves the window on tab 0, so the switch to
        // tab 6 depends on the loaded records and not on the argument alone.
        QTest::newRow("argument without records") << true << true << false << 0;
        QTest::newRow("stored") << false << false << false << 0;
        QTest::newRow("stored, closed by the user") << false << false << true << 0;
    }
    void startUpLoadsAndClosingStoresThePath()
    {
        QFETCH(bool, asArgument);
        QFETCH(bool, headerOnly);
        QFETCH(bool, closeCatalog);
        QFETCH(int, tab);
        WindowTestEnv env;
        const QString path = WriteCatalog(env, "cd.kvk", headerOnly ? kHeader : kCatalog);
        // In the argument rows the stored catalog is empty, so the path that gets loaded can only
        // have come from the argument.
        korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"), asArgument ? QString() : path);
        ScriptedPlatform platform;
        korvan::ui::TForm1 form(platform);
        // The argument is set before show(), because loading happens at start-up.
        if (asArgument)
            form.SetFirstArgument(path);
        form.show();

        auto* page = form.findChild<CatalogPage*>();
        QVERIFY(page != nullptr);
        QCOMPARE(page->Table().Count(), std::size_t{headerOnly ? 0u : 1u});
        QCOMPARE(page->CatalogPath(), path);
        QCOMPARE(Find<QTabWidget>(&form, "TabbedNotebook1")->currentIndex(), tab);
        // BitBtn29 closes the open catalog, and this row expects an empty stored value after
        // closing instead of the path.
        if (closeCatalog)
            Find<QPushButton>(page, "BitBtn29")->click();
        form.close();
        QCOMPARE(korvan::ui::ReadStoredSettings().katalog, closeCatalog ? QString() : path);
        // No row may raise a message, including the row without records.
        QVERIFY(platform.messages.isEmpty());
    }

    // A catalog argument that cannot be loaded: a message saying why, an empty page, and the
    // window stays on its first tab. ("%1" stands for the argument.)
    void unusableArgumentLeavesAnEmptyPage_data()
    {
        // The "missing" row writes no file at all; the "not a catalog" row writes lines that do
        // not start with the catalog header.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("missing") << false
                                 << QStringList{QString::fromUtf8("Soubor katalogu nebyl nalezen:\r%1")};
        QTest::newRow("not a catalog")
            << true
            << QStringList{QString::fromUtf8(
                   "Chyba načítání souboru, pravděpodobně\rse nejedná o soubor katalogu Korvan")};
    }
    void unusableArgumentLeavesAnEmptyPage()
    {
        QFETCH(bool, exists);
        QFETCH(QStringList, messages);
        WindowTestEnv env;
        const QString path = env.MakeFolder(QStringLiteral("cds")) + QStringLiteral("/cd.kvk");
        if (exists)
            korvan::test::WriteText(path.toStdString(), "ID3 tag\r\nnot;a;record\r\n");
        ScriptedPlatform platform;
        korvan::ui::TForm1 form(platform);
        form.SetFirstArgument(path);
        form.show();

        auto* page = form.findChild<CatalogPage*>();
        // The expected texts carry "%1", which is swapped for the real path here before the
        // comparison.
        for (QString& message : messages)
            message.replace(QStringLiteral("%1"), path);
        QCOMPARE(platform.messages, messages);
        QCOMPARE(page->Table().Count(), std::size_t{0});
        // An empty page shows the same group title and "&Otevřít" button as a start with no
        // catalog at all.
        QCOMPARE(Find<QGroupBox>(page, "GroupBox19")->title(),
                 QString::fromUtf8("Není otevřen žádný katalog."));
        QCOMPARE(Find<QPushButton>(page, "BitBtn29")->text(), QStringLiteral("&Otevřít"));
        QCOMPARE(Find<QTabWidget>(&form, "TabbedNotebook1")->currentIndex(), 0);
    }

    // A later start with a catalog argument: the running window opens it as its open button would
    // (replacing what was open), unless a run is busy; then the later start shows the program's
    // "already running" message and nothing changes.
    void laterStartHandsItsCatalogOver()
    {
        WindowTestEnv env;
        const QString first = WriteCatalog(env, "first.kvk", kCatalog);
        // The second catalog has two records, so a table Count() of 2 shows that it replaced the
        // first one.
        const QString second =
            WriteCatalog(env, "second.kvk", kCatalog + "E:\\B\\02.mp3;CD 2;1000;;;;807469057;;;;;;;\r\n");
        // A fresh random key keeps this guard from meeting any other instance that uses a
        // different key.
        const QString key = QUuid::createUuid().toString();
        ScriptedPlatform platform;
        korvan::ui::TForm1 form(platform);
        SingleInstanceGuard running(key);
        // This window holds the key, so each later SingleInstanceGuard with the same key fails to
        // claim it and hands its path over instead.
        QVERIFY(running.Claim(platform));
        // The handler returns whatever OpenHandedOverCatalog returns, and a refusal is what makes
        // the later start show its warning, as in the busy case below.
        running.SetHandOverHandler([&form](const QString& path) { return form.OpenHandedOverCatalog(path); });
        form.show();
        auto* page = form.findChild<CatalogPage*>();
        auto* tabs = Find<QTabWidget>(&form, "TabbedNotebook1");
        QCOMPARE(page->Table().Count(), std::size_t{0});

        ScriptedPlatform later;
        // Claim returns false because the key is taken; an empty warnings list means the running
        // window accepted the catalog.
        QVERIFY(!SingleInstanceGuard(key).Claim(later, first));
        QVERIFY(later.warnings.isEmpty());
        // The hand-over reaches the window through events, so QTRY_COMPARE keeps processing them
        // until the count matches.
        QTRY_COMPARE(page->Table().Count(), std::size_t{1});
        QCOMPARE(page->CatalogPath(), first);
        QCOMPARE(tabs->currentIndex(), 6);

        tabs->setCurrentIndex(0);
        // BeginBusy marks a run as busy; the empty text is enough for that.
        form.BeginBusy(QString());
        QVERIFY(!SingleInstanceGuard(key).Claim(later, second));
        QCOMPARE(later.warnings, QStringList{QString::fromUtf8("Aplikace už běží...")});
        form.EndBusy();
        // Waiting gives a late hand-over the chance to land, so the unchanged path and tab show a
        // refusal rather than a delay.
        QTest::qWait(50);
        QCOMPARE(page->CatalogPath(), first);
        QCOMPARE(tabs->currentIndex(), 0);

        // Once EndBusy has run, the same request is accepted, and the warnings count stays at 1.
        QVERIFY(!SingleInstanceGuard(key).Claim(later, second));
        QTRY_COMPARE(page->Table().Count(), std::size_t{2});
        QCOMPARE(page->CatalogPath(), second);
        QCOMPARE(later.warnings.size(), 1);
        form.close();
        // The stored value follows the catalog that was handed over last.
        QCOMPARE(korvan::ui::ReadStoredSettings().katalog, second);
        QVERIFY(platform.messages.isEmpty());
    }

    // In the main window the catalog page opens its windows through the window's platform, and
    // they are modal: while one is open, a catalog handed over by a later start is refused.
    void catalogWindowsOpenModallyThroughThePlatform()
    {
        WindowTestEnv env;
        const QString path = WriteCatalog(env, "cd.kvk", kCatalog);
        ScriptedPlatform platform;
        korvan::ui::TForm1 form(platform);
        form.SetFirstArgument(path);
        form.show();
        auto* page = form.findChild<CatalogPage*>();
        platform.answers.push_back(true); // export, nothing marked: the whole catalog
        QStringList refused;
        // For each button, one dialog script is queued before the click; it runs while that window
        // is open and records the window's name whenever the hand-over is refused.
        for (const char* button : {"BitBtn24", "BitBtn26", "BitBtn27", "BitBtn28", "BitBtn30"}) {
            platform.dialogScripts.push_back([&](QDialog* dialog) {
                if (!form.OpenHandedOverCatalog(path))
                    refused << dialog->objectName();
            });
            Find<QPushButton>(page, button)->click();
        }
        // The shown windows match the click order of the buttons: BitBtn24, 26, 27, 28, 30 map to
        // Form6, 7, 9, 8, 10.
        const QStringList windows{QStringLiteral("Form6"), QStringLiteral("Form7"), QStringLiteral("Form9"),
                                  QStringLiteral("Form8"), QStringLiteral("Form10")};
        QCOMPARE(platform.dialogsShown, windows);
        // Every window refused the hand-over, which shows that all five were modal while open.
        QCOMPARE(refused, windows);
        QVERIFY(platform.unexpected.isEmpty());
    }

    // No catalog is stored or passed here, so the page starts empty and BitBtn26 stays disabled.
    void withoutACatalogTheGroupSaysSo()
    {
        WindowTestEnv env;
        ScriptedPlatform platform;
        korvan::ui::TForm1 form(platform);
        form.show();
        auto* page = form.findChild<CatalogPage*>();
        QCOMPARE(Find<QGroupBox>(page, "GroupBox19")->title(),
                 QString::fromUtf8("Není otevřen žádný katalog."));
        QVERIFY(!Find<QPushButton>(page, "BitBtn26")->isEnabled());
    }
};

QTEST_MAIN(CatalogStartupTest)
#include "CatalogStartupTest.moc"
