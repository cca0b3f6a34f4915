/*
 * Builds the fill-from-names group and runs its batch. The hidden Label25 holds the field order as
 * text. Each click of a field check box rewrites that order through UpdateFieldOrder, and Panel2
 * shows the pattern built from the order and the separator in Edit14. The run buttons are enabled
 * only when a field is ticked and a file in the shared FileCheckList is checked, and the list's
 * signals keep that current. FillTagsFromNames plans the fill of the checked files, fills the
 * preview, shows it when PreviewRequested says so, then writes and reports.
 */
#include "tagedit/ui/FillFrame.h"

#include "shell/ui/WidgetNames.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/FillPlan.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/nahled1.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <string_view>

namespace korvan::ui {

FillFrame::FillFrame(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                     const Settings& settings, FileCheckList& list, TForm2& preview, QWidget* parent)
    : QGroupBox(QString::fromUtf8("Vyplnění ID3 tagu podle názvu souboru"), parent), platform_(platform),
      busy_(busy), info_(workingInfo), settings_(settings), list_(list), preview_(preview)
{
    setObjectName(QStringLiteral("FillFrame"));
    Label21 = Named(new QLabel(QString::fromUtf8("formát vstupních souborů:"), this), "Label21");
    Panel2 = Named(new QLabel(this), "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setAlignment(Qt::AlignCenter);
    // Plain text keeps the separator and field names from being read as markup.
    Panel2->setTextFormat(Qt::PlainText);
    QFont bold = Panel2->font();
    bold.setBold(true);
    Panel2->setFont(bold);
    Panel2->setToolTip(QString::fromUtf8(kFieldOrderHint));

    // Title and Track start ticked, while the order itself starts as kStartFieldOrder in Label25.
    CheckBox21 = MakeCheckBox("Title", "CheckBox21", true, this);
    CheckBox22 = MakeCheckBox("Album", "CheckBox22", false, this);
    CheckBox23 = MakeCheckBox("Artist", "CheckBox23", false, this);
    CheckBox24 = MakeCheckBox("Track", "CheckBox24", true, this);
    Label23 = Named(new QLabel(QString::fromUtf8("oddělovač:"), this), "Label23");
    // The default separator is a single space.
    Edit14 = Named(new QLineEdit(QStringLiteral(" "), this), "Edit14");
    Label23->setBuddy(Edit14);
    CheckBox25 = MakeCheckBox("", "CheckBox25", true, this);
    CheckBox25->setText(QString::fromUtf8("Přepsat existující položky v tagu"));

    SpeedButton4 = Named(new QToolButton(this), "SpeedButton4");
    SpeedButton4->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton4->setToolTip(QString::fromUtf8("Náhled"));
    // Both run buttons start disabled until UpdateFillButtons finds a ticked field and a checked
    // file.
    SpeedButton4->setEnabled(false);
    BitBtn16 = Named(new QPushButton(QString::fromUtf8("&Proveď"), this), "BitBtn16");
    BitBtn16->setEnabled(false);
    // This label is never shown; it only stores the field order that FieldOrder reads.
    Label25 = Named(new QLabel(FromUtf8(kStartFieldOrder), this), "Label25");
    Label25->hide();

    auto* fields = new QGridLayout;
    fields->addWidget(CheckBox24, 0, 0);
    fields->addWidget(CheckBox21, 1, 0);
    fields->addWidget(CheckBox22, 2, 0);
    fields->addWidget(CheckBox23, 3, 0);
    auto* separator = new QHBoxLayout;
    separator->addWidget(Label23);
    separator->addWidget(Edit14);
    separator->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton4);
    buttons->addWidget(BitBtn16);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label21);
    layout->addWidget(Panel2);
    layout->addLayout(fields);
    layout->addLayout(separator);
    layout->addWidget(CheckBox25);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(Label25);
    // Called once the widgets exist, so Panel2 shows the starting pattern.
    ShowPattern();

    // Only the clicked signal updates the order, so setChecked called from code leaves the order
    // unchanged.
    connect(CheckBox24, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox24, kTrackDigit); });
    connect(CheckBox21, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox21, kTitleDigit); });
    connect(CheckBox22, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox22, kAlbumDigit); });
    connect(CheckBox23, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox23, kArtistDigit); });
    connect(Edit14, &QLineEdit::textChanged, this, &FillFrame::ShowPattern);
    connect(BitBtn16, &QPushButton::clicked, this, [this] { FillTagsFromNames(false); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { FillTagsFromNames(true); });
    connect(&list_, &FileCheckList::ChecksChanged, this, &FillFrame::UpdateFillButtons);
    // When "&Nic" clears the list, no file is checked, so both buttons go off without a new check.
    connect(&list_, &FileCheckList::NoneChecked, this, [this] {
        SpeedButton4->setEnabled(false);
        BitBtn16->setEnabled(false);
    });
}

std::string FillFrame::FieldOrder() const
{
    // The label text comes back as UTF-8 via toStdString.
    return Label25->text().toStdString();
}

void FillFrame::FieldClicked(QCheckBox* box, char digit)
{
    // The order is rewritten first, because ShowPattern and the run both read it from Label25.
    Label25->setText(FromUtf8(UpdateFieldOrder(FieldOrder(), digit, box->isChecked())));
    ShowPattern();
    UpdateFillButtons();
}

void FillFrame::ShowPattern()
{
    Panel2->setText(FromUtf8(BuildPatternText(FieldOrder(), Edit14->text().toStdString())));
}

void FillFrame::UpdateFillButtons()
{
    // With all four fields unticked the buttons stay off, even when files are checked.
    const bool anyField = CheckBox21->isChecked() || CheckBox22->isChecked() || CheckBox23->isChecked() ||
                          CheckBox24->isChecked();
    const bool enabled = anyField && list_.AnyFileChecked();
    SpeedButton4->setEnabled(enabled);
    BitBtn16->setEnabled(enabled);
}

void FillFrame::FillTagsFromNames(bool fromPreviewButton)
{
    const std::vector<BatchFile> files = ListedFiles(list_);
    FillOptions options;
    options.fieldOrder = FieldOrder();
    options.separator = Edit14->text().toStdString();
    options.overwrite = CheckBox25->isChecked();
    const BatchRunOptions run =
        WindowRunOptions(settings_, busy_, "ID3 <=> Soubor: vyplnění ID3 tagu podle názvu souboru");

    FillPlan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        plan = PlanFill(files, options, info_, run);
        busy_.SetProgress(100);
        preview_.FillPreview(PreviewSort::None, FillPreviewRows(plan), run.progress.processEvents);
    }
    // When a preview is requested and not confirmed, nothing is written; when none is requested,
    // the write follows at once.
    if (PreviewRequested(fromPreviewButton, settings_) && !preview_.ShowPreview())
        return;

    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const BatchReport report = CarryOutFill(plan, info_, run);
    busy_.SetProgress(100);
    // The busy state ends before the report is shown.
    writing.End();
    ReportBatchEnd(this, platform_, busy_, report);
}

} // namespace korvan::ui
