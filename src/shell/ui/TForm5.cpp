/*
 * Builds the settings dialog, whose eight check boxes are the live settings. Every toggle copies
 * all boxes into current_, so Current() follows the ticks. Seven boxes map to the settings string,
 * while the journal box is kept apart. OpenSettings snapshots both before showing the dialog. On
 * any close but OK, Closed puts the snapshot back, and those setChecked calls run ReadTicks again
 * so current_ rolls back too.
 */
#include "shell/ui/TForm5.h"

#include "shell/ui/Settings.h"
#include "shell/ui/WidgetNames.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
// Sent with HelpRequested when the platform's help-contents key is pressed in the dialog.
constexpr int kHelpContext = 13;

// A settings box below the ones before it in the group.
QCheckBox* AddCheckBox(const char* caption, const char* name, QWidget* group)
{
    // Unticked at first; the constructor sets the real ticks afterwards from the default string.
    QCheckBox* box = MakeCheckBox(caption, name, false, group);
    group->layout()->addWidget(box);
    return box;
}
} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QString::fromUtf8("Nastavení"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Application-modal, so while it is open no other window of the program takes input, also when
    // shown through open().
    setWindowModality(Qt::ApplicationModal);

    auto* settingsGroup = new QGroupBox(this);
    // Made for its parent and fetched again in AddCheckBox through group->layout().
    new QVBoxLayout(settingsGroup);
    CheckBox1 = AddCheckBox("Dotazovat se před smazáním jednotlivých tagů", "CheckBox1", settingsGroup);
    CheckBox2 = AddCheckBox("Pokusit se automaticky změnit atributy u souborů chráněných proti zápisu",
                            "CheckBox2", settingsGroup);
    CheckBox3 = AddCheckBox("Pamatovat si naposledy navštívený adresář", "CheckBox3", settingsGroup);
    CheckBox4 = AddCheckBox("Zobrazovat bublinkovou nápovědu", "CheckBox4", settingsGroup);
    CheckBox5 =
        AddCheckBox("Vždy zobrazovat nejprve náhled (pouze u funkcí s náhledem)", "CheckBox5", settingsGroup);
    CheckBox6 =
        AddCheckBox("Zapisovat změny do deníku (umožní vrátit změny zpět)", "CheckBox6", settingsGroup);
    // The journal is on by default, matching StoredSettings. ApplySettingsString never touches
    // this box.
    CheckBox6->setChecked(true);
    CheckBox7 = AddCheckBox("Upravovat i ID3v2 tag, pokud jej soubor má", "CheckBox7", settingsGroup);
    CheckBox8 = AddCheckBox("Číst ID3v2 tag u souborů bez ID3v1 tagu (přejmenování, hledání, katalog)",
                            "CheckBox8", settingsGroup);
    // From here on every tick refreshes current_.
    for (QCheckBox* box :
         {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8})
        connect(box, &QCheckBox::toggled, this, &TForm5::ReadTicks);
    auto* eraseGroup = new QGroupBox(this);
    Button1 =
        new QPushButton(QString::fromUtf8("Odstranit z registrů všechny údaje uložené Korvanem"), eraseGroup);
    Button1->setObjectName(QStringLiteral("Button1"));
    (new QVBoxLayout(eraseGroup))->addWidget(Button1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QString::fromUtf8("Zrušit"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settingsGroup);
    layout->addWidget(eraseGroup);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    // finished fires for OK, Cancel, Escape, the title-bar close and the erase button alike, so
    // Closed sees every way out.
    connect(this, &QDialog::finished, this, &TForm5::Closed);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { emit HelpRequested(kHelpContext); });
    ApplySettingsString(kDefaultSettingsString);
    // Needed as well, because setChecked emits toggled only for a box whose state changes, and
    // boxes left as they were would not fill current_.
    ReadTicks();
    // A non-OK close with no OpenSettings before it restores the defaults.
    before_ = kDefaultSettingsString;
}

QString TForm5::BuildSettingsString() const
{
    // Built from current_, not from the boxes. The two agree because every toggle runs ReadTicks.
    return QString::fromStdString(FormatSettingsString(current_));
}

void TForm5::ApplySettingsString(const QString& settings)
{
    // CheckBox6 is left alone: the journal setting is not part of the string.
    const Settings ticks = SettingsFromString(settings);
    CheckBox1->setChecked(ticks.askBeforeDeletingTag);
    CheckBox2->setChecked(ticks.changeAttributesAutomatically);
    CheckBox3->setChecked(ticks.rememberDirectory);
    CheckBox4->setChecked(ticks.showHints);
    CheckBox5->setChecked(ticks.previewFirst);
    CheckBox7->setChecked(ticks.alsoId3v2);
    CheckBox8->setChecked(ticks.id3v2Fallback);
}

void TForm5::ApplyJournalSetting(bool writeJournal)
{
    CheckBox6->setChecked(writeJournal);
}

void TForm5::ReadTicks()
{
    current_.askBeforeDeletingTag = CheckBox1->isChecked();
    current_.changeAttributesAutomatically = CheckBox2->isChecked();
    current_.rememberDirectory = CheckBox3->isChecked();
    current_.showHints = CheckBox4->isChecked();
    current_.previewFirst = CheckBox5->isChecked();
    current_.alsoId3v2 = CheckBox7->isChecked();
    current_.id3v2Fallback = CheckBox8->isChecked();
    current_.writeJournal = CheckBox6->isChecked();
}

void TForm5::OpenSettings()
{
    before_ = BuildSettingsString();
    // The journal box's state is read from current_, which mirrors it.
    journalBefore_ = current_.writeJournal;
    open();
}

void TForm5::Button1Click()
{
    EraseSettings();
    // Closing by reject makes Closed restore the snapshot, so the ticks stay as they were when the
    // dialog opened even though the stored file is gone.
    reject();
}

void TForm5::Closed(int result)
{
    // Every result other than Accepted counts as a cancel, including the erase button.
    if (result != QDialog::Accepted) {
        ApplySettingsString(before_);
        ApplyJournalSetting(journalBefore_);
    }
}

} // namespace korvan::ui
