/*
 * Qt tests for FileSearchThread. It walks a folder and hands each match to the object's own thread
 * through FileFound, then emits a single Completed whose argument is false when the walk ran to
 * its end and true when it was cut short. Before each test, init builds a fresh tree of 40 files
 * at the top and 40 in "sub", so a full walk yields 80. The tests check these points: the walk
 * waits for each handler before going on; Stop, Fail and StopAndWait end it and are reported by
 * LastEnd; a second Start while running is refused; and destroying the object mid-walk returns
 * without delivering files.
 */
#include "shell/ui/FileSearchThread.h"

#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <filesystem>
#include <memory>

using korvan::FileSearchEnd;
using korvan::FileSearchOptions;
using korvan::FoundFile;
using korvan::test::TempDir;
using korvan::ui::FileSearchThread;
namespace fs = std::filesystem;

class FileSearchThreadTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir_;
    FileSearchOptions options_;

    // Waits for the completion; the test fails if it never comes.
    static void WaitForCompletion(QSignalSpy& spy)
    {
        // Completed may already have been emitted before the wait starts, as after StopAndWait.
        // spy.wait would then see only a later signal and time out, so it waits only while the spy
        // is still empty.
        if (spy.isEmpty())
            QVERIFY(spy.wait(10000));
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(100 + i) + ".mp3";
            korvan::test::WriteText(*dir_ / name, "x");
            fs::create_directories(*dir_ / "sub");
            korvan::test::WriteText(*dir_ / "sub" / name, "x");
        }
        // The options are reset so nothing from an earlier test carries over; only the location
        // and the mask are set.
        options_ = {};
        options_.location = dir_->path().string();
        options_.mask = "*.mp3";
    }

    void DeliversEveryFileInOrderOnTheOwnThread()
    {
        FileSearchThread search;
        QSignalSpy completed(&search, &FileSearchThread::Completed);
        QStringList names;
        bool allOnOwnThread = true;
        connect(&search, &FileSearchThread::FileFound, this, [&](const FoundFile& f) {
            allOnOwnThread = allOnOwnThread && QThread::currentThread() == search.thread();
            // Paths are kept relative to the temporary folder so the expected order can be written
            // as plain names.
            names << QString::fromStdString(fs::path(f.Path()).lexically_relative(dir_->path()).string());
        });
        QVERIFY(search.Start(options_));
        WaitForCompletion(completed);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toBool(), false);
        QCOMPARE(search.LastEnd(), FileSearchEnd::Completed);
        QVERIFY(allOnOwnThread);
        // Top-level files come first, in name order, and then the subfolder's files, so index 40
        // is the first file in "sub".
        QCOMPARE(names.size(), 80);
        QCOMPARE(names.first(), QStringLiteral("f100.mp3"));
        QCOMPARE(names.at(40), QStringLiteral("sub/f100.mp3"));
        QVERIFY(!search.IsRunning());
    }

    // The worker waits while a file is handled: a stop or a failure in the handler ends the walk
    // right after that file, which a walk that ran ahead would not.
    void StopOrFailInTheHandlerEndsTheWalkAfterThatFile_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("stop") << false;
        QTest::newRow("fail") << true;
    }
    void StopOrFailInTheHandlerEndsTheWalkAfterThatFile()
    {
        QFETCH(bool, fail);
        FileSearchThread search;
        QSignalSpy completed(&search, &FileSearchThread::Completed);
        int handled = 0;
        connect(&search, &FileSearchThread::FileFound, this, [&](const FoundFile&) {
            ++handled;
            QCoreApplication::processEvents(); // handlers let the window breathe
            fail ? search.Fail() : search.Stop();
        });
        QVERIFY(search.Start(options_));
        WaitForCompletion(completed);
        // One handled file shows the walk did not hand over later files before the handler's Stop
        // or Fail took effect.
        QCOMPARE(handled, 1);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toBool(), true);
        QCOMPARE(search.LastEnd(), fail ? FileSearchEnd::Failed : FileSearchEnd::Stopped);
    }

    void StartingWhileRunningDoesNothing()
    {
        FileSearchThread search;
        QSignalSpy completed(&search, &FileSearchThread::Completed);
        int handled = 0;
        connect(&search, &FileSearchThread::FileFound, this, [&](const FoundFile&) { ++handled; });
        QVERIFY(search.Start(options_));
        QVERIFY(search.IsRunning());
        // The second Start returns false and leaves the running walk alone, so one Completed
        // arrives and 80 files are handled, not 160.
        QVERIFY(!search.Start(options_));
        WaitForCompletion(completed);
        // Pending events run first so that a second Completed, if one had been queued, would be
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(handled, 80);
    }

    // Closing a window mid-walk: nothing more is handed over, the completion comes before the call
    // returns, a late completion of that walk never reaches the next one, and the object can go.
    void StopAndWaitDropsPendingFilesAndCompletesAtOnce()
    {
        FileSearchThread search;
        QSignalSpy completed(&search, &FileSearchThread::Completed);
        int handled = 0;
        connect(&search, &FileSearchThread::FileFound, this, [&](const FoundFile&) { ++handled; });
        QVERIFY(search.Start(options_));
        // StopAndWait returns only after Completed has been emitted, so the spy already holds it
        // without waiting.
        search.StopAndWait();
        QVERIFY(!search.IsRunning());
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toBool(), true);
        QCOMPARE(search.LastEnd(), FileSearchEnd::Stopped);
        QCoreApplication::processEvents();
        // Running events after the stop delivers no file, so hand-overs still pending at the stop
        // are dropped.
        QCOMPARE(handled, 0);

        QVERIFY(search.Start(options_));
        // The spy is emptied after the restart so only the new walk counts. A count of 1
        // afterwards shows that no late completion of the stopped walk arrived during it.
        completed.clear();
        WaitForCompletion(completed);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toBool(), false);
        QCOMPARE(handled, 80);
    }

    void DestroyingTheObjectMidWalkDoesNotHang()
    {
        int handled = 0;
        {
            FileSearchThread search;
            connect(&search, &FileSearchThread::FileFound, this, [&](const FoundFile&) { ++handled; });
            QVERIFY(search.Start(options_));
            QThread::msleep(20); // the worker is now waiting for its first hand-over
        }
        // Nothing the walk queued may reach the handler after the object is gone, so handled stays
        // 0.
        QCoreApplication::processEvents();
        QCOMPARE(handled, 0);
    }
};

QTEST_MAIN(FileSearchThreadTest)
#include "FileSearchThreadTest.moc"
