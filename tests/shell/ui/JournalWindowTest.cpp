// The journal window "Deník změn": the batches newest first with their state in Czech, and the
// undo button asking for the chosen batch.
#include "support/ui/WindowTestEnv.h"

#include "shell/Journal.h"
#include "shell/ui/JournalWindow.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using korvan::test::Find;
using korvan::test::WindowTestEnv;

namespace {

// How WriteBatch leaves a batch. Done and Stopped are finished through End, CutShort loses its
// last line as after a crash, and Damaged also gets a broken line appended.
enum class Ending { Done, Stopped, CutShort, Damaged };

// A batch over the given files (unchanged: the window reads only the journal) ended as asked.
void WriteBatch(const fs::path& folder, const char* operation, const std::vector<fs::path>& files,
                Ending ending)
{
    korvan::JournalOptions options;
    options.folder = folder;
    fs::path written;
    {
        korvan::JournalBatch batch(options);
        korvan::JournalHeader header;
        header.operation = operation;
        header.source = "cli";
        header.action = std::string("korvan2-cli ") + operation;
        // The batch calls run in this order: Begin with the header, Plan with every file,
        // BeforeTouch and AfterTouch for each index, then End. The test expects each call to
        // return a false value.
        QVERIFY(!batch.Begin(header));
        std::vector<korvan::JournalPlannedFile> planned;
        for (const fs::path& file : files)
            planned.push_back({file, korvan::JournalChange::Tail, {}});
        batch.Plan(planned);
        for (std::size_t i = 0; i < files.size(); ++i) {
            QVERIFY(!batch.BeforeTouch(i));
            QVERIFY(!batch.AfterTouch(i, files[i]));
        }
        // Only the Stopped ending passes true here. CutShort and Damaged are finished like Done
        // and edited afterwards.
        QVERIFY(!batch.End(ending == Ending::Stopped, files.size(), 0));
        // The file name is taken before the batch leaves scope, and the text is read only after
        // that.
        written = batch.File();
    }
    if (ending == Ending::Done || ending == Ending::Stopped)
        return;
    std::stringstream text;
    text << std::ifstream(written).rdbuf();
    std::string lines = text.str();
    // rfind starts at size()-2 to step past the final newline, so it finds the newline before the
    // last line, and erase keeps everything up to it: "a\nb\nend\n" becomes "a\nb\n". The text
    // must end in a newline and hold at least two lines.
    lines.erase(lines.rfind('\n', lines.size() - 2) + 1); // the end line goes: a crash before it
    if (ending == Ending::Damaged)
        lines += "{\"type\":\"after\",\"index\":\n"; // edited by hand
    std::ofstream(written, std::ios::trunc) << lines;
}

} // namespace

class JournalWindowTest : public QObject {
    Q_OBJECT
private slots:
    void listsBatchesNewestFirstWithTheirState();
    void undoButtonAsksForTheChosenBatch();
};

void JournalWindowTest::listsBatchesNewestFirstWithTheirState()
{
    WindowTestEnv env;
    const fs::path music = env.Music().toStdString();
    std::vector<fs::path> files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        files.push_back(music / name);
        korvan::test::WriteText(files.back(), "not really music");
    }
    const struct {
        const char* operation;
        std::size_t files;
        Ending ending;
    } batches[] = {
        {"tag set", 3, Ending::Done},          {"rename", 1, Ending::Stopped},
        {"replace tags", 2, Ending::CutShort}, {"catalog delete", 0, Ending::Damaged},
        {"something new", 1, Ending::Done},
    };
    for (const auto& batch : batches) {
        // Each batch covers the first batch.files files; the catalog delete batch covers none.
        WriteBatch(env.JournalFolder(), batch.operation, {files.begin(), files.begin() + long(batch.files)},
                   batch.ending);
        QTest::qWait(2); // ids sort by their start
    }

    korvan::ui::JournalWindow window;
    window.Reload(env.JournalFolder());

    // Rows come newest first, the reverse of the write order. Known operations get Czech names,
    // while the unknown "something new" is shown as written. The columns after the time are the
    // file count and the state.
    const QList<QStringList> expected = {
        {QStringLiteral("something new"), QStringLiteral("1"), QStringLiteral("hotovo")},
        {QString::fromUtf8("Smazání z katalogu"), QStringLiteral("0"), QString::fromUtf8("poškozeno")},
        {QString::fromUtf8("Nahrazení v tazích"), QStringLiteral("2"), QString::fromUtf8("nedokončeno")},
        {QString::fromUtf8("Přejmenování podle tagů"), QStringLiteral("1"), QString::fromUtf8("přerušeno")},
        {QString::fromUtf8("Zápis tagů"), QStringLiteral("3"), QStringLiteral("hotovo")},
    };
    QCOMPARE(window.RowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        const QStringList texts = window.RowTexts(row);
        // Column 0, the start time, changes on every run, so it is matched by the pattern
        // day.month.year hour:minute:second and the rest is compared from column 1.
        QCOMPARE(texts.mid(1), expected[row]);
        QVERIFY(texts[0].contains(
            QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))));
    }
    // The damaged batch names what spoilt it; every row names its command.
    auto* list = Find<QTreeWidget>(&window, "BatchList");
    // Row 1 is the damaged batch, whose state tooltip names the line that spoilt it. Row 4, the
    // oldest, shows header.action in its first tooltip.
    QVERIFY(list->topLevelItem(1)->toolTip(3).contains(QStringLiteral("line")));
    QVERIFY(list->topLevelItem(4)->toolTip(0).startsWith(QStringLiteral("korvan2-cli tag set")));
}

void JournalWindowTest::undoButtonAsksForTheChosenBatch()
{
    WindowTestEnv env;
    korvan::ui::JournalWindow window;
    auto* undo = Find<QPushButton>(&window, "UndoButton");
    window.Reload(env.JournalFolder()); // no folder yet: nothing to choose
    QCOMPARE(window.RowCount(), 0);
    QVERIFY(!undo->isEnabled());

    const fs::path file = fs::path(env.Music().toStdString()) / "a.mp3";
    korvan::test::WriteText(file, "x");
    WriteBatch(env.JournalFolder(), "tag set", {file}, Ending::Done);
    QTest::qWait(2);
    WriteBatch(env.JournalFolder(), "rename", {file}, Ending::Done);
    window.Reload(env.JournalFolder());
    QVERIFY(undo->isEnabled());
    auto* list = Find<QTreeWidget>(&window, "BatchList");
    // With two batches, row 0 is the newer rename and row 1 the older tag set, so choosing row 1
    // must pick "tag set".
    list->setCurrentItem(list->topLevelItem(1));
    QSignalSpy asked(&window, &korvan::ui::JournalWindow::UndoRequested);
    undo->click();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(window.ChosenBatch()->operation, std::string("tag set"));
    // Listed again, the chosen batch stays chosen.
    window.Reload(env.JournalFolder());
    QCOMPARE(window.ChosenBatch()->operation, std::string("tag set"));
    Find<QPushButton>(&window, "CloseButton")->click();
    // CloseButton rejects the dialog rather than accepting it.
    QCOMPARE(window.result(), int(QDialog::Rejected));
}

QTEST_MAIN(JournalWindowTest)
#include "JournalWindowTest.moc"
