// The tag pages and a file's ID3v2 tag: page 0 says what players show instead of the ID3v1 values,
// the batch save warns through the preview before writing values players will not show, the
// "Dal&ší akce" menu fills ID3v1 from ID3v2 (undoably) and makes ID3v2 from ID3v1, and the box
// "Upravovat i ID3v2 tag, pokud jej soubor má" keeps the ID3v2 title in step.
#include "support/Id3v2Bytes.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/TagFiles.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "formats/Id3v2.h"
#include "history/Undo.h"
#include "shell/FileAttributes.h"
#include "shell/Journal.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/RenameFillPage.h"
#include "tagedit/ui/TagViewPage.h"
#include "tagedit/ui/V2Actions.h"
#include "tagedit/ui/nahled1.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ReadBytes;
using korvan::test::ReadTag;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {

// The fixture's ID3v1 tag: "Title with exactly 30 chars...", "Artist of the fixture", track 7,
// genre 17 (Rock). Its ID3v2 tag agrees on the artist and the genre, not on the title.
QString WithShadowingId3v2(const WindowTestEnv& env, const QString& name)
{
    const QString path = env.Copy("tag-v11-id3tool.mp3", name);
    korvan::test::WriteWithId3v2(
        path.toStdString(),
        korvan::test::Id3v23Tag(
            {{"TIT2", "Star\xE1 verze"}, {"TPE1", "Artist of the fixture"}, {"TCON", "(17)"}}));
    return path;
}

std::optional<korvan::Id3v2Fields> ReadV2(const QString& path)
{
    std::error_code error;
    auto v2 = korvan::ReadId3v2(path.toStdString(), error);
    return error ? std::nullopt : v2;
}

struct Pages {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TForm2 preview{platform};
    korvan::ui::TagViewPage page0{platform, busy, info, settings};
    korvan::ui::BatchEditPage page1{platform, busy, info, settings};
    korvan::ui::V2Actions actions{platform, busy, info, settings, preview, page1};

    Pages()
    {
        page1.SetPreview(&preview);
        page0.ShowDirectory(QDir::currentPath(), true);
        page1.CheckList().Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        page1.FileListsRefreshed();
        page1.UpdateBatchEditButtons();
    }
    void Select(const QString& name)
    {
        auto* list = Find<QListWidget>(&page0, "FileListBox1");
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    }
    QLabel* Mark(int field)
    {
        return Find<QLabel>(&page0, qPrintable(QStringLiteral("ShadowMark%1").arg(field)));
    }
    QString Marked()
    {
        QString marked;
        for (int field = 1; field <= 7; ++field)
            marked += Mark(field)->text().isEmpty() ? QLatin1Char('-') : QLatin1Char('x');
        return marked;
    }
    void SaveTitleOnPage0(const QString& title)
    {
        Find<QLineEdit>(&page0, "Edit1")->setText(title);
        Find<QPushButton>(&page0, "BitBtn1")->click();
    }
    void SaveTitleOnPage1(const QString& title)
    {
        auto* box = Find<QCheckBox>(&page1, "CheckBox1");
        if (!box->isChecked())
            box->click();
        Find<QLineEdit>(&page1, "Edit6")->setText(title);
        Find<QPushButton>(&page1, "BitBtn3")->click();
    }
    void Trigger(const char* action) { Find<QAction>(&page1, action)->trigger(); }
};

} // namespace

class Id3v2PagesTest : public QObject {
    Q_OBJECT
private slots:
    void page0MarksWhatPlayersShowInstead();
    void page0SaveKeepsId3v2InStepWhenAsked();
    void batchSaveWarnsThroughThePreview();
    void fillFromId3v2GoesThroughThePreviewAndUndoes();
    void createId3v2FromId3v1();
    void renameReadsId3v2WhereId3v1IsMissingWhenAsked();
};

void Id3v2PagesTest::page0MarksWhatPlayersShowInstead()
{
    WindowTestEnv env;
    WithShadowingId3v2(env, QStringLiteral("a.mp3"));
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    Pages p;
    p.page0.show();
    const int width = Find<QGroupBox>(&p.page0, "GroupBox2")->width();

    p.Select(QStringLiteral("a.mp3"));
    auto* label = Find<QLabel>(&p.page0, "Id3v2Label");
    QCOMPARE(label->text(), QString::fromUtf8("Má i ID3v2 tag (2.3)"));
    // Title only: the artist and the genre agree ("(17)" is Rock), the rest has no frame.
    QCOMPARE(p.Marked(), QStringLiteral("x------"));
    QVERIFY2(p.Mark(korvan::tfTitle)->toolTip().contains(QString::fromUtf8("„Stará verze“")),
             qPrintable(p.Mark(korvan::tfTitle)->toolTip()));
    QCOMPARE(Find<QGroupBox>(&p.page0, "GroupBox2")->width(), width);

    p.Select(QStringLiteral("b.mp3"));
    QVERIFY(label->text().isEmpty());
    QCOMPARE(p.Marked(), QStringLiteral("-------"));
    QVERIFY(p.Mark(korvan::tfTitle)->toolTip().isEmpty());
}

// Ticked, the title goes into both tags and the mark goes; unticked, only ID3v1 changes and the
// mark names the title players keep showing. A file without ID3v2 never gets one.
void Id3v2PagesTest::page0SaveKeepsId3v2InStepWhenAsked()
{
    WindowTestEnv env;
    const QString a = WithShadowingId3v2(env, QStringLiteral("a.mp3"));
    const QString b = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    const auto aBefore = ReadBytes(a.toStdString());
    const auto bBefore = ReadBytes(b.toStdString());
    Pages p;
    p.settings.alsoId3v2 = true;
    p.Select(QStringLiteral("a.mp3"));
    p.SaveTitleOnPage0(QString::fromUtf8("Nová verze"));
    QVERIFY(p.platform.messages.isEmpty());
    QCOMPARE(ReadTag(a).Title, std::string("Nov\xE1 verze"));
    QCOMPARE(ReadV2(a).value_or(korvan::Id3v2Fields{}).title, std::string("Nová verze"));
    QCOMPARE(p.Marked(), QStringLiteral("-------"));

    p.Select(QStringLiteral("b.mp3"));
    p.SaveTitleOnPage0(QStringLiteral("B"));
    QCOMPARE(ReadTag(b).Title, std::string("B"));
    QVERIFY(!ReadV2(b));

    p.settings.alsoId3v2 = false;
    p.Select(QStringLiteral("a.mp3"));
    p.SaveTitleOnPage0(QString::fromUtf8("Třetí verze"));
    QCOMPARE(ReadTag(a).Title, std::string("T\xF8"
                                           "et\xED verze"));
    QCOMPARE(ReadV2(a).value_or(korvan::Id3v2Fields{}).title, std::string("Nová verze"));
    QCOMPARE(p.Marked(), QStringLiteral("x------"));
    QVERIFY(p.Mark(korvan::tfTitle)->toolTip().contains(QString::fromUtf8("„Nová verze“")));

    // Every save is journaled: taken back newest first, both files are as they were, ID3v2 bytes
    // included.
    korvan::UndoOptions undo;
    undo.journal.folder = env.JournalFolder();
    const std::vector<std::filesystem::path> batches = korvan::JournalBatchFiles(env.JournalFolder());
    QCOMPARE(batches.size(), std::size_t{3});
    for (const std::filesystem::path& file : batches) {
        korvan::JournalBatchRecord batch;
        QVERIFY(!korvan::ReadJournalBatch(file, batch));
        QCOMPARE(korvan::CarryOutUndo(korvan::PlanUndo(batch), undo).restored, std::size_t{1});
    }
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);
    QCOMPARE(ReadBytes(b.toStdString()), bBefore);

    // A write-protected file is left whole and keeps the typed title in its field.
    QVERIFY(!korvan::SetFileMode(a.toStdString(), S_IRUSR | S_IRGRP));
    p.settings.alsoId3v2 = true;
    p.Select(QStringLiteral("a.mp3"));
    p.SaveTitleOnPage0(QStringLiteral("Z"));
    QCOMPARE(p.platform.messages, QStringList{QString::fromUtf8("Soubor je chráněn proti zápisu !!")});
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);
    QCOMPARE(Find<QLineEdit>(&p.page0, "Edit1")->text(), QStringLiteral("Z"));
}

void Id3v2PagesTest::batchSaveWarnsThroughThePreview()
{
    WindowTestEnv env;
    const QString a = WithShadowingId3v2(env, QStringLiteral("a.mp3"));
    const QString b = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    const auto aBefore = ReadBytes(a.toStdString());
    Pages p;

    // "&Zrušit" writes nothing. Only a.mp3's title is listed: b.mp3 has no ID3v2 tag.
    p.platform.dialogResults = {QDialog::Rejected};
    p.SaveTitleOnPage1(QStringLiteral("X"));
    QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form2")});
    QCOMPARE(p.preview.RowCount(), 3);
    QCOMPARE(p.preview.RowTexts(0).value(0), QStringLiteral("a.mp3"));
    QCOMPARE(p.preview.RowTexts(1), (QStringList{QStringLiteral("title: Title with exactly 30 chars..."),
                                                 QStringLiteral("=> !"), QStringLiteral("title: X")}));
    QVERIFY2(p.preview.RowTip(1).contains(QString::fromUtf8("„Stará verze“")),
             qPrintable(p.preview.RowTip(1)));
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);
    QCOMPARE(ReadTag(b).Title, std::string("Title with exactly 30 chars..."));

    p.platform.dialogResults = {QDialog::Accepted};
    p.SaveTitleOnPage1(QStringLiteral("X"));
    QCOMPARE(ReadTag(a).Title, std::string("X"));
    QCOMPARE(ReadTag(b).Title, std::string("X"));

    // Nothing to warn about: the title is what the ID3v2 tag holds, or it goes into it too.
    p.SaveTitleOnPage1(QString::fromUtf8("Stará verze"));
    p.settings.alsoId3v2 = true;
    p.SaveTitleOnPage1(QStringLiteral("Y"));
    QCOMPARE(p.platform.dialogsShown.size(), 2);
    QCOMPARE(ReadTag(a).Title, std::string("Y"));
    QCOMPARE(ReadV2(a).value_or(korvan::Id3v2Fields{}).title, std::string("Y"));
    QVERIFY(p.platform.unexpected.isEmpty());
}

void Id3v2PagesTest::fillFromId3v2GoesThroughThePreviewAndUndoes()
{
    WindowTestEnv env;
    const QString a = WithShadowingId3v2(env, QStringLiteral("a.mp3"));
    const QString b = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    const auto aBefore = ReadBytes(a.toStdString());
    const auto bBefore = ReadBytes(b.toStdString());
    Pages p;
    QVERIFY(Find<QPushButton>(&p.page1, "BitBtn40")->isEnabled());

    p.platform.dialogResults = {QDialog::Rejected};
    p.Trigger("FromV2Action");
    QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form2")});
    QVERIFY(p.preview.RowCount() > 0);
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);

    p.platform.dialogResults = {QDialog::Accepted};
    p.Trigger("FromV2Action");
    QVERIFY(p.platform.messages.isEmpty());
    const korvan::TID3v1Tag filled = ReadTag(a);
    QCOMPARE(filled.Title, std::string("Star\xE1 verze"));
    QCOMPARE(filled.Album, std::string("Album of the fixture")); // no frame: kept
    QCOMPARE(ReadBytes(b.toStdString()), bBefore);               // no ID3v2 tag: untouched

    const std::vector<std::filesystem::path> batches = korvan::JournalBatchFiles(env.JournalFolder());
    QCOMPARE(batches.size(), std::size_t{1});
    korvan::JournalBatchRecord batch;
    QVERIFY(!korvan::ReadJournalBatch(batches.front(), batch));
    QCOMPARE(batch.header.source, std::string("window"));
    korvan::UndoOptions undo;
    undo.journal.folder = env.JournalFolder();
    const korvan::UndoReport report = korvan::CarryOutUndo(korvan::PlanUndo(batch), undo);
    QCOMPARE(report.restored, std::size_t{1});
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);
}

// Czech letters go into a new ID3v2.4 tag as UTF-8; a file that has an ID3v2 tag keeps it when
// the user declines the question.
void Id3v2PagesTest::createId3v2FromId3v1()
{
    WindowTestEnv env;
    const QString a = WithShadowingId3v2(env, QStringLiteral("a.mp3"));
    const QString b = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    Pages p;
    p.page1.CheckList().SetItemChecked(0, false); // b.mp3 only
    p.SaveTitleOnPage1(QString::fromUtf8("Čtyřlístek"));
    p.page1.CheckList().SetItemChecked(0, true);
    const auto aBefore = ReadBytes(a.toStdString());

    p.platform.answers = {false};
    p.platform.dialogResults = {QDialog::Accepted};
    p.Trigger("ToV2Action");
    QCOMPARE(p.platform.questions.size(), 1);
    QVERIFY(p.platform.messages.isEmpty());
    const std::optional<korvan::Id3v2Fields> made = ReadV2(b);
    QVERIFY(made.has_value());
    QCOMPARE(made->version, std::string("2.4"));
    QCOMPARE(made->title, std::string("Čtyřlístek"));
    QCOMPARE(made->artist, std::string("Artist of the fixture"));
    QCOMPARE(ReadTag(b).Title, std::string("\xC8ty\xF8l\xEDstek"));
    QCOMPARE(ReadBytes(a.toStdString()), aBefore);
    QVERIFY(p.platform.unexpected.isEmpty());
}

// Page 3's rename from tags: a file with only an ID3v2 tag keeps its name unless the settings box
// lets its ID3v2 values stand in.
void Id3v2PagesTest::renameReadsId3v2WhereId3v1IsMissingWhenAsked()
{
    using namespace korvan::test;
    WindowTestEnv env;
    Bytes bytes = Id3v23Tag({{"TIT2", "Stara verze"}});
    Append(bytes, Frames(FrameHeader(1, 9, 0), 417, 3));
    WriteBytes(env.MusicFile(QStringLiteral("x.mp3")).toStdString(), bytes);
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TForm2 preview{platform};
    korvan::ui::RenameFillPage page{platform, busy, info, settings, preview};
    page.CheckList().Fill(korvan::ui::Mp3FileNames(env.Music()));

    page.RenameFromTags(false);
    QCOMPARE(QDir(env.Music()).entryList(QDir::Files), QStringList{QStringLiteral("x.mp3")});

    settings.id3v2Fallback = true;
    page.RenameFromTags(false);
    const QStringList names = QDir(env.Music()).entryList(QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY2(names.front().endsWith(QStringLiteral("Stara verze.mp3")), qPrintable(names.front()));
    QVERIFY(platform.unexpected.isEmpty());
}

QTEST_MAIN(Id3v2PagesTest)
#include "Id3v2PagesTest.moc"
