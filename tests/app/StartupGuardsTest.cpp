// A second copy of the program is refused and brings the first to the front; the catalog named by
// the first argument replaces the stored one and shows the "Katalog" tab once it is open.
#include "support/ui/WindowTestEnv.h"
#include "support/ui/ScriptedPlatform.h"

#include "shell/ui/QtPlatform.h"
#include "shell/ui/Settings.h"
#include "app/SingleInstance.h"
#include "shell/ui/TOKBottomDlg.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

using korvan::test::Find;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;
using korvan::ui::SingleInstanceGuard;

class StartupGuardsTest : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceIsRefused();
    void firstArgumentOpensTheCatalogTab_data();
    void firstArgumentOpensTheCatalogTab();
    void confirmationAnswers();
    void dialogFiltersBecomeQtFilters();
    void saveChooserAcceptsAnExistingFileWithoutAsking();
    void qtDialogsSpeakCzech();
};

void StartupGuardsTest::secondInstanceIsRefused()
{
    const QString key = QUuid::createUuid().toString();
    ScriptedPlatform platform;
    auto first = std::make_unique<SingleInstanceGuard>(key);
    QVERIFY(first->Claim(platform));
    QSignalSpy activation(first.get(), &SingleInstanceGuard::ActivationRequested);

    SingleInstanceGuard second(key);
    QVERIFY(!second.Claim(platform));
    QCOMPARE(platform.warnings, QStringList{QString::fromUtf8("Aplikace už běží...")});
    QVERIFY(platform.messages.isEmpty());
    QVERIFY(activation.wait(5000));

    first.reset(); // the first copy ended: the next one runs
    SingleInstanceGuard third(key);
    QVERIFY(third.Claim(platform));
    QCOMPARE(platform.warnings.size(), 1);
}

void StartupGuardsTest::firstArgumentOpensTheCatalogTab_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("tab");
    QTest::newRow("argument, opened")
        << QStringLiteral("/cds/new.kvk") << true << QStringLiteral("/cds/new.kvk") << 6;
    QTest::newRow("argument, failed")
        << QStringLiteral("/cds/new.kvk") << false << QStringLiteral("/cds/new.kvk") << 0;
    QTest::newRow("stored only") << QStringLiteral("") << true << QStringLiteral("/cds/stored.kvk") << 0;
}

void StartupGuardsTest::firstArgumentOpensTheCatalogTab()
{
    QFETCH(QString, argument);
    QFETCH(bool, opens);
    QFETCH(QString, loaded);
    QFETCH(int, tab);
    WindowTestEnv env;
    korvan::ui::WriteSettings(env.Music(), QStringLiteral("10110"), QStringLiteral("/cds/stored.kvk"));
    ScriptedPlatform platform;
    korvan::ui::TForm1 form(platform);
    QStringList calls;
    form.SetCatalogLoader([&](const QString& path) {
        calls << path;
        return opens;
    });
    form.SetFirstArgument(argument);
    form.show();
    QCOMPARE(calls, QStringList{loaded});
    QCOMPARE(Find<QTabWidget>(&form, "TabbedNotebook1")->currentIndex(), tab);
    QCOMPARE(form.HelpContext(), 4 + tab);
    form.close();
    QCOMPARE(korvan::ui::ReadStoredSettings().katalog, loaded);
}

void StartupGuardsTest::confirmationAnswers()
{
    korvan::ui::TOKBottomDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Potvrzení..."));
    struct Case {
        const char* how;
        bool answer;
    };
    for (const Case& c : {Case{"BitBtn1", true}, Case{"BitBtn2", false}, Case{"Escape", false}}) {
        dialog.SetQuestion(QStringLiteral("Opravdu?"));
        dialog.open();
        if (QByteArray(c.how) == "Escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Find<QPushButton>(&dialog, c.how)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Answer(), c.answer);
    }
    QCOMPARE(Find<QPushButton>(&dialog, "BitBtn1")->text(), QStringLiteral("&Ano"));
    QCOMPARE(Find<QPushButton>(&dialog, "BitBtn2")->text(), QStringLiteral("&Ne"));
}

void StartupGuardsTest::dialogFiltersBecomeQtFilters()
{
    using korvan::ui::ToQtFileFilter;
    QCOMPARE(ToQtFileFilter(QStringLiteral("MP3 files|*.mp3")), QStringLiteral("MP3 files (*.mp3)"));
    QCOMPARE(ToQtFileFilter(QStringLiteral("KVK|*.kvk|All|*.*")), QStringLiteral("KVK (*.kvk);;All (*.*)"));
    QCOMPARE(ToQtFileFilter(QStringLiteral("Lists|*.m3u;*.pls")), QStringLiteral("Lists (*.m3u *.pls)"));
    QCOMPARE(ToQtFileFilter(QStringLiteral("Already (*.mp3)")), QStringLiteral("Already (*.mp3)"));
}

// "Katalog uložit jako..." appends to an existing catalog: the chooser takes it without a question.
void StartupGuardsTest::saveChooserAcceptsAnExistingFileWithoutAsking()
{
    WindowTestEnv env;
    const QString existing = env.MusicFile(QStringLiteral("old.kvk"));
    korvan::test::WriteText(existing.toStdString(), "x");
    const auto dialog = korvan::ui::MakeSaveDialog(nullptr, QString::fromUtf8("Katalog uložit jako..."),
                                                   env.Music(), QStringLiteral("KVK|*.kvk"));
    // Checked first: with the question on, accepting below would wait for an answer.
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("KVK (*.kvk)")});
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->open();
    dialog->selectFile(existing);
    static_cast<QDialog*>(dialog.get())->accept(); // the dialog's own "Save"
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{existing});
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(qobject_cast<QMessageBox*>(w) == nullptr || !w->isVisible());
}

// Qt's standard buttons and file chooser carry Czech texts once the translations are loaded.
void StartupGuardsTest::qtDialogsSpeakCzech()
{
    QVERIFY2(korvan::ui::LoadCzechQtTranslations(*qApp), "qtbase_cs missing (qt6-translations-l10n)");
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Zrušit"));
    QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ano"));
    QFileDialog chooser;
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn != nullptr);
    QVERIFY2(lookIn->text() != QStringLiteral("Look in:"), qPrintable(lookIn->text()));
}

QTEST_MAIN(StartupGuardsTest)
#include "StartupGuardsTest.moc"
