// The export window (TForm10): the whole-catalog question, the overwrite question, and which rows
// are written in which order.
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "catalog/CatalogExport.h"
#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/export.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::CatalogPage;
using korvan::ui::TForm10;
namespace fs = std::filesystem;

namespace {

// Copy of the header line that must open a catalog file; each test catalog below is this header,
// CRLF, then one record per line.
const std::string kHeader(korvan::kCatalogHeader);
// Lines after the header are records 1, 2 and 3 in file order. Their disk labels "CD 2", "CD 10"
// and "cd 1" sort differently from that order, and only when case is ignored. Record 1 fills every
// field, including a title with angle brackets, and record 3 has a title with a comma. The
// expected output comes from the writer itself, so whatever each format does with these characters
// is covered.
const std::string kCatalog = kHeader + "\r\n" +
                             "E:\\Hudba\\Album\\b.mp3;CD 2;1536;128 kbps, 44100 Hz Joint Stereo ;-1;0:04:10;"
                             "807469056;Song <1>;Alb;Art;Rock;3;1999;kom\r\n"
                             "E:\\Jazz\\A.mp3;CD 10;2560;;;;807469056;;;;;;;\r\n"
                             "E:\\Jazz\\c.mp3;cd 1;9;;0;;807471104;T, U;;;;;;\r\n";

// Turns a UTF-8 literal into a QString, so the Czech texts with diacritics compare exactly against
// the window's strings.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Reads the whole file as raw bytes, so line endings and encoding take part in the comparison.
std::string ReadString(const fs::path& path)
{
    const korvan::test::Bytes bytes = korvan::test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Members are built in declaration order: the page needs the platform and busy recorder, and the
// form needs the page. They are destroyed in reverse, so the form goes before the page it refers
// to.
struct Fixture {
    TempDir dir;
    ScriptedPlatform platform;
    RecordingBusy busy;
    CatalogPage page{platform, busy};
    TForm10 form{platform, page};

    Fixture()
    {
        korvan::test::WriteText(dir / "cd.kvk", kCatalog);
        const QString path = QString::fromStdString((dir / "cd.kvk").string());
        // The catalog path is set as well as loaded; the export then writes cd.html or cd.csv into
        // the same folder, as the tests read them back from there.
        page.SetCatalogPath(path);
        page.NactiKatalog(path);
    }
    // The row is a row of the list view as currently sorted, not a record number; the check mark
    // goes through the model's CheckStateRole as a user's click would.
    void Mark(int row)
    {
        QAbstractItemModel* model = page.ListView()->model();
        model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    void Start()
    {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    }
    // What the writer makes of these records, for comparison.
    std::string Expected(korvan::ExportFormat format, const std::vector<std::size_t>& numbers)
    {
        // Written under a name other than cd.*, so it never collides with or replaces the export's
        // own output.
        const fs::path path = dir / "expected";
        // A true result is taken as failure here, so the comparison then fails against a
        // placeholder text instead of reading an old file.
        if (korvan::WriteCatalogExport(format, path, page.Table(), numbers))
            return "(the writer failed)";
        return ReadString(path);
    }
};

// Both questions are compared as whole strings, so any change in wording or punctuation fails the
// tests.
const QString kWholeCatalog = Text("Nejsou vybrány žádné soubory.Chcete exportovat CELÝ katalog ??");
const QString kOverwrite = Text("Soubor již existuje. Přepsat ??");

} // namespace

class ExportTest : public QObject {
    Q_OBJECT
private slots:
    void openingAsksOnlyWhenNoRowIsMarked()
    {
        Fixture f;
        QCOMPARE(f.form.windowTitle(), Text("Export katalogu"));
        QVERIFY(f.form.findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->isChecked());
        // Answers are used in order: the first question gets "no" and the second gets "yes".
        f.platform.answers = {false, true};
        QVERIFY(!f.form.ConfirmOpening());
        QVERIFY(f.form.ConfirmOpening());
        QCOMPARE(f.platform.questions, (QStringList{kWholeCatalog, kWholeCatalog}));
        // With a row marked, ConfirmOpening returns true without asking, so the list of questions
        // stays at two.
        f.Mark(1);
        QVERIFY(f.form.ConfirmOpening());
        QCOMPARE(f.platform.questions.size(), 2);
        QVERIFY(f.platform.unexpected.isEmpty());
    }

    void allRowsInListOrderThenMarkedRowsOnly()
    {
        Fixture f;
        // Sorted by disk: records 2 ("CD 10"), 1 ("CD 2"), 3 ("cd 1") ... compared without case:
        // "CD 1" < "CD 10" < "CD 2".
        korvan::test::ClickHeader(&f.page, "ListView6", 2);
        // Nothing is marked and RadioButton1 is on, so every row is written to cd.html in list
        // order 3, 2, 1. No question comes, because the whole-catalog question belongs to
        // ConfirmOpening and not to Start.
        f.Start();
        QVERIFY(f.platform.questions.isEmpty());
        QCOMPARE(ReadString(f.dir / "cd.html"), f.Expected(korvan::ExportFormat::Html, {3, 2, 1}));
        QCOMPARE(f.form.result(), int(QDialog::Accepted));

        f.form.findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->setChecked(true);
        // With the list sorted as records 3, 2, 1, view row 2 is record 1 and view row 0 is record
        // 3. The rows are marked in that order, yet the output is {3, 1}, which follows the list
        // order and not the order of marking.
        f.Mark(2);
        f.Mark(0);
        f.Start();
        QCOMPARE(ReadString(f.dir / "cd.csv"), f.Expected(korvan::ExportFormat::Csv, {3, 1}));
        QVERIFY(f.platform.messages.isEmpty());
        // The export button is usable again after a finished export.
        QVERIFY(f.form.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->isEnabled());
    }

    void overwriteIsAsked()
    {
        Fixture f;
        // A file already sits where the export will write, so Start must ask before replacing it.
        korvan::test::WriteText(f.dir / "cd.html", "old");
        f.platform.answers = {false};
        f.Start();
        QCOMPARE(f.platform.questions, QStringList{kOverwrite});
        // A "no" leaves the old content untouched.
        QCOMPARE(ReadString(f.dir / "cd.html"), std::string("old"));

        f.platform.answers = {true};
        f.Start();
        QCOMPARE(f.platform.questions, (QStringList{kOverwrite, kOverwrite}));
        // The list was never sorted here, so the rows are written in record order 1, 2, 3.
        QCOMPARE(ReadString(f.dir / "cd.html"), f.Expected(korvan::ExportFormat::Html, {1, 2, 3}));
        QVERIFY(f.platform.unexpected.isEmpty());
    }
};

QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
