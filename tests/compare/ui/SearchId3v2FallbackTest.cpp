// Page 5's search and listing read a file without an ID3v1 tag through its ID3v2 tag only when the
// settings box asks for it.
#include "compare/ui/SearchPage.h"

#include "support/Id3v2Bytes.h"
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace korvan::test;
namespace fs = std::filesystem;

class SearchId3v2FallbackTest : public QObject {
    Q_OBJECT
private slots:
    void searchTakesId3v2WhereAsked();
};

void SearchId3v2FallbackTest::searchTakesId3v2WhereAsked()
{
    TempDir dir;
    // a.mp3: audio frames with an ID3v1 tag record appended after them.
    Bytes tagged = Frames(FrameHeader(1, 9, 0, 0), 417, 3);
    Append(tagged, TagRecord("Title", "Artist", "", "", "", 3, 17));
    WriteBytes(dir / "a.mp3", tagged);
    // b.mp3: an ID3v2.3 tag holding only a TIT2 title in front of the same frames, with no ID3v1
    // record.
    Bytes v2Only = Id3v23Tag({{"TIT2", "Druha"}});
    Append(v2Only, Frames(FrameHeader(1, 9, 0, 0), 417, 3));
    WriteBytes(dir / "b.mp3", v2Only);
    // The page searches the current directory, so the process moves into the temp dir; the block
    // destroys the page before the old directory is restored.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    {
        ScriptedPlatform platform;
        RecordingBusy busy;
        korvan::Settings settings;
        korvan::ui::SearchPage page(platform, busy);
        // The flag is changed on this same settings object before the second search, so the page
        // must read it when searching.
        page.UseSettings(settings);
        const auto search = [&] {
            // Files with a tag, bare names.
            auto* box = page.findChild<QCheckBox*>(QStringLiteral("CheckBox32"));
            // Clicks instead of setChecked so the page's toggle handlers run; each box is flipped
            // only when not already in the wanted state.
            if (!box->isChecked())
                box->click();
            auto* names = page.findChild<QCheckBox*>(QStringLiteral("CheckBox48"));
            if (names->isChecked())
                names->click();
            page.findChild<QPushButton*>(QStringLiteral("BitBtn22"))->click();
            // QTRY_VERIFY keeps the event loop running until the search reports it has finished,
            // failing after its default timeout.
            QTRY_VERIFY(!page.IsSearching());
        };
        const auto listed = [&] {
            QStringList rows;
            auto* list = page.findChild<QTreeWidget*>(QStringLiteral("ListView5"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0);
            return rows;
        };
        search();
        // Without the fallback, only the file with an ID3v1 tag counts as tagged.
        QCOMPARE(listed(), QStringList{QStringLiteral("a.mp3")});
        settings.id3v2Fallback = true;
        search();
        QCOMPARE(listed(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
        QVERIFY(platform.unexpected.isEmpty());
    }
    fs::current_path(previous);
}

QTEST_MAIN(SearchId3v2FallbackTest)
#include "SearchId3v2FallbackTest.moc"
