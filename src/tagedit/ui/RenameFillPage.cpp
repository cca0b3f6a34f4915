/*
 * Builds the page that holds the shared file check list ListView3 (buttons BitBtn12 to BitBtn14),
 * the rename-from-tags frame, and a placeholder for a right frame that SetRightFrame swaps in. The
 * hidden Label22 holds the rename field order. Each field click updates it, and Panel1 shows the
 * pattern built from it and the separator in Edit13. The run buttons follow whether any field is
 * ticked and any file is checked. RenameFromTags plans the new names, fills the preview with
 * rename and playlist rows, optionally shows it, renames the files, updates playlists when the
 * preview asks for that, reports, and emits FilesRenamed.
 */
#include "tagedit/ui/RenameFillPage.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/RenameFromTags.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/nahled1.h"
#include "tagedit/ui/playlist.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
QCheckBox* MakeFieldBox(const char* caption, int number, bool ticked, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
    box->setChecked(ticked);
    return box;
}
} // namespace

RenameFillPage::RenameFillPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                               const Settings& settings, TForm2& preview, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy), info_(workingInfo), settings_(settings),
      list_(*new FileCheckList(3, 12, 13, 14, this)), preview_(preview)
{
    setObjectName(QStringLiteral("RenameFillPage"));
    frames_ = new QHBoxLayout;
    // BuildRenameFrame has to run before the connects below, because they use its check boxes,
    // edit and buttons.
    frames_->addWidget(BuildRenameFrame(), 1);
    // The right frame's place until SetRightFrame fills it.
    rightFrame_ = new QWidget(this);
    rightFrame_->setObjectName(QStringLiteral("RightFrameSlot"));
    frames_->addWidget(rightFrame_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&list_, 1);
    // Of the width, the list takes one part and the two frames share two.
    layout->addLayout(frames_, 2);

    connect(&list_, &FileCheckList::ChecksChanged, this, &RenameFillPage::UpdateRenameButtons);
    connect(&list_, &FileCheckList::NoneChecked, this, [this] {
        SpeedButton3->setEnabled(false);
        BitBtn15->setEnabled(false);
    });
    // The two track-source radio buttons are usable only while Track is ticked.
    connect(CheckBox20, &QCheckBox::clicked, this, [this] {
        FieldClicked(CheckBox20, kTrackDigit);
        RadioButton1->setEnabled(CheckBox20->isChecked());
        RadioButton2->setEnabled(CheckBox20->isChecked());
    });
    connect(CheckBox17, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox17, kTitleDigit); });
    connect(CheckBox19, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox19, kAlbumDigit); });
    connect(CheckBox18, &QCheckBox::clicked, this, [this] { FieldClicked(CheckBox18, kArtistDigit); });
    // The pattern follows the separator as the user types.
    connect(Edit13, &QLineEdit::textChanged, this, &RenameFillPage::ShowPattern);
    connect(BitBtn15, &QPushButton::clicked, this, [this] { RenameFromTags(false); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { RenameFromTags(true); });
}

QGroupBox* RenameFillPage::BuildRenameFrame()
{
    auto* frame = new QGroupBox(QString::fromUtf8("Přejmenování souborů podle ID3 tagů"), this);
    frame->setObjectName(QStringLiteral("RenameFrame"));

    Label26 = new QLabel(QString::fromUtf8("výsledný formát přejmenovávaných souborů:"), frame);
    Label26->setObjectName(QStringLiteral("Label26"));
    Panel1 = new QLabel(frame);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    Panel1->setToolTip(QString::fromUtf8(kFieldOrderHint));
    Panel1->setTextFormat(Qt::PlainText);

    CheckBox17 = MakeFieldBox("Title", 17, true, frame);
    CheckBox18 = MakeFieldBox("Artist", 18, false, frame);
    CheckBox19 = MakeFieldBox("Album", 19, false, frame);
    CheckBox20 = MakeFieldBox("Track", 20, true, frame);
    RadioButton1 = new QRadioButton(QStringLiteral("doplnit automaticky"), frame);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // "doplnit automaticky" is preselected, so the run defaults to TrackSource::Automatic.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QString::fromUtf8("převzít z ID3 tagu"), frame);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));

    Label20 = new QLabel(QString::fromUtf8("oddělovač:"), frame);
    Label20->setObjectName(QStringLiteral("Label20"));
    Edit13 = new QLineEdit(QStringLiteral(" "), frame);
    Edit13->setObjectName(QStringLiteral("Edit13"));
    Label20->setBuddy(Edit13);

    SpeedButton3 = new QToolButton(frame);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton3->setToolTip(QString::fromUtf8("Náhled"));
    SpeedButton3->setEnabled(false);
    BitBtn15 = new QPushButton(QString::fromUtf8("&Proveď"), frame);
    BitBtn15->setObjectName(QStringLiteral("BitBtn15"));
    BitBtn15->setEnabled(false);

    // This label is never shown; it only stores the field order that FieldOrder reads.
    Label22 = new QLabel(FromUtf8(kStartFieldOrder), frame);
    Label22->setObjectName(QStringLiteral("Label22"));
    Label22->hide();

    auto* fields = new QGridLayout;
    fields->addWidget(CheckBox20, 0, 0);
    fields->addWidget(RadioButton1, 0, 1);
    fields->addWidget(RadioButton2, 1, 1);
    fields->addWidget(CheckBox17, 2, 0);
    fields->addWidget(CheckBox18, 3, 0);
    fields->addWidget(CheckBox19, 4, 0);
    auto* separator = new QHBoxLayout;
    separator->addWidget(Label20);
    separator->addWidget(Edit13);
    separator->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(BitBtn15);

    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(Label26);
    layout->addWidget(Panel1);
    layout->addLayout(fields);
    layout->addLayout(separator);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(Label22);
    // Both Label22 and Edit13 already exist here, so Panel1 gets the starting pattern.
    ShowPattern();
    return frame;
}

void RenameFillPage::SetRightFrame(QWidget* frame)
{
    // The given frame takes the placeholder's place in frames_, and the previous widget is
    // deleted. A second call would therefore delete the frame passed in by the first call.
    frames_->replaceWidget(rightFrame_, frame);
    delete rightFrame_;
    rightFrame_ = frame;
    frame->setParent(this);
}

std::string RenameFillPage::FieldOrder() const
{
    return Label22->text().toStdString();
}

void RenameFillPage::FieldClicked(QCheckBox* box, char digit)
{
    // The order is rewritten before ShowPattern reads it. For the Track box, the lambda in the
    // constructor then updates the radio buttons.
    Label22->setText(FromUtf8(UpdateFieldOrder(FieldOrder(), digit, box->isChecked())));
    ShowPattern();
    UpdateRenameButtons();
}

void RenameFillPage::ShowPattern()
{
    Panel1->setText(FromUtf8(BuildPatternText(FieldOrder(), Edit13->text().toStdString())));
}

void RenameFillPage::UpdateRenameButtons()
{
    // With all four fields unticked the buttons stay off, even when files are checked.
    const bool anyField = CheckBox17->isChecked() || CheckBox18->isChecked() || CheckBox19->isChecked() ||
                          CheckBox20->isChecked();
    const bool enabled = anyField && list_.AnyFileChecked();
    SpeedButton3->setEnabled(enabled);
    BitBtn15->setEnabled(enabled);
}

void RenameFillPage::FileListsRefreshed()
{
    // FileCheckList::Fill emits no signal, so the owner calls this after refilling the list.
    UpdateRenameButtons();
}

void RenameFillPage::RenameFromTags(bool fromPreviewButton)
{
    const std::vector<BatchFile> files = ListedFiles(list_);
    RenameOptions options;
    options.fieldOrder = FieldOrder();
    options.separator = Edit13->text().toStdString();
    // Only "převzít z ID3 tagu" takes the track number from the tag; otherwise it is filled in
    // automatically.
    options.track = RadioButton2->isChecked() ? TrackSource::FromTag : TrackSource::Automatic;
    options.v2Fallback = settings_.id3v2Fallback;
    const BatchRunOptions run =
        WindowRunOptions(settings_, busy_, "ID3 <=> Soubor: přejmenování podle ID3 tagu");

    RenamePlan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        // The callback given to PlanRename resets progress to 0 and switches the activity text to
        // building the new names.
        plan = PlanRename(files, options, info_, run, [this] {
            busy_.SetProgress(0);
            busy_.SetActivity(QString::fromUtf8("Vytvářím nové názvy..."));
        });
        // Rename rows are sorted by column 1. The playlist rows on the next line come from
        // PlaylistRenamesOf(plan, false), while the write step uses PlaylistRenamesOf(plan, true).
        preview_.FillPreview(PreviewSort::ByColumn1, RenamePreviewRows(plan), run.progress.processEvents);
        preview_.AppendPlaylistRows(PlaylistPreviewRows(PlanPlaylistUpdates(PlaylistRenamesOf(plan, false))));
        busy_.SetProgress(0);
    }
    // When a preview is requested and not confirmed, no file is renamed; when none is requested,
    // renaming follows at once.
    if (PreviewRequested(fromPreviewButton, settings_) && !preview_.ShowPreview())
        return;

    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const RenameReport report = CarryOutRename(plan, run);
    // Playlists are rewritten after the renames, and only when the preview window's
    // UpdatePlaylists() returns true.
    if (preview_.UpdatePlaylists())
        UpdatePlaylistsAfterRun(this, platform_, PlaylistRenamesOf(plan, true), run);
    busy_.SetProgress(100);
    // The busy state ends before the journal-stop and write-error reports are shown.
    writing.End();
    ReportJournalStop(this, platform_, report.journal, report.done);
    ReportWriteErrors(this, platform_, busy_, report.failed);
    // This is emitted after every run that reaches renaming, whatever the report says.
    emit FilesRenamed();
}

} // namespace korvan::ui
