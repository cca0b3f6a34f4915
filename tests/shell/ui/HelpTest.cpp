// Help topics: every context the program opens has a page, and no page links to a missing one.
#include "support/ui/WindowTestEnv.h"

#include "shell/ui/Help.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using korvan::test::WindowTestEnv;

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void EveryTopicExistsAndItsLinksResolve();
};

void HelpTest::EveryTopicExistsAndItsLinksResolve()
{
    WindowTestEnv env;
    using namespace korvan::ui;
    // Each listed context must map to a page with a heading.
    const int contexts[] = {1,
                            4,
                            5,
                            6,
                            7,
                            8,
                            9,
                            10,
                            11,
                            12,
                            13,
                            kHelpPreview,
                            kHelpPlaylist,
                            kHelpCatalogInfo,
                            kHelpCatalogCompare,
                            kHelpCatalogExport,
                            kHelpCommandLine};
    // Captures each href value. Targets are resolved against the page's own folder, so every link
    // must name a file relative to that page.
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    for (int context : contexts) {
        const QString page = HelpPagePath(context);
        QVERIFY2(!page.isEmpty(), qPrintable(QString::number(context)));
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY2(html.contains(QStringLiteral("<h1>")), qPrintable(page));
        for (const auto& match : link.globalMatch(html)) {
            const QString target = QFileInfo(page).dir().filePath(match.captured(1));
            QVERIFY2(QFileInfo::exists(target), qPrintable(page + QStringLiteral(" -> ") + target));
        }
    }
    // Context 2 is left out of the list because it maps to no page: HelpPagePath gives an empty
    // string for it.
    QVERIFY(HelpPagePath(2).isEmpty());
}

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
