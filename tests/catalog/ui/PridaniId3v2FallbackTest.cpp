// The add window records a file without an ID3v1 tag with its ID3v2 values only when the settings
// box asks for it.
#include "catalog/ui/pridani.h"

#include "catalog/CatalogLoader.h"
#include "shell/ui/FileSearchThread.h"
#include "support/Id3v2Bytes.h"
#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/WindowTestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

class PridaniId3v2FallbackTest : public QObject {
    Q_OBJECT
private slots:
    void recordsId3v2ValuesWhereAsked();
};

void PridaniId3v2FallbackTest::recordsId3v2ValuesWhereAsked()
{
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music);
    // The file holds an ID3v2.3 tag with a title and an artist, followed by audio frames built
    // from a frame header. Nothing else is appended, so the only tag values the add window can
    // find are the ID3v2 ones.
    Bytes bytes = Id3v23Tag({{"TIT2", "Druha"}, {"TPE1", "Kapela"}});
    Append(bytes, Frames(FrameHeader(1, 9, 0, 0), 417, 3));
    WriteBytes(music / "b.mp3", bytes);

    // The same file is added twice, first with the fallback off and then on. Each pass writes a
    // catalog of its own, so the second pass never sees the first pass's record as already
    // present.
    for (const bool fallback : {false, true}) {
        const fs::path catalog = dir / (fallback ? "s.kvk" : "bez.kvk");
        ScriptedPlatform platform;
        CatalogTable table;
        table.CatalogPath = catalog;
        Settings settings;
        settings.id3v2Fallback = fallback;
        ui::TForm6 form(platform, table);
        // The settings are applied before the window is shown and the run started, so the run
        // reads this pass's fallback value.
        form.UseSettings(settings);
        form.show();
        platform.directories.push_back(QString::fromStdString(music.string()));
        Find<QToolButton>(&form, "SpeedButton5")->click();
        Find<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("CD"));
        // The spy is attached before Start is clicked so that FindFile2's Completed signal cannot
        // arrive unobserved. The file is only catalogued once that walk ends.
        QSignalSpy done(Find<ui::FileSearchThread>(&form, "FindFile2"), &ui::FileSearchThread::Completed);
        Find<QPushButton>(&form, "BitBtn1")->click();
        QVERIFY(done.wait(10000));

        CatalogTable written;
        QCOMPARE(LoadCatalog(catalog, written).status, CatalogLoadStatus::Loaded);
        QCOMPARE(written.Count(), std::size_t{1});
        // Records are numbered from 1, so Record(1) is the only record. Without the fallback its
        // title and artist are empty rather than the ID3v2 values.
        QCOMPARE(std::string(written.Record(1).Title()), std::string(fallback ? "Druha" : ""));
        QCOMPARE(std::string(written.Record(1).Artist()), std::string(fallback ? "Kapela" : ""));
        // Every dialog the run opened must have had a scripted answer.
        QVERIFY(platform.unexpected.isEmpty());
    }
}

QTEST_MAIN(PridaniId3v2FallbackTest)
#include "PridaniId3v2FallbackTest.moc"
