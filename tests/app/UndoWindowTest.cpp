// Taking changes back from the main window: the menu entries and Ctrl+Z, the undo's rows in the
// preview window, confirm and cancel, and the journal window's list and its undo button.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"
#include "catalog/CatalogFormat.h"
#include "catalog/ui/CatalogPage.h"
#include "history/Undo.h"
#include "shell/Journal.h"
#include "shell/ui/JournalWindow.h"
#include "shell/ui/Settings.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/nahled1.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace fs = std::filesystem;
using korvan::test::Bytes;
using korvan::test::Find;
using korvan::test::ReadBytes;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::TForm1;

namespace {

const char kTagged[] = "tag-v11-id3tool.mp3";

fs::path InMusic(const WindowTestEnv& env, const char* name)
{
    return fs::path(env.Music().toStdString()) / name;
}

// One file of a journaled run: its tag rewritten in place, its name changed, or both.
struct Change {
    fs::path file;
    std::string renameTo; // empty: the name stays
    bool retag = false;
};

// Runs the changes as a writing run does, journaled into the test's journal folder; the batch's id.
std::string RunJournaled(const char* operation, const std::vector<Change>& changes)
{
    korvan::JournalBatch batch{korvan::JournalOptions{}};
    korvan::JournalHeader header;
    header.operation = operation;
    header.source = "cli";
    header.action = std::string("korvan2-cli ") + operation;
    if (batch.Begin(header))
        return {};
    std::vector<korvan::JournalPlannedFile> planned;
    for (const Change& change : changes) {
        const korvan::JournalChange kind = change.renameTo.empty() ? korvan::JournalChange::Tail
                                           : change.retag          ? korvan::JournalChange::TailAndName
                                                                   : korvan::JournalChange::Name;
        planned.push_back({change.file, kind, change.renameTo});
    }
    batch.Plan(planned);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (batch.BeforeTouch(i))
            return {};
        fs::path now = changes[i].file;
        if (changes[i].retag) {
            Bytes bytes = ReadBytes(now);
            const Bytes tag = korvan::test::TagRecord("Undo me", "Someone", "", "2001", "", 1, 0);
            std::copy(tag.begin(), tag.end(), bytes.end() - 128);
            korvan::test::WriteBytes(now, bytes);
        }
        if (!changes[i].renameTo.empty()) {
            const fs::path to = now.parent_path() / changes[i].renameTo;
            fs::rename(now, to);
            now = to;
        }
        if (batch.AfterTouch(i, now))
            return {};
    }
    if (batch.End(false, changes.size(), 0))
        return {};
    return batch.Id();
}

void TriggerAction(TForm1& form, const char* name)
{
    auto* action = Find<QAction>(&form, name);
    QVERIFY2(action != nullptr, name);
    action->trigger();
}

QTreeWidgetItem* PreviewItem(TForm1& form, int row)
{
    return Find<QTreeWidget>(&form.PreviewWindow(), "ListView1")->topLevelItem(row);
}

QStringList ListedFiles(TForm1& form)
{
    QStringList names;
    auto* list = Find<QListWidget>(form.PageWidget(0), "FileListBox1");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

const QString kNothingToUndo = QString::fromUtf8("V deníku změn není žádná změna, kterou by šlo vrátit.");

} // namespace

class UndoWindowTest : public QObject {
    Q_OBJECT
private slots:
    void menuEntriesAndCtrlZ();
    void previewShowsSkippedRowsInRedAndCancelRunsNothing();
    void confirmRestoresAndCancelChangesNothing();
    void journalWindowListsAndUndoesTheChosenBatch();
    void catalogDeleteGoesBackAndThePageReloads();
    void undoThatCannotBeJournaledTouchesNothing();
};

// Ctrl+Z takes back the last change from anywhere but an edit field, which keeps its own undo.
void UndoWindowTest::menuEntriesAndCtrlZ()
{
    WindowTestEnv env;
    env.Copy(kTagged, QStringLiteral("a.mp3"));
    // Nothing to take back: a batch whose file the user renamed back by hand, and a newer file in
    // the journal that is no batch at all (the journal window lists it as damaged).
    QVERIFY(!RunJournaled("rename", {{InMusic(env, "a.mp3"), "x.mp3", false}}).empty());
    fs::rename(InMusic(env, "x.mp3"), InMusic(env, "a.mp3"));
    korvan::test::WriteText(env.JournalFolder() / "29991231-235959-000000.jsonl", "not a batch\n");
    ScriptedPlatform platform;
    platform.dialogResults = {QDialog::Rejected};
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QList<QAction*> entries = Find<QMenu>(&form, "Soubor1")->actions();
    QVERIFY(entries.size() >= 3);
    QCOMPARE(entries[0]->text(), QString::fromUtf8("&Vrátit poslední změnu"));
    QCOMPARE(entries[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(entries[1]->text(), QString::fromUtf8("&Deník změn..."));

    QWidget* page0 = form.PageWidget(0);
    auto* files = Find<QListWidget>(page0, "FileListBox1");
    files->setCurrentRow(0);
    auto* title = Find<QLineEdit>(page0, "Edit1");
    title->setText(QStringLiteral("ab"));
    const QString shown = title->text();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_X);
    QCOMPARE(title->text(), shown + QLatin1Char('x'));
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(title->text(), shown);
    // A read-only field has no undo of its own; the key still stays with it.
    Find<QTabWidget>(&form, "TabbedNotebook1")->setCurrentIndex(4);
    auto* compared = Find<QLineEdit>(form.PageWidget(4), "Edit15");
    compared->setFocus();
    QTest::keyClick(compared, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(platform.messages.isEmpty());
    Find<QTabWidget>(&form, "TabbedNotebook1")->setCurrentIndex(0);

    files->setFocus();
    QTest::keyClick(files, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(platform.messages, QStringList{kNothingToUndo});
    QVERIFY(platform.warnings.isEmpty());

    // While a run writes, its files must not change under it.
    form.BeginBusy(QStringLiteral("Zapisuji..."));
    TriggerAction(form, "UndoLastChange");
    TriggerAction(form, "OpenJournal");
    form.EndBusy();
    QCOMPARE(platform.messages, QStringList{kNothingToUndo});
    QVERIFY(platform.dialogsShown.isEmpty());

    TriggerAction(form, "OpenJournal");
    QCOMPARE(platform.dialogsShown, QStringList{QStringLiteral("JournalWindow")});
    QVERIFY(platform.unexpected.isEmpty());
}

// The rows come from the plan: what is left alone is red with its reason; files already as they
// were are not shown; the catalog says where its lines go. Cancel carries nothing out.
void UndoWindowTest::previewShowsSkippedRowsInRedAndCancelRunsNothing()
{
    WindowTestEnv env;
    ScriptedPlatform platform;
    platform.dialogResults = {QDialog::Rejected};
    TForm1 form(platform);
    form.show();

    korvan::UndoPlan plan;
    const auto file = [](korvan::JournalChange change) {
        korvan::JournalFileRecord record;
        record.change = change;
        return record;
    };
    plan.batch.files = {file(korvan::JournalChange::Name), file(korvan::JournalChange::Tail),
                        file(korvan::JournalChange::Tail), file(korvan::JournalChange::TailAndName),
                        file(korvan::JournalChange::Tail)};
    korvan::JournalCatalogChange catalog;
    catalog.removed.resize(3);
    plan.batch.catalogChanges = {catalog};
    const fs::path other = env.MakeFolder(QStringLiteral("elsewhere")).toStdString();
    using V = korvan::UndoVerdict;
    plan.rows = {
        {InMusic(env, "new.mp3"), InMusic(env, "old.mp3"), V::Restore, 0, false, false},
        {InMusic(env, "b.mp3"), InMusic(env, "b.mp3"), V::ChangedSince, 1, false, false},
        {InMusic(env, "c.mp3"), InMusic(env, "c.mp3"), V::Unchanged, 2, false, false},
        {other / "d2.mp3", other / "d.mp3", V::NameTaken, 3, false, false},
        {InMusic(env, "e.mp3"), InMusic(env, "e.mp3"), V::Missing, 4, false, false},
        {InMusic(env, "disky.kvk"), InMusic(env, "disky.kvk"), V::Restore, 0, true, true},
    };

    form.RunUndo(plan, QStringLiteral("test"));

    QCOMPARE(platform.dialogsShown, QStringList{QStringLiteral("Form2")});
    struct Shown {
        QString before, after, reason;
    };
    const QString otherFolder = QString::fromStdString(other.string());
    const Shown expected[] = {
        {QStringLiteral("new.mp3"), QStringLiteral("old.mp3"), QString()},
        {QStringLiteral("b.mp3"), QString::fromUtf8("b.mp3 (původní tag)"),
         QString::fromUtf8("změněno od té doby")},
        {otherFolder + QStringLiteral("/d2.mp3"), otherFolder + QString::fromUtf8("/d.mp3 (původní tag)"),
         QString::fromUtf8("jméno je obsazeno")},
        {QStringLiteral("e.mp3"), QString::fromUtf8("e.mp3 (původní tag)"), QString::fromUtf8("chybí")},
        {QStringLiteral("disky.kvk"),
         QString::fromUtf8(
             "disky.kvk (vrácené řádky: 3, na konec katalogu: od smazání do něj přibyly záznamy)"),
         QString()},
    };
    QCOMPARE(form.PreviewWindow().RowCount(), int(std::size(expected)));
    for (int row = 0; row < int(std::size(expected)); ++row) {
        const Shown& want = expected[row];
        QCOMPARE(form.PreviewWindow().RowTexts(row),
                 (QStringList{want.before, QStringLiteral("=>"), want.after}));
        QTreeWidgetItem* item = PreviewItem(form, row);
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(item->toolTip(column), want.reason);
            QCOMPARE(item->foreground(column).color() == Qt::red, !want.reason.isEmpty());
        }
    }
    QVERIFY(platform.messages.isEmpty() && platform.warnings.isEmpty());
    QVERIFY(platform.unexpected.isEmpty());

    // The columns say what the undo shows, and only for the undo: a rename's preview has its own.
    QTreeWidgetItem* header = Find<QTreeWidget>(&form.PreviewWindow(), "ListView1")->headerItem();
    QCOMPARE(header->text(0), QString::fromUtf8("Nyní"));
    QCOMPARE(header->text(2), QString::fromUtf8("Po vrácení změny"));
    form.PreviewWindow().FillPreview(korvan::PreviewSort::ByColumn1, {});
    QCOMPARE(header->text(0), QString::fromUtf8("Původní soubor / ID3 tag"));
    QCOMPARE(header->text(2), QString::fromUtf8("Nově vytvořené názvy / ID3 tagy"));
}

// A batch that renamed one file and retagged two, one of them edited since: cancel leaves
// everything; confirm puts back the two and names the third, which stays as the user left it.
void UndoWindowTest::confirmRestoresAndCancelChangesNothing()
{
    WindowTestEnv env;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        env.Copy(kTagged, QString::fromLatin1(name));
    const Bytes original = ReadBytes(InMusic(env, "a.mp3"));
    const std::string id = RunJournaled("fill", {{InMusic(env, "a.mp3"), "A nový.mp3", false},
                                                 {InMusic(env, "b.mp3"), "", true},
                                                 {InMusic(env, "c.mp3"), "", true}});
    QVERIFY(!id.empty());
    Bytes edited = ReadBytes(InMusic(env, "c.mp3"));
    edited.back() = 7;
    korvan::test::WriteBytes(InMusic(env, "c.mp3"), edited);
    const Bytes retagged = ReadBytes(InMusic(env, "b.mp3"));
    QVERIFY(retagged != original);

    ScriptedPlatform platform;
    platform.dialogResults = {QDialog::Rejected, QDialog::Accepted};
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* files = Find<QListWidget>(form.PageWidget(0), "FileListBox1");
    files->setCurrentRow(1); // b.mp3, its tag as the batch left it
    auto* title = Find<QLineEdit>(form.PageWidget(0), "Edit1");
    QCOMPARE(title->text(), QStringLiteral("Undo me"));
    files->setFocus();

    QTest::keyClick(files, Qt::Key_Z, Qt::ControlModifier);
    // Backwards through the batch: c (edited since, left alone), b, then the renamed a.
    QCOMPARE(form.PreviewWindow().RowCount(), 3);
    QCOMPARE(form.PreviewWindow().RowTexts(0)[0], QStringLiteral("c.mp3"));
    QCOMPARE(PreviewItem(form, 0)->toolTip(0), QString::fromUtf8("změněno od té doby"));
    QCOMPARE(PreviewItem(form, 1)->toolTip(0), QString());
    QCOMPARE(form.PreviewWindow().RowTexts(2),
             (QStringList{QString::fromUtf8("A nový.mp3"), QStringLiteral("=>"), QStringLiteral("a.mp3")}));
    QVERIFY(platform.messages.isEmpty() && platform.warnings.isEmpty());
    QCOMPARE(korvan::test::NamesIn(env.Music().toStdString()),
             (std::vector<std::string>{"A nový.mp3", "b.mp3", "c.mp3"}));
    QCOMPARE(ReadBytes(InMusic(env, "b.mp3")), retagged);

    TriggerAction(form, "UndoLastChange");
    QCOMPARE(korvan::test::NamesIn(env.Music().toStdString()),
             (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    QCOMPARE(ReadBytes(InMusic(env, "a.mp3")), original);
    QCOMPARE(ReadBytes(InMusic(env, "b.mp3")), original);
    QCOMPARE(ReadBytes(InMusic(env, "c.mp3")), edited);
    QCOMPARE(platform.warnings, QStringList{QString::fromUtf8(
                                    "Vráceno: 2, vynecháno: 1. Vynechané soubory zůstaly, jak byly, a jejich "
                                    "změnu lze vrátit později:\r\rc.mp3: změněno od té doby")});
    // The pages show the files as they are again: b.mp3 stays chosen, with its old tag.
    QVERIFY(files->currentItem() != nullptr);
    QCOMPARE(files->currentItem()->text(), QStringLiteral("b.mp3"));
    QCOMPARE(title->text(), QStringLiteral("Title with exactly 30 chars..."));
    QCOMPARE(ListedFiles(form),
             (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}));
    QCOMPARE(form.CheckList(1).CheckedNames(),
             (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}));
    QVERIFY(platform.unexpected.isEmpty());
}

// The journal window lists newest first; its button takes back the chosen batch (here the older
// one) through the preview, and the list then shows the undo and the batch's new state. Ctrl+Z
// afterwards passes over the undo and the undone batch and takes back the rename.
void UndoWindowTest::journalWindowListsAndUndoesTheChosenBatch()
{
    WindowTestEnv env;
    env.Copy(kTagged, QStringLiteral("a.mp3"));
    env.Copy(kTagged, QStringLiteral("b.mp3"));
    const Bytes original = ReadBytes(InMusic(env, "a.mp3"));
    QVERIFY(!RunJournaled("tag set", {{InMusic(env, "a.mp3"), "", true}}).empty());
    QTest::qWait(5); // the two batches' ids sort by their start
    QVERIFY(!RunJournaled("rename", {{InMusic(env, "b.mp3"), "b2.mp3", false}}).empty());

    ScriptedPlatform platform;
    platform.dialogResults = {QDialog::Accepted, QDialog::Accepted};
    QList<QStringList> before;
    QList<QStringList> after;
    platform.dialogScripts.push_back([&](QDialog* dialog) {
        auto* window = static_cast<korvan::ui::JournalWindow*>(dialog);
        for (int row = 0; row < window->RowCount(); ++row)
            before << window->RowTexts(row).mid(1);
        auto* list = Find<QTreeWidget>(dialog, "BatchList");
        list->setCurrentItem(list->topLevelItem(1));
        Find<QPushButton>(dialog, "UndoButton")->click();
        for (int row = 0; row < window->RowCount(); ++row)
            after << window->RowTexts(row).mid(1);
        Find<QPushButton>(dialog, "CloseButton")->click();
    });
    TForm1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    TriggerAction(form, "OpenJournal");
    const QString done = QStringLiteral("hotovo");
    QCOMPARE(before,
             (QList<QStringList>{{QString::fromUtf8("Přejmenování podle tagů"), QStringLiteral("1"), done},
                                 {QString::fromUtf8("Zápis tagů"), QStringLiteral("1"), done}}));
    QCOMPARE(after,
             (QList<QStringList>{
                 {QString::fromUtf8("Vrácení změny"), QStringLiteral("1"), done},
                 {QString::fromUtf8("Přejmenování podle tagů"), QStringLiteral("1"), done},
                 {QString::fromUtf8("Zápis tagů"), QStringLiteral("1"), QString::fromUtf8("vráceno")}}));
    QCOMPARE(ReadBytes(InMusic(env, "a.mp3")), original);
    QVERIFY(fs::exists(InMusic(env, "b2.mp3")));

    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* files = Find<QListWidget>(form.PageWidget(0), "FileListBox1");
    files->setFocus();
    QTest::keyClick(files, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(fs::exists(InMusic(env, "b.mp3")) && !fs::exists(InMusic(env, "b2.mp3")));
    QCOMPARE(platform.messages, (QStringList{QString::fromUtf8("Změna byla vrácena (vráceno: 1)."),
                                             QString::fromUtf8("Změna byla vrácena (vráceno: 1).")}));
    QCOMPARE(platform.dialogsShown, (QStringList{QStringLiteral("JournalWindow"), QStringLiteral("Form2"),
                                                 QStringLiteral("Form2")}));
    QVERIFY(platform.unexpected.isEmpty());
}

// A catalog delete journaled as the deleter does: the line goes back at its number and the open
// catalog is read again.
void UndoWindowTest::catalogDeleteGoesBackAndThePageReloads()
{
    WindowTestEnv env;
    const std::string header(korvan::kCatalogHeader);
    const std::string kept = "E:\\A\\01.mp3;CD 1;1000;;;;807469056;;;;;;;";
    const std::string deleted = "E:\\B\\02.mp3;CD 2;2000;;;;807469056;;;;;;;";
    const std::string full = header + "\r\n" + kept + "\r\n" + deleted + "\r\n";
    const std::string left = header + "\r\n" + kept + "\r\n";
    const QString path = env.MakeFolder(QStringLiteral("cds")) + QStringLiteral("/cd.kvk");
    korvan::test::WriteText(path.toStdString(), left);
    {
        korvan::JournalBatch batch{korvan::JournalOptions{}};
        korvan::JournalHeader journalHeader;
        journalHeader.operation = "catalog delete";
        journalHeader.source = "window";
        QVERIFY(!batch.Begin(journalHeader));
        korvan::JournalCatalogChange change;
        change.catalog = path.toStdString();
        change.removed = {{2, deleted}};
        change.sizeBefore = full.size();
        change.hashBefore = korvan::JournalContentHash(full);
        QVERIFY(!batch.RecordCatalogChange(change));
        change.sizeAfter = left.size();
        change.hashAfter = korvan::JournalContentHash(left);
        QVERIFY(!batch.RecordCatalogChange(change));
        QVERIFY(!batch.End(false, 1, 0));
    }
    korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"), path);
    ScriptedPlatform platform;
    platform.dialogResults = {QDialog::Accepted};
    TForm1 form(platform);
    form.show();
    auto* catalog = form.findChild<korvan::ui::CatalogPage*>();
    QCOMPARE(catalog->Table().Count(), std::size_t{1});

    TriggerAction(form, "UndoLastChange");

    QCOMPARE(form.PreviewWindow().RowTexts(0),
             (QStringList{path, QStringLiteral("=>"), path + QString::fromUtf8(" (vrácené řádky: 1)")}));
    QCOMPARE(korvan::test::ReadBytes(path.toStdString()), Bytes(full.begin(), full.end()));
    QCOMPARE(catalog->Table().Count(), std::size_t{2});
    QCOMPARE(platform.messages, QStringList{QString::fromUtf8("Změna byla vrácena (vráceno: 1).")});
    QVERIFY(platform.unexpected.isEmpty());
}

// The undo is journaled too: when its own journal entry cannot be written, no file is touched and
// the window says why. (A path through a regular file fails even for root.)
void UndoWindowTest::undoThatCannotBeJournaledTouchesNothing()
{
    WindowTestEnv env;
    env.Copy(kTagged, QStringLiteral("a.mp3"));
    QVERIFY(!RunJournaled("rename", {{InMusic(env, "a.mp3"), "b.mp3", false}}).empty());
    korvan::JournalBatchRecord batch;
    QVERIFY(!korvan::ReadJournalBatch(korvan::JournalBatchFiles(env.JournalFolder()).at(0), batch));
    ScriptedPlatform platform;
    platform.dialogResults = {QDialog::Accepted};
    TForm1 form(platform);
    form.show();
    qputenv("KORVAN2_JOURNAL_DIR", QByteArray::fromStdString((InMusic(env, "b.mp3") / "journal").string()));

    form.RunUndo(korvan::PlanUndo(batch), QStringLiteral("test"));

    QVERIFY(fs::exists(InMusic(env, "b.mp3")) && !fs::exists(InMusic(env, "a.mp3")));
    QCOMPARE(platform.warnings.size(), 1);
    QVERIFY(platform.warnings[0].startsWith(
        QString::fromUtf8("Změnu nelze vrátit: do deníku změn nelze zapisovat (")));
    QVERIFY(platform.warnings[0].endsWith(QString::fromUtf8(").\rŽádný soubor nebyl změněn.")));
    QVERIFY(platform.messages.isEmpty());
}

QTEST_MAIN(UndoWindowTest)
#include "UndoWindowTest.moc"
