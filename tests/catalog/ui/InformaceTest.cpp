// The catalog information window (TForm8): the six values, worked out again at every activation.
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"

#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/informace.h"

#include <QLabel>
#include <QTest>

using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::CatalogPage;
using korvan::ui::TForm8;

namespace {

const std::string kHeader(korvan::kCatalogHeader);
// Two records on one disk, each 1048576 bytes; only the first has a playing time (0:01:00).
const std::string kCatalog = kHeader + "\r\n" + "E:\\a.mp3;CD 1;1048576;;;0:01:00;807469056;;;;;;;\r\n" +
                             "E:\\b.mp3;CD 1;1048576;;;;807469056;;;;;;;\r\n";

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class InformaceTest : public QObject {
    Q_OBJECT
private slots:
    void valuesFollowTheLoadedCatalog()
    {
        TempDir dir;
        ScriptedPlatform platform;
        RecordingBusy busy;
        CatalogPage page{platform, busy};
        TForm8 form{platform, page};
        // Reads a label by object name; a missing name gives a null pointer and the test crashes.
        const auto value = [&form](const char* name) {
            return form.findChild<QLabel*>(QLatin1String(name))->text();
        };
        korvan::test::WriteText(dir / "cd.kvk", kCatalog);
        const QString path = QString::fromStdString((dir / "cd.kvk").string());
        page.SetCatalogPath(path);
        page.NactiKatalog(path);

        form.show(); // showing the window reads the catalog
        QCOMPARE(form.windowTitle(), Text("Informace o aktuálním katalogu"));
        // Label7 shows the path that was given to the page.
        QCOMPARE(value("Label7"), path);
        QVERIFY(!value("Label8").isEmpty());
        QCOMPARE(value("Label9"), Text("1"));
        QCOMPARE(value("Label10"), Text("2"));
        // The sizes add up: 2 × 1048576 = 2097152 bytes, shown as "2.0 MB". The trailing spaces in
        // the time text belong to the expected value.
        QCOMPARE(value("Label11"), Text("2.0 MB"));
        QCOMPARE(value("Label12"), Text("1 min  "));

        // The file vanished since loading: no time to show, the rest still from the table.
        std::filesystem::remove(dir / "cd.kvk");
        // Hiding and showing again makes the window activate anew, which recomputes every label.
        form.hide();
        form.show();
        QCOMPARE(value("Label8"), QString());
        // The record count still comes from the table loaded before the file was removed.
        QCOMPARE(value("Label10"), Text("2"));
    }
};

QTEST_MAIN(InformaceTest)
#include "InformaceTest.moc"
