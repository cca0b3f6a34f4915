/*
 * Builds the page's two-file comparison group above a duplicate finder group and runs a comparison
 * from it. The two read-only edits are filled only through the chooser buttons, and Start is
 * enabled only while both hold text and no comparison runs. The radio buttons pick CRC or content,
 * and the skip-tag box is enabled only for content. Start locks the controls, shows a busy
 * indicator whose progress the comparison drives, then shows the outcome's message.
 */
#include "compare/ui/ComparePage.h"

#include "compare/TwoFileCompare.h"
#include "compare/ui/DuplicateFinderGroup.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {

// The platform's chooser takes Qt's filter form; the description is the one the user sees.
const char* const kMp3Filter = "MP3 files|*.mp3";

QToolButton* MakeChooserButton(const char* name, const char* hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DialogOpenButton));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

QLineEdit* MakeFileEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

} // namespace

ComparePage::ComparePage(IPlatform& platform, IBusyIndicator& busy, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy)
{
    Layout = new QVBoxLayout(this);
    Layout->addWidget(BuildCompareGroup());
    // The finder group gets stretch 1, so extra height goes to it rather than to the comparison
    // group.
    Layout->addWidget(new DuplicateFinderGroup(platform_, busy_, this), 1);
}

QGroupBox* ComparePage::BuildCompareGroup()
{
    GroupBox14 = new QGroupBox(QString::fromUtf8("Porovnání souborů"), this);
    GroupBox14->setObjectName(QStringLiteral("GroupBox14"));

    Edit15 = MakeFileEdit("Edit15", GroupBox14);
    Edit16 = MakeFileEdit("Edit16", GroupBox14);
    SpeedButton5 = MakeChooserButton("SpeedButton5", "Výběr prvního souboru...", GroupBox14);
    SpeedButton6 = MakeChooserButton("SpeedButton6", "Výběr druhého souboru...", GroupBox14);

    RadioButton3 = new QRadioButton(QString::fromUtf8("Porovnání kontrolou CRC"), GroupBox14);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    // CRC is the starting method, which is why the skip-tag box begins disabled.
    RadioButton3->setChecked(true);
    RadioButton4 = new QRadioButton(QString::fromUtf8("Porovnání podle obsahu"), GroupBox14);
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    CheckBox26 = new QCheckBox(QString::fromUtf8("Přeskočit ID3 tag"), GroupBox14);
    CheckBox26->setObjectName(QStringLiteral("CheckBox26"));
    CheckBox26->setEnabled(false);

    BitBtn17 = new QPushButton(QStringLiteral("&Start"), GroupBox14);
    BitBtn17->setObjectName(QStringLiteral("BitBtn17"));
    // Stays disabled until both edits hold text; UpdateStartButton decides from then on.
    BitBtn17->setEnabled(false);

    auto* grid = new QGridLayout(GroupBox14);
    grid->addWidget(Edit15, 0, 0, 1, 2);
    grid->addWidget(SpeedButton5, 0, 2);
    grid->addWidget(Edit16, 1, 0, 1, 2);
    grid->addWidget(SpeedButton6, 1, 2);
    grid->addWidget(RadioButton3, 2, 0);
    grid->addWidget(RadioButton4, 3, 0);
    grid->addWidget(CheckBox26, 4, 0);
    grid->addWidget(BitBtn17, 4, 1, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);

    connect(SpeedButton5, &QToolButton::clicked, this, &ComparePage::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &ComparePage::SpeedButton6Click);
    // toggled also fires for the button being switched off, so only the on state runs the handler.
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton3Click();
    });
    connect(RadioButton4, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton4Click();
    });
    // Any change to either path, including the empty text from a cancelled chooser, re-evaluates
    // Start.
    connect(Edit15, &QLineEdit::textChanged, this, &ComparePage::UpdateStartButton);
    connect(Edit16, &QLineEdit::textChanged, this, &ComparePage::UpdateStartButton);
    connect(BitBtn17, &QPushButton::clicked, this, &ComparePage::BitBtn17Click);
    return GroupBox14;
}

void ComparePage::SpeedButton5Click()
{
    ChooseFile(Edit15, QString::fromUtf8("Výběr prvního souboru..."));
}

void ComparePage::SpeedButton6Click()
{
    ChooseFile(Edit16, QString::fromUtf8("Výběr druhého souboru..."));
}

void ComparePage::ChooseFile(QLineEdit* edit, const QString& title)
{
    // The chooser opens without a file name each time, so cancelling it empties the edit.
    edit->setText(platform_.OpenFileName(this, title, QString(), QString::fromLatin1(kMp3Filter)));
}

void ComparePage::RadioButton3Click()
{
    CheckBox26->setEnabled(false); // its tick stays and is ignored
}

void ComparePage::RadioButton4Click()
{
    CheckBox26->setEnabled(true);
}

void ComparePage::UpdateStartButton()
{
    // The one place Start's state is derived, called on edit changes and by SetComparing.
    BitBtn17->setEnabled(!comparing_ && !Edit15->text().isEmpty() && !Edit16->text().isEmpty());
}

void ComparePage::SetComparing(bool comparing)
{
    // The window processes events during a comparison; a second one started inside the first is
    // never what the user wants.
    comparing_ = comparing;
    SpeedButton5->setEnabled(!comparing);
    SpeedButton6->setEnabled(!comparing);
    UpdateStartButton();
}

void ComparePage::BitBtn17Click()
{
    // Repeats Start's enabling conditions, so a call that reaches the slot anyway does nothing.
    if (comparing_ || Edit15->text().isEmpty() || Edit16->text().isEmpty())
        return;
    const bool byContent = RadioButton4->isChecked();
    // A tick left on the disabled box counts only when a content comparison is chosen.
    const bool skipTag = byContent && CheckBox26->isChecked();
    SetComparing(true);

    BusyScope scope(busy_, QString::fromUtf8("Porovnávám..."));
    // Processed once so the busy indicator is shown before the first file is read.
    busy_.ProcessMessages();
    ProgressHooks progress;
    // The hooks route the comparison's event processing and bar positions to the busy indicator.
    progress.processEvents = [this] { busy_.ProcessMessages(); };
    progress.setPosition = [this](int position) { busy_.SetProgress(position); };
    const CompareOutcome outcome =
        CompareTwoFiles(ToPath(Edit15->text()), ToPath(Edit16->text()),
                        byContent ? CompareMethod::Content : CompareMethod::Crc, skipTag, progress);
    scope.End();
    // The busy scope is ended and pending messages are processed before the controls unlock and
    // the result is shown.
    busy_.ProcessMessages();

    SetComparing(false);
    platform_.ShowMessage(this, FromUtf8(CompareOutcomeMessage(outcome)));
}

} // namespace korvan::ui
