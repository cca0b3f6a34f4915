// The preview window "Náhled...": rows as the callers hand them, sorted or not, refused rows in red
// with their reason, and the answer of "&Proveď" / "&Zrušit" / the close box.
#include "support/ui/ItemViewText.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "shell/Settings.h"
#include "tagedit/ui/nahled1.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using korvan::NameProblem;
using korvan::PreviewRow;
using korvan::PreviewSort;
using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::ui::TForm2;

// Each private slot is a test case that QTest runs in declaration order, and each builds its own
// ScriptedPlatform and TForm2, so no state passes between them.
class Nahled1Test : public QObject {
    Q_OBJECT
private slots:
    void layoutAsTheUserKnowsIt();
    void fillsInOrderOrSortedAndMarksRefusedRows();
    void answersProvedOnlyForProved();
    void previewRequestedByButtonOrSetting();
    void markersAndAccentsShowWhole();
    void playlistRowsFollowTheSortedRowsWithTheirBox();
};

void Nahled1Test::layoutAsTheUserKnowsIt()
{
    // The form takes the scripted platform, so any dialog it shows goes through the script instead
    // of blocking.
    ScriptedPlatform platform;
    TForm2 form(platform);
    QCOMPARE(form.windowTitle(), QString::fromUtf8("Náhled..."));
    auto* list = Find<QTreeWidget>(&form, "ListView1");
    QVERIFY(list != nullptr);
    QCOMPARE(list->headerItem()->text(0), QString::fromUtf8("Původní soubor / ID3 tag"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("=>"));
    QCOMPARE(list->headerItem()->text(2), QString::fromUtf8("Nově vytvořené názvy / ID3 tagy"));
    // The exact widths of the two text columns are asserted; the middle "=>" column is left to the
    // widget.
    QCOMPARE(list->columnWidth(0), 250);
    QCOMPARE(list->columnWidth(2), 249);
    // Preview cells are read-only, so the list must refuse every edit trigger.
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(Find<QPushButton>(&form, "BitBtn1")->text(), QString::fromUtf8("&Proveď"));
    QCOMPARE(Find<QPushButton>(&form, "BitBtn2")->text(), QString::fromUtf8("&Zrušit"));
}

void Nahled1Test::fillsInOrderOrSortedAndMarksRefusedRows()
{
    ScriptedPlatform platform;
    TForm2 form(platform);
    auto* list = Find<QTreeWidget>(&form, "ListView1");
    const std::vector<PreviewRow> rows = {
        korvan::MakeNameRow("b.mp3", "02 B.mp3", NameProblem::None),
        korvan::MakeNameRow("a.mp3", "01 AC/DC.mp3", NameProblem::InvalidName),
        {"", "", "", NameProblem::None, "", {}}, // the blank line between files
        {"Title: x", "=>", "Title: y", NameProblem::None, "Soubor je chráněn proti zápisu", {}},
    };
    int messages = 0;
    // The callback passed here is counted; with four rows it must run four times, as asserted on
    // the next line.
    form.FillPreview(PreviewSort::None, rows, [&messages] { ++messages; });
    QCOMPARE(messages, 4);
    QCOMPARE(form.RowCount(), 4);
    QCOMPARE(form.RowTexts(0),
             (QStringList{QStringLiteral("b.mp3"), QStringLiteral("=>"), QStringLiteral("02 B.mp3")}));
    // The blank separator row keeps three empty texts rather than being dropped, so the row count
    // stays four.
    QCOMPARE(form.RowTexts(2), (QStringList{QString(), QString(), QString()}));
    const QTreeWidgetItem* refused = list->topLevelItem(1);
    // Only the refused row's column 2 is checked for red, the column that holds the new name.
    QCOMPARE(refused->foreground(2).color(), QColor(Qt::red));
    QCOMPARE(refused->toolTip(0),
             QString::fromUtf8("Neplatný název souboru (\"/\", řídicí znak, \".\" na začátku)"));
    // The reason tooltip is held under 60 characters, so it stays short.
    QVERIFY(refused->toolTip(0).size() < 60);
    // A row's own message, here one about write protection, appears as the tooltip of column 2,
    // not column 0.
    QCOMPARE(list->topLevelItem(3)->toolTip(2), QString::fromUtf8("Soubor je chráněn proti zápisu"));
    QVERIFY(list->topLevelItem(0)->toolTip(0).isEmpty());
    // A row with no problem and no message has no tooltip and keeps the default foreground, a
    // NoBrush style.
    QVERIFY(list->topLevelItem(0)->foreground(0).style() == Qt::NoBrush);

    // A noted row is marked, not refused: its notes are its tooltip, one a line.
    PreviewRow noted = korvan::MakeTextRow("Title: x", "=>", "Title: yyy");
    // The two notes must come back joined by a single newline, in the order given.
    noted.notes = {"zkráceno na 30 znaků", "přehrávače ukážou ID3v2"};
    form.FillPreview(PreviewSort::None, {noted});
    QCOMPARE(form.RowTip(0), QString::fromUtf8("zkráceno na 30 znaků\npřehrávače ukážou ID3v2"));
    QVERIFY(list->topLevelItem(0)->foreground(2).color() != QColor(Qt::red));
    // A noted row gets a foreground of its own, neither red nor the default NoBrush, which tells
    // it apart from both other kinds.
    QVERIFY(list->topLevelItem(0)->foreground(2).style() != Qt::NoBrush);
    // The four original rows are put back, so the next fill is seen replacing a full list.
    form.FillPreview(PreviewSort::None, rows);

    // The next caller's rows replace the old ones, sorted by column 1 when asked.
    form.FillPreview(PreviewSort::ByColumn1, {rows[0], rows[1]});
    QCOMPARE(form.RowCount(), 2);
    QCOMPARE(form.RowTexts(0).first(), QStringLiteral("a.mp3"));
    QCOMPARE(form.RowTexts(1).first(), QStringLiteral("b.mp3"));
    // Filling again without sorting shows the caller's order b, a; the earlier sort does not stick
    // to the form.
    form.FillPreview(PreviewSort::None, {rows[0], rows[1]});
    QCOMPARE(form.RowTexts(0).first(), QStringLiteral("b.mp3"));
}

void Nahled1Test::answersProvedOnlyForProved()
{
    ScriptedPlatform platform;
    TForm2 form(platform);
    // ShowPreview takes the scripted results in order, so the first call is accepted and the
    // second rejected.
    platform.dialogResults = {QDialog::Accepted, QDialog::Rejected};
    QVERIFY(form.ShowPreview());
    QVERIFY(!form.ShowPreview());
    // Each ShowPreview call is logged under the dialog's object name, once per call.
    QCOMPARE(platform.dialogsShown, (QStringList{QStringLiteral("Form2"), QStringLiteral("Form2")}));

    // What the real buttons and the close box give back.
    form.open();
    Find<QPushButton>(&form, "BitBtn1")->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    form.open();
    Find<QPushButton>(&form, "BitBtn2")->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    form.open();
    // Closing without a button must count as a rejection, the same as "&Zrušit".
    form.close();
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

void Nahled1Test::previewRequestedByButtonOrSetting()
{
    korvan::Settings settings = korvan::ParseSettingsString("10110");
    // The button alone is enough to request a preview.
    QVERIFY(korvan::ui::PreviewRequested(true, settings));
    QVERIFY(!korvan::ui::PreviewRequested(false, settings));
    settings = korvan::ParseSettingsString("10111");
    // The two settings strings differ only in their last character, and that change alone makes
    // the preview requested without the button.
    QVERIFY(korvan::ui::PreviewRequested(false, settings));
}

// Every row shows "=>" itself, not "…", and is as tall as the font, so the háček of a capital on
// the first row is not cut; the window is a dialog without maximise and with no panel line.
void Nahled1Test::markersAndAccentsShowWhole()
{
    ScriptedPlatform platform;
    TForm2 form(platform);
    form.FillPreview(PreviewSort::None, {korvan::MakeNameRow("Žluť.mp3", "Čáp Ďas.mp3", NameProblem::None),
                                         korvan::MakeNameRow("b.mp3", "02 B.mp3", NameProblem::None)});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* list = Find<QTreeWidget>(&form, "ListView1");
    // The height of the list's own font is the lower bound that every cell's text rect is checked
    // against below.
    const int fontHeight = QFontMetrics(list->font()).height();
    for (int row = 0; row < 2; ++row) {
        // DisplayedText returns what is painted, so an elided "=>" would fail here even though the
        // model holds "=>".
        QCOMPARE(korvan::test::DisplayedText(list, list->model()->index(row, 1)), QStringLiteral("=>"));
        QVERIFY(korvan::test::CellTextRect(list, list->model()->index(row, 0)).height() >= fontHeight);
    }
    QVERIFY(!(form.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    // Masking with WindowType_Mask compares the window type alone, ignoring the hint bits checked
    // above.
    QCOMPARE(form.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(Find<QFrame>(&form, "Panel1")->frameShape(), QFrame::NoFrame);
}

void Nahled1Test::playlistRowsFollowTheSortedRowsWithTheirBox()
{
    ScriptedPlatform platform;
    TForm2 form(platform);
    auto* box = Find<QCheckBox>(&form, "CheckBox1");
    form.FillPreview(PreviewSort::ByColumn1, {korvan::MakeNameRow("b.mp3", "B.mp3", NameProblem::None),
                                              korvan::MakeNameRow("a.mp3", "A.mp3", NameProblem::None)});
    // Before any playlist rows arrive the box stays hidden, yet UpdatePlaylists already answers
    // true.
    QVERIFY(box->isHidden());
    QVERIFY(form.UpdatePlaylists());
    // Playlist rows go after the two file rows, which ByColumn1 had put in order as a then b; the
    // playlist rows are not sorted in among them.
    form.AppendPlaylistRows(
        {korvan::MakeTextRow("Playlist mix.m3u", "", ""), korvan::MakeTextRow("./a.mp3", "=>", "./A.mp3")});
    QCOMPARE(form.RowCount(), 4);
    QCOMPARE(form.RowTexts(0)[0], QStringLiteral("a.mp3"));
    QCOMPARE(form.RowTexts(2)[0], QStringLiteral("Playlist mix.m3u"));
    QCOMPARE(form.RowTexts(3),
             QStringList({QStringLiteral("./a.mp3"), QStringLiteral("=>"), QStringLiteral("./A.mp3")}));
    // Appending playlist rows shows the box, checked.
    QVERIFY(!box->isHidden() && box->isChecked());
    box->setChecked(false);
    // Unchecking the box is what turns the answer of UpdatePlaylists to false.
    QVERIFY(!form.UpdatePlaylists());
    // The next run starts without playlist rows: no box, and playlists follow by default.
    form.FillPreview(PreviewSort::None, {});
    QVERIFY(box->isHidden());
    QVERIFY(form.UpdatePlaylists());
}

// QTEST_MAIN supplies main() and the application object, and the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(Nahled1Test)
#include "nahled1Test.moc"
