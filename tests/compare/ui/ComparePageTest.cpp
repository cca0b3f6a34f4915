/*
 * Drives the two-file comparison page through its controls with a scripted platform and a
 * recording busy display. It checks the defaults, the enabling rules, the message for each outcome
 * and the progress positions. Each test gets a fresh temp dir, platform, busy recorder and page
 * from init. The page reaches the platform through MessageWatch and the busy display through
 * ButtonWatch. So every message notes whether the busy display was still on, and every
 * ProcessMessages call during a run inspects the buttons and fires a nested Start click.
 */
#include "compare/ui/ComparePage.h"

#include "support/TestSupport.h"
#include "support/ui/ScriptedPlatform.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <memory>

using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::TempDir;
using korvan::ui::ComparePage;

namespace {

// Converts a filesystem path to the QString form the edits and the scripted dialogs use, through
// its narrow string.
QString Path(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// Forwards to the scripted platform and notes whether the busy display was still on when the
// message came.
class MessageWatch final : public korvan::ui::IPlatform {
public:
    MessageWatch(ScriptedPlatform& inner, RecordingBusy& busy) : inner_(inner), busy_(busy) {}
    // One entry per ShowMessage call, in order, holding the busy flag at that moment;
    // StartShowsTheOutcome expects exactly {false}.
    QList<bool> busyAtMessage;

    void ShowMessage(QWidget* parent, const QString& text) override
    {
        busyAtMessage << busy_.busy;
        inner_.ShowMessage(parent, text);
    }
    bool Potvrzeni(QWidget* parent, const QString& q) override { return inner_.Potvrzeni(parent, q); }
    QString ChooseDirectory(QWidget* parent, const QString& title, const QString& dir) override
    {
        return inner_.ChooseDirectory(parent, title, dir);
    }
    QString OpenFileName(QWidget* parent, const QString& title, const QString& dir,
                         const QString& filter) override
    {
        return inner_.OpenFileName(parent, title, dir, filter);
    }
    QString SaveFileName(QWidget* parent, const QString& title, const QString& dir,
                         const QString& filter) override
    {
        return inner_.SaveFileName(parent, title, dir, filter);
    }
    void OpenWithAssociatedApp(const QString& path) override { inner_.OpenWithAssociatedApp(path); }

private:
    ScriptedPlatform& inner_;
    RecordingBusy& busy_;
};

// Forwards to the recording busy display and, while the work runs, looks at the buttons the user
// could press and tries to start a second comparison the way a click handled in between would.
class ButtonWatch final : public korvan::ui::IBusyIndicator {
public:
    explicit ButtonWatch(RecordingBusy& inner) : inner_(inner) {}
    // Set by init only after the page exists, because the page is built with this object; until
    // then ProcessMessages does nothing.
    ComparePage* page = nullptr;
    // Sticky: once any watched button is seen enabled during a busy phase, it stays true for the
    // rest of the test.
    bool anyEnabledWhileBusy = false;

    void BeginBusy(const QString& activity) override { inner_.BeginBusy(activity); }
    void SetProgress(int position) override { inner_.SetProgress(position); }
    void SetActivity(const QString& activity) override { inner_.SetActivity(activity); }
    void EndBusy() override { inner_.EndBusy(); }
    void ProcessMessages() override
    {
        // Acts only while the inner recorder reports busy, so calls outside a run change nothing.
        if (!page || !inner_.busy)
            return;
        // The Start button and the two file choosers; the findChild result is dereferenced
        // directly, so each name must exist on the page.
        for (const char* name : {"BitBtn17", "SpeedButton5", "SpeedButton6"})
            anyEnabledWhileBusy =
                anyEnabledWhileBusy || page->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled();
        // With the default connection on the page's own thread, the slot runs at once, nested
        // inside the running comparison; the beginCount of 1 checked later shows the page ignored
        // it.
        QMetaObject::invokeMethod(page, "BitBtn17Click");
    }

private:
    RecordingBusy& inner_;
};

} // namespace

class ComparePageTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so page_ goes before the watchers and platform it
    // was built with.
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<ScriptedPlatform> platform_;
    std::unique_ptr<RecordingBusy> busy_;
    std::unique_ptr<MessageWatch> messages_;
    std::unique_ptr<ButtonWatch> buttons_;
    std::unique_ptr<ComparePage> page_;

    // Looks a control up by object name among the page's descendants; qFatal stops the whole run
    // rather than letting a missing name become a null dereference further down.
    template <typename T> T* Find(const char* name) const
    {
        T* widget = page_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("control %s missing", name);
        return widget;
    }

    // Queues the answer the next open-file dialog gives, then clicks the chooser that asks for it;
    // an empty path acts as a cancelled dialog.
    void Choose(const char* button, const QString& path)
    {
        platform_->openFiles.push_back(path);
        Find<QToolButton>(button)->click();
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        platform_ = std::make_unique<ScriptedPlatform>();
        busy_ = std::make_unique<RecordingBusy>();
        // MessageWatch wraps the scripted platform and reads busy_, and ButtonWatch wraps busy_;
        // the page sees only the two wrappers.
        messages_ = std::make_unique<MessageWatch>(*platform_, *busy_);
        buttons_ = std::make_unique<ButtonWatch>(*busy_);
        page_ = std::make_unique<ComparePage>(*messages_, *buttons_);
        buttons_->page = page_.get();
    }

    void cleanup()
    {
        // Fails the test if the scripted platform collected any unexpected entries, listing them
        // comma-separated, then destroys the page before the next init replaces the fixtures.
        QVERIFY2(platform_->unexpected.isEmpty(), qPrintable(platform_->unexpected.join(u',')));
        page_.reset();
    }

    void StartsWithCrcAndNothingChosen()
    {
        QCOMPARE(Find<QGroupBox>("GroupBox14")->title(), QString::fromUtf8("Porovnání souborů"));
        QVERIFY(Find<QLineEdit>("Edit15")->isReadOnly());
        QVERIFY(Find<QLineEdit>("Edit16")->isReadOnly());
        QCOMPARE(Find<QRadioButton>("RadioButton3")->text(), QString::fromUtf8("Porovnání kontrolou CRC"));
        // Defaults: CRC comparison chosen, the tag option disabled and unticked, and Start
        // disabled until both files are chosen.
        QVERIFY(Find<QRadioButton>("RadioButton3")->isChecked());
        QCOMPARE(Find<QRadioButton>("RadioButton4")->text(), QString::fromUtf8("Porovnání podle obsahu"));
        QCOMPARE(Find<QCheckBox>("CheckBox26")->text(), QString::fromUtf8("Přeskočit ID3 tag"));
        QVERIFY(!Find<QCheckBox>("CheckBox26")->isEnabled());
        QVERIFY(!Find<QCheckBox>("CheckBox26")->isChecked());
        QCOMPARE(Find<QPushButton>("BitBtn17")->text(), QStringLiteral("&Start"));
        QVERIFY(!Find<QPushButton>("BitBtn17")->isEnabled());
    }

    void ChoosingBothFilesEnablesStartAndCancelEmptiesTheEdit()
    {
        auto* start = Find<QPushButton>("BitBtn17");
        Choose("SpeedButton5", QStringLiteral("/music/a.mp3"));
        QCOMPARE(Find<QLineEdit>("Edit15")->text(), QStringLiteral("/music/a.mp3"));
        // One file is not enough: Start stays off until the second edit is filled too.
        QVERIFY(!start->isEnabled());
        Choose("SpeedButton6", QStringLiteral("/music/b.mp3"));
        QCOMPARE(Find<QLineEdit>("Edit16")->text(), QStringLiteral("/music/b.mp3"));
        QVERIFY(start->isEnabled());
        // Each chooser passes its own title in order; the filter is checked on the first dialog,
        // in description|pattern form.
        QCOMPARE(platform_->dialogTitles, QStringList({QString::fromUtf8("Výběr prvního souboru..."),
                                                       QString::fromUtf8("Výběr druhého souboru...")}));
        QCOMPARE(platform_->dialogFilters.first(), QStringLiteral("MP3 files|*.mp3"));

        // Cancelling empties the first edit instead of keeping the old path, which turns Start
        // back off.
        Choose("SpeedButton5", QString()); // cancelled
        QVERIFY(Find<QLineEdit>("Edit15")->text().isEmpty());
        QVERIFY(!start->isEnabled());
    }

    void MethodSwitchesTheTagOptionAndItsTickSurvives()
    {
        auto* option = Find<QCheckBox>("CheckBox26");
        // The tag option is enabled only under the content method; switching back to CRC disables
        // it but keeps the tick, and it returns enabled and ticked.
        Find<QRadioButton>("RadioButton4")->click();
        QVERIFY(option->isEnabled());
        option->setChecked(true);
        Find<QRadioButton>("RadioButton3")->click();
        QVERIFY(!option->isEnabled());
        QVERIFY(option->isChecked());
        Find<QRadioButton>("RadioButton4")->click();
        QVERIFY(option->isEnabled() && option->isChecked());
    }

    void StartShowsTheOutcome_data()
    {
        QTest::addColumn<QString>("file1");
        QTest::addColumn<QString>("file2");
        QTest::addColumn<bool>("byContent");
        QTest::addColumn<bool>("skipTag");
        QTest::addColumn<QString>("message");
        // a and copy are expected to match under both methods, other differs from a, and gone is
        // never written, so its path points at nothing when Start runs.
        const QString a = QStringLiteral("tag-v11-id3tool.mp3");
        const QString copy = QStringLiteral("tag-v11-id3tool-copy.mp3");
        const QString other = QStringLiteral("tag-genre147-id3v2.mp3");
        const QString gone = QStringLiteral("deleted.mp3");
        QTest::newRow("crc equal") << a << copy << false << false
                                   << QString::fromUtf8("Soubory mají SHODNÁ CRC...");
        QTest::newRow("crc different")
            << a << other << false << false << QString::fromUtf8("Soubory mají ROZDÍLNÁ CRC...");
        // The tick is ignored while the CRC method is chosen.
        QTest::newRow("crc ignores the tag option")
            << a << other << false << true << QString::fromUtf8("Soubory mají ROZDÍLNÁ CRC...");
        // Under CRC a missing file is reported with the CRC error message, not as a read error.
        QTest::newRow("crc failed") << a << gone << false << false
                                    << QString::fromUtf8("CHYBA !!!  U jednoho ze souborů nesouhlasí CRC, je "
                                                         "pravděpodobně poškozen...");
        QTest::newRow("identical") << a << copy << true << false
                                   << QString::fromUtf8("Soubory jsou IDENTICKÉ...");
        QTest::newRow("different") << a << other << true << false
                                   << QString::fromUtf8("Soubory jsou RŮZNÉ...");
        // Only the tag separates other from a: with the tag skipped, the content method finds them
        // identical.
        QTest::newRow("identical without tags")
            << a << other << true << true << QString::fromUtf8("Soubory jsou IDENTICKÉ...");
        // The content method reports a missing first file as a read error.
        QTest::newRow("read error") << gone << a << true << false
                                    << QString::fromUtf8("Chyba při čtení souborů ...");
    }

    void StartShowsTheOutcome()
    {
        QFETCH(QString, file1);
        QFETCH(QString, file2);
        QFETCH(bool, byContent);
        QFETCH(bool, skipTag);
        QFETCH(QString, message);
        // Maps a fixture name to a path in the temp dir: deleted.mp3 stays a bare path that is
        // never created, and every other name goes through CopyFixture.
        const auto chosen = [this](const QString& name) {
            const std::string n = name.toStdString();
            if (n == "deleted.mp3")
                return Path(*dir_ / n); // chosen, then deleted before Start
            return Path(korvan::test::CopyFixture(n, dir_->path()));
        };
        Choose("SpeedButton5", chosen(file1));
        Choose("SpeedButton6", chosen(file2));
        // Clicking the radio button, rather than setting it, runs the page's own handlers.
        Find<QRadioButton>(byContent ? "RadioButton4" : "RadioButton3")->click();
        // The tag option can only be ticked under the content method, so it is ticked there and
        // the intended method is restored; for CRC rows this leaves a ticked but disabled option
        // that must have no effect.
        if (skipTag) {
            Find<QRadioButton>("RadioButton4")->click();
            Find<QCheckBox>("CheckBox26")->setChecked(true);
            Find<QRadioButton>(byContent ? "RadioButton4" : "RadioButton3")->click();
        }

        // The click returns only after the whole comparison, so the checks below see the finished
        // state; ButtonWatch fires its nested Start during the run.
        Find<QPushButton>("BitBtn17")->click();

        QCOMPARE(platform_->messages, QStringList{message});
        QCOMPARE(messages_->busyAtMessage, QList<bool>{false}); // the busy display went off first
        QCOMPARE(busy_->beginCount, 1);                         // no second comparison inside
        QCOMPARE(busy_->endCount, 1);
        QCOMPARE(busy_->activities.first(), QString::fromUtf8("Porovnávám..."));
        // No Start or chooser button was enabled at any ProcessMessages call during the run, and
        // all are back on afterwards.
        QVERIFY(!buttons_->anyEnabledWhileBusy);
        QVERIFY(Find<QPushButton>("BitBtn17")->isEnabled());
        QVERIFY(Find<QToolButton>("SpeedButton5")->isEnabled());
        QVERIFY(Find<QToolButton>("SpeedButton6")->isEnabled());
    }

    void CrcRunsOverBothHalvesOfTheBar()
    {
        // Fixtures of different sizes, one per half, so each half of the bar is driven by its own
        // file.
        Choose("SpeedButton5", Path(korvan::test::CopyFixture("tag-v11-id3tool.mp3", dir_->path())));
        Choose("SpeedButton6", Path(korvan::test::CopyFixture("cbr-info-mpeg1-44k-128k.mp3", dir_->path())));
        Find<QPushButton>("BitBtn17")->click();
        // 4308 bytes: one step to 50; 33017 bytes: one step from 50 to 100.
        QCOMPARE(busy_->positions, (QList<int>{0, 0, 50, 50, 100}));
    }
};

QTEST_MAIN(ComparePageTest)
#include "ComparePageTest.moc"
