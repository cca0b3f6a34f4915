// The main window with the real catalog page: the catalog named by the first argument or by the
// stored "Katalog" value is loaded at start-up, and closing the program stores the page's path.
#include "support/ui/WindowTestEnv.h"
#include "support/ui/ScriptedPlatform.h"

#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/Settings.h"
#include "app/Unit1.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::CatalogPage;

namespace {

const std::string kHeader(korvan::kCatalogHeader);
const std::string kCatalog = kHeader + "\r\nE:\\A\\01.mp3;CD 1;1000;;;;807469056;;;;;;;\r\n";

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
    void startUpLoadsAndClosingStoresThePath_data()
    {
        QTest::addColumn<bool>("asArgument");
        QTest::addColumn<bool>("headerOnly");
        QTest::addColumn<bool>("closeCatalog");
        QTest::addColumn<int>("tab");
        QTest::newRow("argument") << true << false << false << 6;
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
        korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"), asArgument ? QString() : path);
        ScriptedPlatform platform;
        korvan::ui::TForm1 form(platform);
        if (asArgument)
            form.SetFirstArgument(path);
        form.show();

        auto* page = form.findChild<CatalogPage*>();
        QVERIFY(page != nullptr);
        QCOMPARE(page->Table().Count(), std::size_t{headerOnly ? 0u : 1u});
        QCOMPARE(page->CatalogPath(), path);
        QCOMPARE(Find<QTabWidget>(&form, "TabbedNotebook1")->currentIndex(), tab);
        if (closeCatalog)
            Find<QPushButton>(page, "BitBtn29")->click();
        form.close();
        QCOMPARE(korvan::ui::ReadStoredSettings().katalog, closeCatalog ? QString() : path);
        QVERIFY(platform.messages.isEmpty());
    }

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
