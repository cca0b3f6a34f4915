// The percent bar shows no "0%" before the work has a position to tell, and the About window's
// texts and link are readable on its black background.
#include "shell/ui/StatusIndicators.h"
#include "shell/ui/TForm3.h"

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cmath>

using korvan::ui::PercentBar;
using korvan::ui::TForm3;

namespace {
// The contrast ratio of two colours as accessibility guidelines define it (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

class StatusAndAboutTest : public QObject {
    Q_OBJECT
private slots:
    void percentOnlyOnceTheWorkSetsOne()
    {
        PercentBar bar;
        // What the main window does at the start and end of every long operation.
        for (int round = 0; round < 2; ++round) {
            bar.SetPosition(0);
            bar.ShowText(true);
            QVERIFY(bar.isTextVisible());
            QCOMPARE(bar.text(), QString()); // a walk of unknown length: no "0%"
            bar.SetPosition(0);
            QCOMPARE(bar.text(), QStringLiteral("0%"));
            bar.SetPosition(57);
            QCOMPARE(bar.text(), QStringLiteral("57%"));
            bar.SetPosition(0);
            bar.ShowText(false);
            QVERIFY(!bar.isTextVisible());
        }
    }

    void aboutLinkIsReadable()
    {
        TForm3 about;
        auto* link = about.findChild<QLabel*>(QStringLiteral("Label7"));
        QVERIFY(link != nullptr);
        QVERIFY(link->text().contains(QStringLiteral("<a href=")));
        const QColor background = about.palette().color(QPalette::Window);
        QVERIFY(Contrast(link->palette().color(QPalette::Link), background) >= 4.5);
        QVERIFY(Contrast(link->palette().color(QPalette::WindowText), background) >= 4.5);
        QVERIFY(about.autoFillBackground());
    }
};

QTEST_MAIN(StatusAndAboutTest)
#include "StatusAndAboutTest.moc"
