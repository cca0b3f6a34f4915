// Page 1, "Hromadná úprava": the enabling rules of its buttons and editors, and save / remove runs
// over real MP3 copies, read back from disk.
#include "support/ui/ScriptedPlatform.h"
#include "support/ui/TagFiles.h"
#include "support/ui/WindowTestEnv.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/FileAttributes.h"
#include "shell/Settings.h"
#include "shell/ui/FileHelpers.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using korvan::test::Find;
using korvan::test::ReadTag;
using korvan::test::RecordingBusy;
using korvan::test::ScriptedPlatform;
using korvan::test::WindowTestEnv;

namespace {
// Members are built in declaration order, so platform, busy, info and settings exist before page
// is constructed from them. list points at the page's own check list.
struct Page1 {
    ScriptedPlatform platform;
    RecordingBusy busy;
    korvan::TAudioInfo info;
    korvan::Settings settings;
    korvan::ui::BatchEditPage page{platform, busy, info, settings};
    korvan::ui::FileCheckList* list = &page.CheckList();

    // The settings are replaced by the parsed string after the page exists. The second character
    // turns on changing file attributes ("11110" in the read-only test). The list is filled from
    // the MP3 files in the current directory only here, so each test copies its files before
    // constructing Page1.
    explicit Page1(const QString& settingsString = QStringLiteral("10110"))
    {
        settings = korvan::ParseSettingsString(settingsString.toStdString());
        list->Fill(korvan::ui::Mp3FileNames(QDir::currentPath()));
        page.FileListsRefreshed();
    }
    // Buttons and field check boxes are found by their object names "BitBtnN" and "CheckBoxN".
    QPushButton* Button(int n)
    {
        return Find<QPushButton>(&page, qPrintable(QStringLiteral("BitBtn%1").arg(n)));
    }
    QCheckBox* Field(int n)
    {
        return Find<QCheckBox>(&page, qPrintable(QStringLiteral("CheckBox%1").arg(n)));
    }
    template <typename T> T* Editor(const char* name) { return Find<T>(&page, name); }
};

} // namespace

class BatchEditPageTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsFollowChecksAndFields();
    void saveSetsTheTickedFieldsOfCheckedFiles();
    void readOnlyFilesAreCountedOrWrittenBack_data();
    void readOnlyFilesAreCountedOrWrittenBack();
    void removeAsksEveryTime();
    void typedGenreIsAListNameOrANumber_data();
    void typedGenreIsAListNameOrANumber();
};

void BatchEditPageTest::buttonsFollowChecksAndFields()
{
    WindowTestEnv env;
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    Page1 p;
    // Files are checked but no field is ticked, so BitBtn3 ("&Uložit") is off while BitBtn7
    // ("O&dstranit") and BitBtn31 are on.
    QVERIFY(!p.Button(3)->isEnabled()); // items checked, no field ticked
    QVERIFY(p.Button(7)->isEnabled());
    QVERIFY(p.Button(31)->isEnabled());

    // Editors are listed in the order of CheckBox1 to CheckBox7. Ticking a field enables its
    // editor and the save button, and unticking disables the editor again.
    const char* editors[7] = {"Edit6", "Edit7", "Edit8", "ComboBox3", "Edit9", "ComboBox4", "Edit10"};
    for (int n = 1; n <= 7; ++n) {
        QWidget* editor = Find<QWidget>(&p.page, editors[n - 1]);
        QVERIFY(!editor->isEnabled());
        p.Field(n)->click();
        QVERIFY(editor->isEnabled());
        QVERIFY(p.Button(3)->isEnabled());
        p.Field(n)->click();
        QVERIFY(!editor->isEnabled());
    }
    // Field 2 stays ticked, so the checks that follow depend only on which files are checked.
    p.Field(2)->click();

    // "&Nic" / "&Vše" / "&Obrátit" / a click in the list, and what "&Uložit" and "O&dstranit" show after.
    p.Button(5)->click();
    QVERIFY(!p.Button(3)->isEnabled());
    QVERIFY(!p.Button(7)->isEnabled());
    p.Button(4)->click();
    QVERIFY(p.Button(3)->isEnabled());
    QVERIFY(p.Button(7)->isEnabled());
    p.Button(6)->click(); // all were checked: none is
    QVERIFY(!p.Button(3)->isEnabled());
    QVERIFY(!p.Button(7)->isEnabled());
    p.list->SetItemChecked(1, true); // as a click on the item's box
    QVERIFY(p.Button(3)->isEnabled());
    QVERIFY(p.Button(7)->isEnabled());
    QCOMPARE(p.list->CheckedNames(), QStringList{QStringLiteral("b.mp3")});

    // The year editor drops non-digits as they are typed: "1a9x8-4" becomes "1984".
    auto* year = p.Editor<QLineEdit>("Edit9");
    p.Field(5)->click();
    QTest::keyClicks(year, QStringLiteral("1a9x8-4"));
    QCOMPARE(year->text(), QStringLiteral("1984"));
}

void BatchEditPageTest::saveSetsTheTickedFieldsOfCheckedFiles()
{
    WindowTestEnv env;
    // The leading digits fix the list order, so index 2 is "3 skipped.mp3", the one file unchecked
    // below.
    const QString tagged = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("1 tagged.mp3"));
    const QString untagged = env.Copy("l3-mpeg1-44k-128k-jstereo.mp3", QStringLiteral("2 untagged.mp3"));
    const QString skipped = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("3 skipped.mp3"));
    const korvan::test::Bytes skippedBefore = korvan::test::ReadBytes(skipped.toStdString());
    Page1 p;
    p.list->SetItemChecked(2, false);
    p.Field(2)->click();
    p.Editor<QLineEdit>("Edit7")->setText(QString::fromUtf8("Dvořák"));
    p.Field(4)->click();
    p.Editor<QComboBox>("ComboBox3")->setCurrentText(QStringLiteral("Jazz"));
    p.Field(6)->click();
    // Setting the track to "-" clears it, which the NoTrack check on the first file confirms.
    p.Editor<QComboBox>("ComboBox4")->setCurrentText(QStringLiteral("-"));
    p.Field(7)->click();
    p.Editor<QLineEdit>("Edit10")->setText(QString(30, QLatin1Char('z')));
    p.Button(3)->click();

    const korvan::TID3v1Tag first = ReadTag(tagged);
    QCOMPARE(first.Title, std::string("Title with exactly 30 chars...")); // not ticked: kept
    // Expected artist: "Dvořák" as Windows-1250 bytes.
    QCOMPARE(first.Artist, std::string("Dvo\xF8\xE1k"));
    QCOMPARE(first.Genre, 8);
    QVERIFY(first.NoTrack);
    QCOMPARE(first.Comment, std::string(28, 'z')); // cut while the file still had its track
    // The untagged file gets a new tag. Unticked fields stay empty there, and it keeps all 30
    // comment characters because it has no track.
    const korvan::TID3v1Tag second = ReadTag(untagged);
    QVERIFY(second.HasTag);
    QCOMPARE(second.Title, std::string());
    QCOMPARE(second.Artist, std::string("Dvo\xF8\xE1k"));
    QCOMPARE(second.Comment, std::string(30, 'z'));
    QCOMPARE(korvan::test::ReadBytes(skipped.toStdString()), skippedBefore);

    // After the starting 0, the values 33, 67 and 100 are ListProgressPosition(k, 3) for k = 1 to
    // 3, followed by a final 100.
    QCOMPARE(p.busy.positions, (QList<int>{0, 33, 67, 100, 100}));
    QVERIFY(!p.busy.busy);
    QVERIFY(p.platform.messages.isEmpty());
}

void BatchEditPageTest::readOnlyFilesAreCountedOrWrittenBack_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("changeAttributes");
    QTest::addColumn<QString>("message");
    // Each row gives the number of read-only files, the attribute setting and the expected
    // message. The message is empty when attributes may be changed.
    QTest::newRow("three, setting off")
        << 3 << false
        << QString::fromUtf8("Došlo k chybě při zápisu, 3 soubory jsou pravděpodobně\r"
                             "chráněny proti zápisu.Odstraňte problém a akci zopakujte.");
    QTest::newRow("seven, setting off")
        << 7 << false
        << QString::fromUtf8("Došlo k chybě při zápisu, 7 souborů je pravděpodobně\r"
                             "chráněno proti zápisu.Odstraňte problém a akci zopakujte.");
    QTest::newRow("three, setting on") << 3 << true << QString();
}

void BatchEditPageTest::readOnlyFilesAreCountedOrWrittenBack()
{
    QFETCH(int, files);
    QFETCH(bool, changeAttributes);
    QFETCH(QString, message);
    WindowTestEnv env;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths << env.Copy("tag-v11-id3tool.mp3", QStringLiteral("%1.mp3").arg(i));
        // Each copy is made readable by owner and group only.
        QVERIFY(!korvan::SetFileMode(paths.last().toStdString(), S_IRUSR | S_IRGRP));
    }
    Page1 p(changeAttributes ? QStringLiteral("11110") : QStringLiteral("10110"));
    p.Field(1)->click();
    p.Editor<QLineEdit>("Edit6")->setText(QStringLiteral("New title"));
    p.Button(3)->click();

    // With the setting off there is exactly one message, and the busy activity ends with the error
    // text followed by an empty text. In every row each file keeps its mode, and the title is
    // written only when attributes may be changed.
    QCOMPARE(p.platform.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(p.busy.activities.mid(p.busy.activities.size() - 2),
                 (QStringList{QString::fromUtf8("Chyba při zápisu !"), QString()}));
    for (const QString& path : paths) {
        uint32_t mode = 0;
        korvan::GetFileMode(path.toStdString(), mode);
        QCOMPARE(mode, uint32_t{S_IRUSR | S_IRGRP});
        QCOMPARE(ReadTag(path).Title == "New title", changeAttributes);
    }
}

void BatchEditPageTest::removeAsksEveryTime()
{
    WindowTestEnv env;
    const QString a = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    const QString b = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("b.mp3"));
    // Answers are consumed in order: the first removal is declined and the second confirmed.
    Page1 p(QStringLiteral("00110")); // asking before a single file's removal is off: asked all the same
    p.platform.answers = {false, true};
    p.list->SetItemChecked(1, false);

    p.Button(7)->click();
    QVERIFY(ReadTag(a).HasTag);
    // A declined removal never begins busy work.
    QCOMPARE(p.busy.beginCount, 0);
    p.Button(7)->click();
    QVERIFY(!ReadTag(a).HasTag);
    QVERIFY(ReadTag(b).HasTag);
    QCOMPARE(p.platform.questions, QStringList(2, QStringLiteral("Opravdu smazat ID3 tagy ?")));
}

void BatchEditPageTest::typedGenreIsAListNameOrANumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("genre");
    // The typed genre is trimmed and matched case-insensitively, so " jazz " gives 8. Unknown or
    // empty text gives 255.
    QTest::newRow("name in another case") << QStringLiteral(" jazz ") << 8;
    QTest::newRow("number") << QStringLiteral("17") << 17;
    QTest::newRow("name the list does not know") << QStringLiteral("Nonsense") << 255;
    QTest::newRow("empty") << QString() << 255;
}

void BatchEditPageTest::typedGenreIsAListNameOrANumber()
{
    QFETCH(QString, typed);
    QFETCH(int, genre);
    WindowTestEnv env;
    const QString file = env.Copy("tag-v11-id3tool.mp3", QStringLiteral("a.mp3"));
    Page1 p;
    p.Field(4)->click();
    p.Editor<QComboBox>("ComboBox3")->setCurrentText(typed);
    p.Button(3)->click();
    QCOMPARE(ReadTag(file).Genre, genre);
}

QTEST_MAIN(BatchEditPageTest)
#include "BatchEditPageTest.moc"
