// Page 1's "Opravit kódování..." and "Očíslovat stopy": both go through the preview, write nothing
// on "&Zrušit", journal what they write so it can be taken back, and refuse what cannot be done
// before touching a file.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/TagFiles.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "history/Undo.h"
#include "shell/Cp1250.h"
#include "shell/Journal.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/CharsetActions.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/nahled1.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using korvan::test::Bytes;
using korvan::test::Find;
using korvan::test::ReadBytes;
using korvan::test::ReadTag;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {

// The preview is declared before page and actions because actions is built from both. The
// constructor fills the list and refreshes the button states once.
struct Page1 {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::TForm2 preview{platform};
    korvan::ui::BatchEditPage page{platform, busy, info, settings};
    korvan::ui::CharsetActions actions{platform, busy, info, settings, page, preview};

    Page1()
    {
        page.CheckList().Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        page.FileListsRefreshed();
        page.UpdateBatchEditButtons();
    }
    void Trigger(const char* action) { Find<QAction>(&page, action)->trigger(); }
    // The rows of the preview as last filled, one string a row.
    QStringList PreviewRows() const
    {
        QStringList rows;
        for (int row = 0; row < preview.RowCount(); ++row)
            rows << preview.RowTexts(row).join(QLatin1Char('|'));
        return rows;
    }
};

// An MP3 file whose tag holds the given bytes (title, artist, album; comment empty).
Bytes Mp3(std::string_view title, std::string_view artist, std::string_view album, int track = 1)
{
    using namespace korvan::test;
    // A file of test-helper audio frames followed by a tag record with year "2001", an empty
    // comment, the given track and genre 17.
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, artist, album, "2001", "", track, 17));
    return bytes;
}

// Tag bytes are Windows-1250 and are converted to UTF-8 before being compared with QString text.
QString Utf8Title(const QString& path)
{
    return QString::fromStdString(korvan::Cp1250ToUtf8(ReadTag(path).Title));
}

// The tag texts as three tools wrote them: DOS CP852, UTF-8 bytes, and Windows-1250.
const Bytes kCp852 = Mp3("Dvo\xFD\xA0k: Rusalka, M\xD8s\xA1\x9F"
                         "ek",
                         "Anton\xA1n Dvo\xFD\xA0k", "P\xA1sn\xD8 a tance z Moravy");
// The adjacent literals are split so that a \x escape does not swallow the hex letter that follows
// it ('e', 'a').
const Bytes kUtf8 = Mp3("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",
                        "V\xC4\x9Bra \xC4\x8C"
                        "ern\xC3\xA1",
                        "R\xC3\xA1no u \xC5\x99"
                        "eky");
const Bytes kCp1250 = Mp3("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2",
                          "Ji\xF8\xED \x8A\x9D"
                          "astn\xFD",
                          "\xC8ty\xF8i ro\xE8n\xED obdob\xED");

// Cyrillic in CP1251: Windows-1250 has none of its letters.
const Bytes kCp1251 =
    Mp3("\xCA\xE0\xF2\xFE\xF8\xE0", "\xC2\xEB\xE0\xE4\xE8\xEC\xE8\xF0 \xC2\xFB\xF1\xEE\xF6\xEA\xE8\xE9",
        "\xCB\xF3\xF7\xF8\xE8\xE5 \xEF\xE5\xF1\xED\xE8");

} // namespace

class CharsetActionsTest : public QObject {
    Q_OBJECT
private slots:
    void actionsAreInTheMenu();
    void fixCharsetWritesOnlyAfterProvedAndIsUndoable();
    void unsureFilesAreLeftToTheUser();
    void numberTracksInNameOrderFromTheChosenStart();
    void numberingRefuses256FilesBeforeWriting();
};

void CharsetActionsTest::actionsAreInTheMenu()
{
    WindowTestEnv env;
    korvan::test::WriteBytes(env.MusicFile(QStringLiteral("a.mp3")).toStdString(), kCp852);
    Page1 p;
    // BitBtn40 is enabled while files are checked and goes off after "&Nic".
    QCOMPARE(Find<QAction>(&p.page, "FixCharsetAction")->text(), QString::fromUtf8("Opravit kódování..."));
    QCOMPARE(Find<QAction>(&p.page, "NumberTracksAction")->text(), QString::fromUtf8("Očíslovat stopy"));
    auto* more = Find<QPushButton>(&p.page, "BitBtn40");
    QVERIFY(more->isEnabled());
    Find<QPushButton>(&p.page, "BitBtn5")->click(); // "&Nic"
    QVERIFY(!more->isEnabled());
}

void CharsetActionsTest::fixCharsetWritesOnlyAfterProvedAndIsUndoable()
{
    WindowTestEnv env;
    const QString a = env.MusicFile(QStringLiteral("a.mp3"));
    const QString b = env.MusicFile(QStringLiteral("b.mp3"));
    const QString c = env.MusicFile(QStringLiteral("c.mp3"));
    korvan::test::WriteBytes(a.toStdString(), kCp852);
    korvan::test::WriteBytes(b.toStdString(), kUtf8);
    korvan::test::WriteBytes(c.toStdString(), kCp1250);
    const QString d = env.MusicFile(QStringLiteral("d.mp3"));
    korvan::test::WriteBytes(d.toStdString(), kCp1251);
    Page1 p;

    // "&Zrušit" in the preview: nothing written, nothing journaled.
    p.platform.dialogResults = {QDialog::Rejected};
    p.Trigger("FixCharsetAction");
    QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("Form2")});
    QVERIFY(p.PreviewRows().join(QLatin1Char('\n')).contains(QString::fromUtf8("Dvořák: Rusalka")));
    QCOMPARE(ReadBytes(a.toStdString()), kCp852);
    QCOMPARE(ReadBytes(b.toStdString()), kUtf8);
    QVERIFY(korvan::JournalBatchFiles(env.JournalFolder()).empty());
    // The Cyrillic title becomes question marks: its row is marked, with the reason as tooltip.
    int dRow = 0;
    // The file's row is followed by its field rows, so dRow + 1 is the title row of d.mp3.
    while (dRow < p.preview.RowCount() && p.preview.RowTexts(dRow).value(0) != QStringLiteral("d.mp3"))
        ++dRow;
    QVERIFY2(p.preview.RowTexts(dRow + 1).value(1).endsWith(QLatin1Char('!')),
             qPrintable(p.PreviewRows().join(QLatin1Char('\n'))));
    QVERIFY(!p.preview.RowTip(dRow + 1).isEmpty());

    // Once accepted, a and b are converted while c, already Windows-1250, keeps its bytes.
    p.platform.dialogResults = {QDialog::Accepted};
    p.Trigger("FixCharsetAction");
    QVERIFY2(p.platform.messages.isEmpty(), qPrintable(p.platform.messages.join(QLatin1Char('\n'))));
    QCOMPARE(Utf8Title(a), QString::fromUtf8("Dvořák: Rusalka, Měsíček"));
    QCOMPARE(QString::fromStdString(korvan::Cp1250ToUtf8(ReadTag(a).Artist)),
             QString::fromUtf8("Antonín Dvořák"));
    QCOMPARE(Utf8Title(b), QString::fromUtf8("Žluťoučký kůň"));
    QCOMPARE(ReadTag(b).Track, 1); // only the text changes
    QCOMPARE(ReadBytes(c.toStdString()), kCp1250);
    QVERIFY(p.platform.unexpected.isEmpty());

    // Taken back through the journal, the two files are as they were.
    const auto batches = korvan::ListBatches(env.JournalFolder());
    QCOMPARE(batches.size(), std::size_t{1});
    korvan::JournalBatchRecord batch;
    QVERIFY(!korvan::ReadJournalBatch(batches.front().file, batch));
    QCOMPARE(batch.header.source, std::string("window"));
    // Three files are restored, a, b and d, because c was never written and so is not in the
    // batch.
    const korvan::UndoReport undo = korvan::CarryOutUndo(korvan::PlanUndo(batch), korvan::UndoOptions{});
    QCOMPARE(undo.restored, std::size_t{3});
    QCOMPARE(ReadBytes(a.toStdString()), kCp852);
    QCOMPARE(ReadBytes(b.toStdString()), kUtf8);
    QCOMPARE(ReadBytes(d.toStdString()), kCp1251);
}

void CharsetActionsTest::unsureFilesAreLeftToTheUser()
{
    WindowTestEnv env;
    // One letter in CP852: too little to tell it from the other code pages.
    const QString a = env.MusicFile(QStringLiteral("a.mp3"));
    // A one-byte title in an otherwise empty tag.
    const Bytes unsure = Mp3("\x9F", "", "");
    korvan::test::WriteBytes(a.toStdString(), unsure);
    Page1 p;

    // Cancelled choice: nothing more happens.
    p.platform.dialogResults = {QDialog::Rejected};
    p.Trigger("FixCharsetAction");
    QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("CharsetChoiceDialog")});
    QCOMPARE(ReadBytes(a.toStdString()), unsure);

    // "neměnit" left as it is: nothing to convert, said in a message, no preview.
    p.platform.dialogResults = {QDialog::Accepted};
    p.Trigger("FixCharsetAction");
    QCOMPARE(p.platform.messages,
             QStringList{QString::fromUtf8("Kódování vybraných souborů není třeba opravovat.")});
    QCOMPARE(ReadBytes(a.toStdString()), unsure);

    // CP852 chosen: the preview shows the text as it will be, and "&Proveď" writes it.
    p.platform.dialogScripts.push_back([](QDialog* dialog) {
        auto* combo = Find<QComboBox>(dialog, "CharsetChoice0");
        QCOMPARE(combo->itemText(0).left(8), QString::fromUtf8("neměnit:"));
        const int cp852 = combo->findText(QString::fromUtf8("cp852: č"));
        QVERIFY(cp852 > 0);
        combo->setCurrentIndex(cp852);
        Find<QPushButton>(dialog, "OKBtn")->click();
    });
    p.platform.dialogResults = {QDialog::Accepted};
    p.Trigger("FixCharsetAction");
    // dialogsShown accumulates across triggers, and mid(2) skips the two earlier choice dialogs.
    QCOMPARE(p.platform.dialogsShown.mid(2),
             (QStringList{QStringLiteral("CharsetChoiceDialog"), QStringLiteral("Form2")}));
    QCOMPARE(Utf8Title(a), QString::fromUtf8("č"));
}

void CharsetActionsTest::numberTracksInNameOrderFromTheChosenStart()
{
    WindowTestEnv env;
    // Name bytes order: "02 a" < "1 b" < "10 c"; "1 b" has no tag, "10 c" a 30-letter comment that
    // the track cuts to 28.
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("10 c.mp3"));
    env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("1 b.mp3"));
    env.Copy("tag-v10-comment30-id3tool.mp3", QStringLiteral("02 a.mp3"));
    const auto before = ReadBytes(env.MusicFile(QStringLiteral("02 a.mp3")).toStdString());
    Page1 p;

    // Builds a dialog script that sets the start number and then clicks the named button.
    auto setStart = [](int start, const char* button) {
        return [start, button](QDialog* dialog) {
            Find<QSpinBox>(dialog, "TrackStartSpin")->setValue(start);
            Find<QPushButton>(dialog, button)->click();
        };
    };
    // Cancelling the start dialog ends the action, so no preview is shown.
    p.platform.dialogScripts = {setStart(5, "CancelBtn")};
    p.Trigger("NumberTracksAction");
    QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("TrackStartDialog")});

    // OK in the start dialog but a rejected preview leaves the files unchanged.
    p.platform.dialogScripts = {setStart(5, "OKBtn")};
    p.platform.dialogResults = {QDialog::Rejected};
    p.Trigger("NumberTracksAction");
    QCOMPARE(ReadBytes(env.MusicFile(QStringLiteral("02 a.mp3")).toStdString()), before);
    // The cut comment is marked in the preview, with the reason as its tooltip.
    bool marked = false;
    for (int row = 0; row < p.preview.RowCount(); ++row)
        marked = marked || (p.preview.RowTexts(row).value(1).endsWith(QLatin1Char('!')) &&
                            !p.preview.RowTip(row).isEmpty());
    QVERIFY2(marked, qPrintable(p.PreviewRows().join(QLatin1Char('\n'))));

    // Numbering runs in name byte order: "02 a" sorts first because '0' < '1', and "1 b" sorts
    // before "10 c" because a blank (0x20) sorts below '0' (0x30). Tracks therefore run 5, 6, 7,
    // the untagged file gets a tag, and one batch is journaled.
    p.platform.dialogScripts = {setStart(5, "OKBtn")};
    p.platform.dialogResults = {QDialog::Accepted};
    p.Trigger("NumberTracksAction");
    QVERIFY(p.platform.messages.isEmpty());
    struct Expected {
        const char* name;
        int track;
    };
    for (const Expected& e : {Expected{"02 a.mp3", 5}, Expected{"1 b.mp3", 6}, Expected{"10 c.mp3", 7}}) {
        const korvan::TID3v1Tag tag = ReadTag(env.MusicFile(QString::fromLatin1(e.name)));
        QVERIFY2(tag.HasTag && !tag.NoTrack, e.name);
        QCOMPARE(tag.Track, e.track);
    }
    // After a track is added, 28 bytes of the comment remain on "02 a.mp3".
    QCOMPARE(ReadTag(env.MusicFile(QStringLiteral("02 a.mp3"))).Comment.size(), std::size_t{28});
    QCOMPARE(korvan::ListBatches(env.JournalFolder()).size(), std::size_t{1});
}

void CharsetActionsTest::numberingRefuses256FilesBeforeWriting()
{
    WindowTestEnv env;
    const Bytes untagged = korvan::test::Frames(korvan::test::FrameHeader(1, 9, 0), 417, 3);
    // Writes 256 untagged files named 000.mp3 to 255.mp3.
    for (int i = 0; i < 256; ++i)
        korvan::test::WriteBytes(
            env.MusicFile(QStringLiteral("%1.mp3").arg(i, 3, 10, QLatin1Char('0'))).toStdString(), untagged);
    Page1 p;
    p.platform.dialogResults = {QDialog::Accepted};
    // The 256 checked files are refused after the start dialog and before any preview. The refusal
    // gives one message naming 255, writes no file, journals nothing and leaves busy off.
    p.Trigger("NumberTracksAction");
    QCOMPARE(p.platform.dialogsShown, QStringList{QStringLiteral("TrackStartDialog")}); // no preview
    QCOMPARE(p.platform.messages.size(), 1);
    QVERIFY2(p.platform.messages.front().contains(QStringLiteral("255")),
             qPrintable(p.platform.messages.front()));
    for (const QString& name : QDir::current().entryList(QDir::Files))
        QCOMPARE(ReadBytes(env.MusicFile(name).toStdString()), untagged);
    QVERIFY(korvan::JournalBatchFiles(env.JournalFolder()).empty());
    QVERIFY(!p.busy.busy);

    // One file fewer is fine.
    QFile::remove(env.MusicFile(QStringLiteral("000.mp3")));
    p.page.CheckList().Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
    p.platform.dialogResults = {QDialog::Accepted, QDialog::Accepted};
    p.Trigger("NumberTracksAction");
    QCOMPARE(ReadTag(env.MusicFile(QStringLiteral("255.mp3"))).Track, 255);
}

QTEST_MAIN(CharsetActionsTest)
#include "CharsetActionsTest.moc"
