/*
 * Exercises the search page's filter controls, its tag search, its folder listing and every way
 * each walk can end. init fills a temp dir with a tagged a.mp3, an untagged b.mp3, an x.mp3
 * holding plain text and a tagged sub/c.mp3. It makes that dir the current directory before the
 * page is built, because both walks start from there. A Start click returns while the walk runs
 * on, so tests poll IsSearching and IsListing with QTRY_VERIFY and then read column 0 of
 * ListView5. Stops are queued from rowsInserted, so they are handled between two files as a real
 * click would be.
 */
#include "compare/ui/SearchPage.h"

#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

using korvan::test::Append;
using korvan::test::Bytes;
using korvan::test::FrameHeader;
using korvan::test::Frames;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TagRecord;
using korvan::test::TempDir;
using korvan::test::WriteBytes;
using korvan::test::WriteText;
using korvan::ui::SearchPage;
namespace fs = std::filesystem;

namespace {

// Builds an audio file from the same frames each time, with the given tag bytes appended; an empty
// tag gives a file with no tag.
Bytes Audio(const Bytes& tag = {})
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0, 0), 417, 3);
    Append(bytes, tag);
    return bytes;
}

} // namespace

class SearchPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir_;
    fs::path previousDir_;
    std::unique_ptr<ScriptedPlatform> platform_;
    std::unique_ptr<RecordingBusy> busy_;
    std::unique_ptr<SearchPage> page_;

    template <typename T> T* Find(const char* name) const
    {
        T* widget = page_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("control %s missing", name);
        return widget;
    }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
    bool Enabled(const char* name) const { return Find<QWidget>(name)->isEnabled(); }
    QTreeWidget* List() const { return Find<QTreeWidget>("ListView5"); }
    // Column 0 of every top-level row, in list order; it holds full paths or bare names depending
    // on CheckBox48.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(0);
        return names;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        WriteBytes(*dir_ / "a.mp3", Audio(TagRecord("Title", "Artist", "", "", "", 3, 17)));
        WriteBytes(*dir_ / "b.mp3", Audio());
        WriteText(*dir_ / "x.mp3", "no audio");
        fs::create_directories(*dir_ / "sub");
        WriteBytes(*dir_ / "sub" / "c.mp3", Audio(TagRecord("Deep", "", "", "", "", 0, 0)));
        previousDir_ = fs::current_path();
        fs::current_path(dir_->path());
        platform_ = std::make_unique<ScriptedPlatform>();
        busy_ = std::make_unique<RecordingBusy>();
        page_ = std::make_unique<SearchPage>(*platform_, *busy_);
    }

    void cleanup()
    {
        // The page goes first, and the working directory is restored next, so the process no
        // longer sits inside the temp dir when it is deleted.
        page_.reset();
        fs::current_path(previousDir_);
        dir_.reset();
    }

    void startState()
    {
        QCOMPARE(Find<QLineEdit>("Edit18")->text(), QStringLiteral("*.mp3"));
        QVERIFY(Box("CheckBox48")->isChecked());
        QVERIFY(!Box("CheckBox28")->isChecked());
        // Every date, age, size, tag-group, stop and listing control starts disabled; only the
        // search Start is available.
        for (const char* name : {"DateTimePicker1", "DateTimePicker2", "SpinEdit1", "ComboBox5", "ComboBox6",
                                 "SpinEdit2", "ComboBox7", "CheckBox34", "CheckBox40", "CheckBox41",
                                 "CheckBox47", "BitBtn23", "BitBtn21", "BitBtn20"})
            QVERIFY2(!Enabled(name), name);
        QVERIFY(Enabled("BitBtn22"));
        QCOMPARE(Find<QComboBox>("ComboBox5")->currentText(), QStringLiteral("hodina(y)"));
        QCOMPARE(Find<QComboBox>("ComboBox7")->currentText(), QStringLiteral("kB"));
        QCOMPARE(Find<QDateEdit>("DateTimePicker1")->date(), QDate::currentDate());
        QCOMPARE(List()->columnCount(), 10);
        QCOMPARE(List()->headerItem()->text(9), QStringLiteral("Kvalita"));
        QCOMPARE(List()->columnWidth(0), 205);
        QCOMPARE(List()->columnWidth(9), 180);
    }

    void dateAndSizeRules()
    {
        Box("CheckBox29")->click();
        QVERIFY(Enabled("DateTimePicker1") && Enabled("DateTimePicker2"));
        // The date range (CheckBox29) and the age (CheckBox30) exclude each other: ticking one
        // unticks the other and disables its fields.
        Box("CheckBox30")->click(); // the age excludes the dates
        QVERIFY(!Box("CheckBox29")->isChecked());
        QVERIFY(!Enabled("DateTimePicker1") && !Enabled("DateTimePicker2"));
        QVERIFY(Enabled("SpinEdit1") && Enabled("ComboBox5"));
        Box("CheckBox29")->click(); // and the dates the age
        QVERIFY(!Box("CheckBox30")->isChecked());
        QVERIFY(!Enabled("SpinEdit1") && !Enabled("ComboBox5"));
        Box("CheckBox29")->click();
        QVERIFY(!Enabled("DateTimePicker1"));

        // The size box enables and disables its comparison, value and unit fields together.
        Box("CheckBox31")->click();
        QVERIFY(Enabled("ComboBox6") && Enabled("SpinEdit2") && Enabled("ComboBox7"));
        Box("CheckBox31")->click();
        QVERIFY(!Enabled("ComboBox6") && !Enabled("SpinEdit2") && !Enabled("ComboBox7"));

        auto* first = Find<QDateEdit>("DateTimePicker1");
        auto* last = Find<QDateEdit>("DateTimePicker2");
        const QDate today = QDate::currentDate();
        // Worked example: with the range today-5 to today-2, each picker bounds the other, so the
        // first cannot pass today-2 and setting it to today clamps it there.
        first->setDate(today.addDays(-5));
        last->setDate(today.addDays(-2));
        QCOMPARE(first->maximumDate(), today.addDays(-2));
        QCOMPARE(last->minimumDate(), today.addDays(-5));
        first->setDate(today); // cannot pass the last day
        QCOMPARE(first->date(), today.addDays(-2));
    }

    // No field is ever asked for filled and empty at once while both groups are on.
    void fieldCounterparts()
    {
        // CheckBox32 and CheckBox33 each switch on one group of field boxes; CheckBox36 and
        // CheckBox41 are the Title pair across the groups, and CheckBox45 sits in the second
        // group.
        Box("CheckBox32")->click();
        QVERIFY(Enabled("CheckBox36") && !Enabled("CheckBox41"));
        Box("CheckBox36")->click(); // Title filled
        Box("CheckBox33")->click();
        QVERIFY(Enabled("CheckBox41"));
        Box("CheckBox41")->click(); // Title empty: refused, its counterpart is on
        QVERIFY(!Box("CheckBox41")->isChecked());
        Box("CheckBox45")->click(); // Artist empty: fine
        QVERIFY(Box("CheckBox45")->isChecked());

        Box("CheckBox32")->click(); // off: boxes disabled, ticks kept
        QVERIFY(!Enabled("CheckBox36") && Box("CheckBox36")->isChecked());
        Box("CheckBox41")->click(); // its counterpart is disabled now
        QVERIFY(Box("CheckBox41")->isChecked());
        // Switching the first group back on removes ticks only from its own boxes whose
        // counterparts are ticked; the second group keeps its ticks.
        Box("CheckBox32")->click(); // on again: its boxes whose counterparts are ticked lose their ticks
        QVERIFY(!Box("CheckBox36")->isChecked());
        QVERIFY(Box("CheckBox41")->isChecked() && Box("CheckBox45")->isChecked());
    }

    void informaceFollowsTheDirectoryAndItsBox()
    {
        // BitBtn20 follows whether the directory has MP3 files, and CheckBox28 enables it even
        // when there are none.
        page_->SetDirectoryHasMp3(true);
        QVERIFY(Enabled("BitBtn20"));
        page_->SetDirectoryHasMp3(false);
        QVERIFY(!Enabled("BitBtn20"));
        Box("CheckBox28")->click();
        QVERIFY(Enabled("BitBtn20"));
    }

    void searchListsMatchingMp3Files()
    {
        Box("CheckBox32")->click();
        Find<QPushButton>("BitBtn22")->click();
        // Checked straight after the click: the walk is still running, Start is off and Stop on,
        // and the busy display already shows its activity.
        QVERIFY(!Enabled("BitBtn22") && Enabled("BitBtn23"));
        QCOMPARE(busy_->activities.value(0), QString::fromUtf8("Hledám..."));
        QTRY_VERIFY(!page_->IsSearching());
        const QString root = QString::fromStdString(fs::current_path().string());
        // With CheckBox48 ticked the names are full paths and the subfolder is searched; the tag
        // filter drops the untagged b.mp3 and the text file x.mp3.
        QCOMPARE(Names(),
                 (QStringList{root + QStringLiteral("/a.mp3"), root + QStringLiteral("/sub/c.mp3")}));
        // Columns 5 and 7 of the a.mp3 row show values taken from its tag record.
        QCOMPARE(List()->topLevelItem(0)->text(5), QStringLiteral("Rock"));
        QCOMPARE(List()->topLevelItem(0)->text(7), QStringLiteral("3"));
        QVERIFY(Enabled("BitBtn22") && !Enabled("BitBtn23"));
        QCOMPARE(busy_->endCount, 1);
        QVERIFY(!busy_->busy);

        // Unticking CheckBox48 gives bare names from the current folder only, and unticking
        // CheckBox32 drops the tag filter; x.mp3 still stays out.
        Box("CheckBox48")->click(); // bare names without subfolders
        Box("CheckBox32")->click();
        Find<QPushButton>("BitBtn22")->click();
        QTRY_VERIFY(!page_->IsSearching());
        QCOMPARE(Names(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    }

    void maskWithFolderIsRefusedBeforeAnythingChanges()
    {
        Find<QPushButton>("BitBtn22")->click();
        QTRY_VERIFY(!page_->IsSearching());
        // A first search fills the list, so the refusal below can be seen to leave it untouched.
        const int rows = List()->topLevelItemCount();
        Find<QLineEdit>("Edit18")->setText(QStringLiteral("sub/*.mp3"));
        Find<QPushButton>("BitBtn22")->click();
        // A mask with a folder part is refused with a message before any walk starts: no busy
        // phase begins, the rows stay and Start stays enabled.
        QCOMPARE(platform_->messages, QStringList{QStringLiteral("sub/*.mp3\n\rInvalid filename specified")});
        QCOMPARE(List()->topLevelItemCount(), rows);
        QCOMPARE(busy_->beginCount, 1);
        QVERIFY(Enabled("BitBtn22"));
    }

    void listingShowsEveryMp3AndBlocksTheSearch()
    {
        page_->SetDirectoryHasMp3(true);
        // The listing takes bare names from the current folder only and includes the text file
        // x.mp3, marked with its own texts in columns 1 and 9.
        Find<QPushButton>("BitBtn20")->click();
        QVERIFY(!Enabled("BitBtn20") && !Enabled("BitBtn22") && Enabled("BitBtn21"));
        QTRY_VERIFY(!page_->IsListing());
        QCOMPARE(Names(),
                 (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("x.mp3")}));
        QCOMPARE(List()->topLevelItem(2)->text(9), QString::fromUtf8("neznámá"));
        QCOMPARE(List()->topLevelItem(2)->text(1), QStringLiteral("Ne"));
        QVERIFY(Enabled("BitBtn20") && Enabled("BitBtn22") && !Enabled("BitBtn21"));
    }

    // A click handled between two files stops the walk: the rows so far stay, none comes after, and
    // both Start buttons are available at once.
    void stopKeepsTheRowsSoFar()
    {
        // Forty extra files keep the walk going well past the third row, so the stop lands
        // mid-walk.
        for (int i = 0; i < 40; ++i)
            WriteBytes(*dir_ / ("n" + std::to_string(100 + i) + ".mp3"), Audio());
        for (const bool listing : {false, true}) {
            page_->SetDirectoryHasMp3(true);
            const char* stop = listing ? "BitBtn21" : "BitBtn23";
            // When the third row arrives the Stop click is queued rather than made, so it runs
            // from the event loop between two files.
            auto connection = connect(List()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
                if (List()->topLevelItemCount() == 3)
                    QMetaObject::invokeMethod(
                        this, [&] { Find<QPushButton>(stop)->click(); }, Qt::QueuedConnection);
            });
            Find<QPushButton>(listing ? "BitBtn20" : "BitBtn22")->click();
            QTRY_VERIFY(!page_->IsSearching() && !page_->IsListing());
            disconnect(connection);
            QCOMPARE(List()->topLevelItemCount(), 3);
            QVERIFY(Enabled("BitBtn20") && Enabled("BitBtn22") && !Enabled("BitBtn21") &&
                    !Enabled("BitBtn23"));
            // After a further wait the count is unchanged: no row arrives once the walk has ended.
            QTest::qWait(50);
            QCOMPARE(List()->topLevelItemCount(), 3);
            QVERIFY(!busy_->busy);
        }
    }

    // The list is repainted on a beat while a walk runs, and past the first hundred rows the rows go
    // in together on that beat: every way out of a walk puts every row found in the list, once,
    // gives the list back its own repainting, and none comes later.
    void everyRowArrivesWhateverTheEnd()
    {
        // 150 extra files take both walks past the first hundred rows, into the part where rows go
        // in together.
        for (int i = 0; i < 150; ++i)
            WriteBytes(*dir_ / ("n" + std::to_string(100 + i) + ".mp3"), Audio());
        // The page is shown, so the list is painted while the walks run.
        page_->resize(800, 600);
        page_->show();
        page_->SetDirectoryHasMp3(true);
        Box("CheckBox48")->setChecked(false);
        struct Case {
            const char* start;
            const char* stop; // nullptr: the walk runs to its end
            int rows;         // at the end; with a stop, at least this many
        };
        // Expected totals: the search finds a, b and the 150 extra files, 152, and the listing
        // adds x.mp3, 153. A stop is queued at 100, the last count reached one row at a time, so
        // the list surely passes through it.
        for (const Case& c : {Case{"BitBtn22", nullptr, 152}, Case{"BitBtn20", nullptr, 153},
                              Case{"BitBtn22", "BitBtn23", 100}, Case{"BitBtn20", "BitBtn21", 100}}) {
            QMetaObject::Connection connection;
            if (c.stop)
                connection = connect(List()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
                    if (List()->topLevelItemCount() == c.rows)
                        QMetaObject::invokeMethod(
                            this, [&] { Find<QPushButton>(c.stop)->click(); }, Qt::QueuedConnection);
                });
            Find<QPushButton>(c.start)->click();
            QTRY_VERIFY(!page_->IsSearching() && !page_->IsListing());
            disconnect(connection);
            // Every way out must hand repainting back to the list.
            QVERIFY2(List()->updatesEnabled(), c.start);
            const QStringList names = Names();
            if (c.stop)
                QVERIFY(names.size() >= c.rows && names.size() < 153);
            else
                QCOMPARE(names.size(), c.rows);
            // Each name appears once.
            QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
            // After waiting, the list must be unchanged: no batch is added late.
            QTest::qWait(150);
            QCOMPARE(Names(), names);
        }
    }
};

QTEST_MAIN(SearchPageTest)
#include "SearchPageTest.moc"
