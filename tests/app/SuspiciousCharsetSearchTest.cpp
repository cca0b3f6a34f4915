// The search page's filter "podezřelé kódování", as the main window wires it to the code-page
// detection: tags written in DOS CP852 or as UTF-8 bytes are listed, Windows-1250 and plain ASCII
// ones are not.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include "app/Unit1.h"
#include "compare/ui/SearchPage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using korvan::test::Bytes;
using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::TForm1;

namespace {

// Builds an MPEG frame sequence with a 128-byte tag record appended at its end, carrying the given
// title and artist bytes unchanged.
void WriteMp3(const QString& path, std::string_view title, std::string_view artist)
{
    using namespace korvan::test;
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 3);
    Append(bytes, TagRecord(title, artist, "", "2001", "", 1, 17));
    WriteBytes(path.toStdString(), bytes);
}

QStringList Listed(QWidget* page)
{
    // Only the name column of the top-level rows is read. Sorting makes the comparison independent
    // of the order in which results arrive.
    auto* list = Find<QTreeWidget>(page, "ListView5");
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    names.sort();
    return names;
}

} // namespace

class SuspiciousCharsetSearchTest : public QObject {
    Q_OBJECT
private slots:
    void filterListsTagsInOtherCodePages();
};

void SuspiciousCharsetSearchTest::filterListsTagsInOtherCodePages()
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
    // Page 5 must be the SearchPage, since the test waits on its searching state below.
    QWidget* page = form.PageWidget(5);
    auto* search = qobject_cast<korvan::ui::SearchPage*>(page);
    QVERIFY(search != nullptr);
    Find<QCheckBox>(page, "CheckBox48")->setChecked(false); // bare names

    auto* filter = Find<QCheckBox>(page, "SuspiciousCharsetBox");
    QCOMPARE(filter->text(), QString::fromUtf8("podezřelé kódování"));
    filter->setChecked(true);
    // The search finishes asynchronously, so QTRY_VERIFY keeps processing events until it stops.
    Find<QPushButton>(page, "BitBtn22")->click();
    QTRY_VERIFY(!search->IsSearching());
    QCOMPARE(Listed(page), (QStringList{QStringLiteral("cp852.mp3"), QStringLiteral("utf8.mp3")}));

    filter->setChecked(false);
    Find<QPushButton>(page, "BitBtn22")->click();
    QTRY_VERIFY(!search->IsSearching());
    // With the filter off, all four files are listed.
    QCOMPARE(Listed(page).size(), 4);
}

QTEST_MAIN(SuspiciousCharsetSearchTest)
#include "SuspiciousCharsetSearchTest.moc"
