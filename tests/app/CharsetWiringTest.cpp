// How the main window wires the code-page tools: the search page's filter "podezřelé kódování"
// lists tags written in DOS CP852 or as UTF-8 bytes, not Windows-1250 or plain ASCII ones; after
// "Opravit kódování..." on page 1 the single-file tab shows the mended text.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"
#include "compare/ui/SearchPage.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using korvan::test::Bytes;
using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::TForm1;

namespace {

// Writes audio frames followed by a tag record that holds the given title and artist, so the only
// thing that differs between the test files is how the tag bytes are encoded.
void WriteMp3(const QString& path, std::string_view title, std::string_view artist)
{
    using namespace korvan::test;
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, artist, "", "2001", "", 1, 17));
    WriteBytes(path.toStdString(), bytes);
}

// Collects the first column of ListView5's top-level rows and sorts it, so the result does not
// depend on the order in which the search found the files.
QStringList Listed(QWidget* page)
{
    auto* list = Find<QTreeWidget>(page, "ListView5");
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    names.sort();
    return names;
}

} // namespace

class CharsetWiringTest : public QObject {
    Q_OBJECT
private slots:
    void filterListsTagsInOtherCodePages();
    void pageZeroShowsTheMendedText();
};

void CharsetWiringTest::filterListsTagsInOtherCodePages()
{
    WindowTestEnv env;
    WriteMp3(env.MusicFile(QStringLiteral("cp852.mp3")),
             "Dvo\xFD\xA0k: Rusalka, M\xD8s\xA1\x9F"
             "ek",
             "Anton\xA1n Dvo\xFD\xA0k");
    WriteMp3(env.MusicFile(QStringLiteral("utf8.mp3")),
             "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",
             "V\xC4\x9Bra \xC4\x8C"
             "ern\xC3\xA1");
    WriteMp3(env.MusicFile(QStringLiteral("cp1250.mp3")), "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2",
             "Ji\xF8\xED \x8A\x9D"
             "astn\xFD");
    WriteMp3(env.MusicFile(QStringLiteral("ascii.mp3")), "Plain title", "Plain artist");
    ScriptedPlatform platform;
    TForm1 form(platform);
    // Tab 5 must be the search page; the cast fails, and the QVERIFY after it stops the test, if
    // another page sits there.
    QWidget* page = form.PageWidget(5);
    auto* search = qobject_cast<korvan::ui::SearchPage*>(page);
    QVERIFY(search != nullptr);
    Find<QCheckBox>(page, "CheckBox48")->setChecked(false); // bare names

    auto* filter = Find<QCheckBox>(page, "SuspiciousCharsetBox");
    QCOMPARE(filter->text(), QString::fromUtf8("podezřelé kódování"));
    filter->setChecked(true);
    // BitBtn22 starts a search that runs in the background; QTRY_VERIFY keeps waiting until
    // IsSearching() turns false.
    Find<QPushButton>(page, "BitBtn22")->click();
    QTRY_VERIFY(!search->IsSearching());
    // Only the two files named after other code pages are flagged; the Windows-1250 and ASCII
    // files are not.
    QCOMPARE(Listed(page), (QStringList{QStringLiteral("cp852.mp3"), QStringLiteral("utf8.mp3")}));

    filter->setChecked(false);
    // Searching again with the filter off lists all four files, so the filter, and not the search,
    // is what left out the other two.
    Find<QPushButton>(page, "BitBtn22")->click();
    QTRY_VERIFY(!search->IsSearching());
    QCOMPARE(Listed(page).size(), 4);
}

void CharsetWiringTest::pageZeroShowsTheMendedText()
{
    WindowTestEnv env;
    WriteMp3(env.MusicFile(QStringLiteral("a.mp3")),
             "Dvo\xFD\xA0k: Rusalka, M\xD8s\xA1\x9F"
             "ek",
             "Anton\xA1n Dvo\xFD\xA0k");
    ScriptedPlatform platform;
    TForm1 form(platform);
    form.show();
    QWidget* page0 = form.PageWidget(0);
    // Selecting the first file loads its tag into page 0's fields, among them the title in Edit1.
    Find<QListWidget>(page0, "FileListBox1")->setCurrentRow(0);
    auto* title = Find<QLineEdit>(page0, "Edit1");
    // Before mending, the title shown differs from the expected text, so the later equality has to
    // come from the fix.
    QVERIFY(title->text() != QString::fromUtf8("Dvořák: Rusalka, Měsíček"));

    // The dialog opened by the action, Form2, is accepted.
    platform.dialogResults = {QDialog::Accepted};
    // The action belongs to page 1, but its result must show up in page 0's already loaded fields
    // without selecting the file again.
    Find<QAction>(form.PageWidget(1), "FixCharsetAction")->trigger();
    QCOMPARE(platform.dialogsShown, QStringList{QStringLiteral("Form2")});
    QCOMPARE(title->text(), QString::fromUtf8("Dvořák: Rusalka, Měsíček"));
}

QTEST_MAIN(CharsetWiringTest)
#include "CharsetWiringTest.moc"
