/*
 * Builds the replace page, with the check list on the left and, on the right, a frame that chooses
 * where to replace (file names, tags and which tag fields) above the search text, the replacement
 * and the options. The run buttons are enabled from the place boxes, the option boxes, the case
 * choice and the list's checks. A run copies the widgets into ReplaceOptions and plans every
 * change with PlanReplace. It fills the preview window with the plan's rows and the playlist rows,
 * and stops if a requested preview is refused. Otherwise it carries out the plan, updates
 * playlists when the preview window asks for it, reports the result and emits FilesRenamed.
 */
#include "tagedit/ui/ReplacePage.h"

#include "shell/ui/WidgetNames.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/ReplacePlan.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/nahled1.h"
#include "tagedit/ui/playlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan::ui {

namespace {
// The choices of LetterCaseCombo, in its order.
struct LetterCaseChoice {
    // Text shown in LetterCaseCombo.
    const char* caption;
    // Value put into options.steps.letterCase when this row is chosen.
    LetterCase letterCase;
};
// The combo gets its rows in this order and ReplaceInNamesAndTags indexes this array with the
// combo's current index, so the two must stay aligned. Row 0 is Keep, which UpdateReplaceButtons
// does not count as something to do.
constexpr LetterCaseChoice kLetterCases[] = {{"neměnit", LetterCase::Keep},
                                             {"VELKÁ PÍSMENA", LetterCase::Upper},
                                             {"malá písmena", LetterCase::Lower},
                                             {"První Velká", LetterCase::Title}};
} // namespace

// list_ is created with new and given this page as its parent, so Qt deletes it with the page and
// the reference stays valid as long as the page does. The constructor arguments are passed to
// FileCheckList as they stand.
ReplacePage::ReplacePage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                         const Settings& settings, TForm2& preview, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy), info_(workingInfo), settings_(settings),
      list_(*new FileCheckList(2, 8, 9, 10, this)), preview_(preview)
{
    setObjectName(QStringLiteral("ReplacePage"));
    // The right column stacks the where-frame above the text fields, and the stretch keeps both at
    // the top.
    auto* right = new QVBoxLayout;
    right->addWidget(BuildWhereFrame());
    right->addWidget(BuildTextFields());
    right->addStretch();
    // The check list and the right column get equal stretch, so they split the page width evenly.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&list_, 1);
    layout->addLayout(right, 1);

    // "v názvu souboru" decides both whether there is a place to replace in and whether track
    // numbers can be stripped, so both updates run.
    connect(CheckBox8, &QCheckBox::clicked, this, [this] {
        UpdateReplaceButtons();
        UpdateCheckBox15();
    });
    connect(CheckBox9, &QCheckBox::clicked, this, &ReplacePage::CheckBox9Click);
    // Title is the only tag field that track stripping uses, so its box only changes whether
    // CheckBox15 is enabled.
    connect(CheckBox10, &QCheckBox::clicked, this, &ReplacePage::UpdateCheckBox15);
    connect(Edit11, &QLineEdit::textChanged, this, &ReplacePage::UpdateReplaceButtons);
    connect(CheckBox14, &QCheckBox::clicked, this, &ReplacePage::UpdateReplaceButtons);
    connect(CheckBox15, &QCheckBox::clicked, this, &ReplacePage::UpdateReplaceButtons);
    connect(LetterCaseCombo, &QComboBox::currentIndexChanged, this, &ReplacePage::UpdateReplaceButtons);
    // ChecksChanged recomputes the buttons from every input. NoneChecked disables them directly
    // without looking at the other inputs.
    connect(&list_, &FileCheckList::ChecksChanged, this, &ReplacePage::UpdateReplaceButtons);
    connect(&list_, &FileCheckList::NoneChecked, this, [this] {
        BitBtn11->setEnabled(false);
        SpeedButton2->setEnabled(false);
    });
    // Both buttons run the same code. The argument only tells PreviewRequested whether the preview
    // button was used.
    connect(BitBtn11, &QPushButton::clicked, this, [this] { ReplaceInNamesAndTags(false); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ReplaceInNamesAndTags(true); });
}

// Lays out a grid with the two place boxes in column 0 and the four tag fields in a 2×2 block at
// rows 1–2 and columns 1–2. For example, i=2 (Album) goes to row 1+2/2=2 and column 1+2%2=1.
QGroupBox* ReplacePage::BuildWhereFrame()
{
    auto* frame = new QGroupBox(QString::fromUtf8("nahradit kde"), this);
    frame->setObjectName(QStringLiteral("ReplaceWhereFrame"));
    CheckBox8 = MakeCheckBox("v názvu souboru", "CheckBox8", true, frame);
    CheckBox9 = MakeCheckBox("v ID3 tagu", "CheckBox9", false, frame);
    CheckBox10 = MakeCheckBox("Title", "CheckBox10", true, frame);
    CheckBox11 = MakeCheckBox("Artist", "CheckBox11", true, frame);
    CheckBox12 = MakeCheckBox("Album", "CheckBox12", true, frame);
    CheckBox13 = MakeCheckBox("Comment", "CheckBox13", true, frame);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(CheckBox8, 0, 0);
    grid->addWidget(CheckBox9, 1, 0);
    QCheckBox* fields[] = {CheckBox10, CheckBox11, CheckBox12, CheckBox13};
    for (int i = 0; i < 4; ++i) {
        // The field boxes start disabled because "v ID3 tagu" starts unchecked. CheckBox9Click
        // enables them.
        fields[i]->setEnabled(false);
        grid->addWidget(fields[i], 1 + i / 2, 1 + i % 2);
    }
    return frame;
}

// Builds the text edits, the option boxes, the letter-case row and the two run buttons in one
// column with no margins, so they line up with the where-frame above them.
QWidget* ReplacePage::BuildTextFields()
{
    auto* box = new QWidget(this);
    Label18 =
        Named(new QLabel(QString::fromUtf8("řetězec nebo znak, který se má nahradit (odstranit) :"), box),
              "Label18");
    Edit11 = Named(new QLineEdit(box), "Edit11");
    Label18->setBuddy(Edit11);
    Label19 = Named(new QLabel(QString::fromUtf8("čím nahradit (při odstraňování nechte nevyplněné) :"), box),
                    "Label19");
    Edit12 = Named(new QLineEdit(box), "Edit12");
    Label19->setBuddy(Edit12);
    CheckBox16 = MakeCheckBox("Rozlišovat velká písmena", "CheckBox16", true, box);
    CheckBox14 = MakeCheckBox("Setřásání mezer", "CheckBox14", false, box);
    CheckBox14->setToolTip(QString::fromUtf8("Více mezer jdoucích\npo sobě sloučí v jednu..."));
    CheckBox15 = MakeCheckBox("Odstranit čísla skladeb", "CheckBox15", false, box);
    CheckBox15->setToolTip(
        QString::fromUtf8("automaticky odstraní čísla skladeb\nz názvu souboru a z tagu \"title\""));

    LetterCaseCombo = Named(new QComboBox(box), "LetterCaseCombo");
    // Rows are added from kLetterCases in array order, which keeps combo index and array index the
    // same.
    for (const LetterCaseChoice& choice : kLetterCases)
        LetterCaseCombo->addItem(QString::fromUtf8(choice.caption));
    LetterCaseCombo->setToolTip(QString::fromUtf8("Velikost písmen v názvech\na vybraných polích tagu"));
    auto* caseLabel = new QLabel(QString::fromUtf8("Velikost písmen:"), box);
    caseLabel->setBuddy(LetterCaseCombo);
    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(caseLabel);
    caseRow->addWidget(LetterCaseCombo);
    caseRow->addStretch();

    SpeedButton2 = Named(new QToolButton(box), "SpeedButton2");
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton2->setToolTip(QString::fromUtf8("Náhled"));
    // Both run buttons start disabled. UpdateReplaceButtons enables them once a place, something
    // to do and a checked file exist.
    SpeedButton2->setEnabled(false);
    BitBtn11 = Named(new QPushButton(QString::fromUtf8("&Nahradit"), box), "BitBtn11");
    BitBtn11->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(BitBtn11);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label18);
    layout->addWidget(Edit11);
    layout->addWidget(Label19);
    layout->addWidget(Edit12);
    layout->addWidget(CheckBox16);
    layout->addWidget(CheckBox14);
    layout->addWidget(CheckBox15);
    layout->addLayout(caseRow);
    layout->addLayout(buttons);
    return box;
}

void ReplacePage::UpdateReplaceButtons()
{
    // The tick of "Odstranit čísla skladeb" counts also while the box is disabled.
    const bool where = CheckBox8->isChecked() || CheckBox9->isChecked();
    // For example, with only "v ID3 tagu" ticked, an empty search text, no option boxes and
    // "neměnit" selected, nothing is to be done and the buttons stay off even with files checked.
    // Choosing "malá písmena" (index 2) turns them on.
    const bool what = !Edit11->text().isEmpty() || CheckBox14->isChecked() || CheckBox15->isChecked() ||
                      LetterCaseCombo->currentIndex() > 0;
    const bool enabled = where && what && list_.AnyFileChecked();
    BitBtn11->setEnabled(enabled);
    SpeedButton2->setEnabled(enabled);
}

void ReplacePage::UpdateCheckBox15()
{
    // Track numbers are stripped only from the file name and the title tag. So the box is offered
    // when names are included, or when tags are included with Title ticked. Tags with Title
    // unticked, and names unticked, disables it.
    CheckBox15->setEnabled(CheckBox8->isChecked() || (CheckBox9->isChecked() && CheckBox10->isChecked()));
}

void ReplacePage::CheckBox9Click()
{
    // Enables or disables the four field boxes together with the tag box, then re-checks the
    // dependents, because the tag box feeds both CheckBox15 and the buttons.
    const bool tags = CheckBox9->isChecked();
    for (QCheckBox* box : {CheckBox10, CheckBox11, CheckBox12, CheckBox13})
        box->setEnabled(tags);
    UpdateCheckBox15();
    UpdateReplaceButtons();
}

void ReplacePage::ReplaceInNamesAndTags(bool fromPreviewButton)
{
    const std::vector<BatchFile> files = ListedFiles(list_);
    ReplaceOptions options;
    options.steps.find = Edit11->text().toStdString();
    options.steps.with = Edit12->text().toStdString();
    options.steps.caseSensitive = CheckBox16->isChecked();
    options.steps.squeeze = CheckBox14->isChecked();
    options.steps.stripTrack = CheckBox15->isChecked();
    // currentIndex is -1 when the combo has no current row. std::max maps that to row 0 (Keep)
    // instead of reading before the array.
    options.steps.letterCase = kLetterCases[std::max(0, LetterCaseCombo->currentIndex())].letterCase;
    options.inNames = CheckBox8->isChecked();
    options.inTags = CheckBox9->isChecked();
    options.title = CheckBox10->isChecked();
    options.artist = CheckBox11->isChecked();
    options.album = CheckBox12->isChecked();
    options.comment = CheckBox13->isChecked();
    // Settings, busy indicator and the action caption are bundled once and shared by planning,
    // writing and playlist updates.
    const BatchRunOptions run = WindowRunOptions(settings_, busy_, "Nahradit / Odstranit: Nahradit");

    ReplacePlan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        plan = PlanReplace(files, options, info_, run);
        preview_.FillPreview(PreviewSort::None, ReplacePreviewRows(plan), run.progress.processEvents);
        // The planned renames are turned into playlist updates and appended under the file rows,
        // so the preview shows them too.
        preview_.AppendPlaylistRows(PlaylistPreviewRows(PlanPlaylistUpdates(PlaylistRenamesOf(plan, false))));
        busy_.SetProgress(100);
    }
    // If a preview is requested and ShowPreview returns false, the computed plan is dropped and
    // nothing is written.
    if (PreviewRequested(fromPreviewButton, settings_) && !preview_.ShowPreview())
        return;

    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const BatchReport report = CarryOutReplace(plan, info_, run);
    // Playlists are rewritten only when the preview window's UpdatePlaylists returns true, and
    // they use the renames as carried out.
    if (preview_.UpdatePlaylists())
        UpdatePlaylistsAfterRun(this, platform_, PlaylistRenamesOf(plan, true), run);
    busy_.SetProgress(100);
    // The writing scope is closed before the report so that ReportBatchEnd runs after it.
    // FilesRenamed follows on every run that gets past the preview.
    writing.End();
    ReportBatchEnd(this, platform_, busy_, report);
    emit FilesRenamed();
}

} // namespace korvan::ui
