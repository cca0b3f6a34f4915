/*
 * Builds the batch-edit page: the file check list on the left and, on the right, seven field rows,
 * each a check box that enables its editor, above the Save, Remove, Playlist and more-actions
 * buttons. Button states follow the check boxes and the list's ticks through
 * UpdateBatchEditButtons, ListChecksChanged and ListNoneChecked. Save gathers only the ticked
 * fields into a BatchTagFields, may first show HiddenBatchSaveRows in the preview, then hands the
 * listed files to SaveBatchTags. Remove asks first and calls RemoveBatchTags. Both runs go through
 * RunBatch, which wraps the work in the busy indicator and reports the outcome.
 */
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/TagFieldWidgets.h"

#include "formats/ID3Tags.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/BatchTags.h"
#include "tagedit/Id3v2Notes.h"
#include "tagedit/TagInput.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/TagCombos.h"
#include "tagedit/ui/nahled1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
QComboBox* MakeEditableCombo(const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // Typed text stays in the edit line only and is never added to the combo's list, so the genre
    // and track lists keep their filled entries.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QPushButton* MakeButton(const char* caption, int number, const char* hint, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QStringLiteral("BitBtn%1").arg(number));
    if (hint != nullptr)
        button->setToolTip(QString::fromUtf8(hint));
    // Every button starts disabled; the update methods below enable it once the list and check
    // boxes allow.
    button->setEnabled(false);
    return button;
}

// The combo can only offer list names, so a typed name the list does not know stores 255.
int GenreOfText(const QComboBox* combo)
{
    // The text is trimmed and converted with ToCp1250 before the lookup, so surrounding spaces do
    // not turn a known name into NoGenre.
    return ParseGenreText(ToCp1250(combo->currentText().trimmed())).value_or(NoGenre);
}

// The validator lets through only what ParseTrackText takes.
int TrackOfText(const QComboBox* combo)
{
    return ParseTrackText(ToCp1250(combo->currentText().trimmed())).value_or(0);
}
} // namespace

BatchEditPage::BatchEditPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                             const Settings& settings, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy), info_(workingInfo), settings_(settings),
      list_(*new FileCheckList(1, 4, 5, 6, this))
{
    setObjectName(QStringLiteral("BatchEditPage"));
    // Both builders run before the connections below, since Edit9 and the buttons stay null until
    // they do.
    auto* right = new QVBoxLayout;
    right->addWidget(BuildFieldGroup());
    right->addStretch();
    right->addWidget(BuildButtons());
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&list_, 1);
    layout->addLayout(right, 1);

    connect(&list_, &FileCheckList::ChecksChanged, this, &BatchEditPage::ListChecksChanged);
    connect(&list_, &FileCheckList::NoneChecked, this, &BatchEditPage::ListNoneChecked);
    connect(Edit9, &QLineEdit::textChanged, this, &BatchEditPage::Edit9Change);
    connect(BitBtn3, &QPushButton::clicked, this, &BatchEditPage::BitBtn3Click);
    connect(BitBtn7, &QPushButton::clicked, this, &BatchEditPage::BitBtn7Click);
    connect(BitBtn31, &QPushButton::clicked, this, [this] {
        // The opener is looked up at click time, so one set later through SetPlaylistOpener still
        // takes effect.
        if (openPlaylist_)
            openPlaylist_();
    });
}

QWidget* BatchEditPage::BuildFieldGroup()
{
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox5"));
    Edit6 = MakeEdit(6, 30, group);
    Edit7 = MakeEdit(7, 30, group);
    Edit8 = MakeEdit(8, 30, group);
    ComboBox3 = MakeEditableCombo("ComboBox3", group);
    FillGenreCombo(ComboBox3);
    Edit9 = MakeEdit(9, 4, group);
    ComboBox4 = MakeEditableCombo("ComboBox4", group);
    FillTrackCombo(ComboBox4);
    // No entry is selected after filling, so the track combo starts empty instead of showing the
    // list's first entry.
    ComboBox4->setCurrentIndex(-1);
    // A track is "-", empty, or a number a tag can hold.
    ComboBox4->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-|[0-9]{0,2}|1[0-9][0-9]|2[0-4][0-9]|25[0-5]")), ComboBox4));
    Edit10 = MakeEdit(10, 30, group);
    CheckBox1 = new QCheckBox(QStringLiteral("Title:"), group);
    CheckBox2 = new QCheckBox(QStringLiteral("Artist:"), group);
    CheckBox3 = new QCheckBox(QStringLiteral("Album:"), group);
    CheckBox4 = new QCheckBox(QStringLiteral("Genre:"), group);
    CheckBox5 = new QCheckBox(QStringLiteral("Year:"), group);
    CheckBox6 = new QCheckBox(QStringLiteral("Track:"), group);
    CheckBox7 = new QCheckBox(QStringLiteral("Comment:"), group);

    auto* grid = new QGridLayout(group);
    int row = 0;
    // Rows follow the Fields() order, so row 0 gets CheckBox1 beside Edit6 and row 6 CheckBox7
    // beside Edit10; each editor stays disabled until its box is ticked.
    for (const auto& [box, editor] : Fields()) {
        box->setObjectName(QStringLiteral("CheckBox%1").arg(row + 1));
        editor->setEnabled(false);
        grid->addWidget(box, row, 0);
        grid->addWidget(editor, row, 1);
        ++row;
        // clicked fires only on user toggles, not on setChecked; the init-captures copy the two
        // pointers out of the structured binding for the lambda.
        connect(box, &QCheckBox::clicked, this, [this, box = box, editor = editor] {
            editor->setEnabled(box->isChecked());
            UpdateBatchEditButtons();
        });
    }
    return group;
}

QWidget* BatchEditPage::BuildButtons()
{
    auto* box = new QWidget(this);
    BitBtn3 = MakeButton("&Uložit", 3, "Uloží tagy do všech\nvybraných souborů", box);
    BitBtn7 = MakeButton("O&dstranit", 7, "Odstraní tagy ze všech\nvybraných souborů", box);
    BitBtn31 = MakeButton("&Playlist", 31, nullptr, box);
    BitBtn40 = MakeButton("Dal&ší akce", 40, "Další hromadné úpravy\nvybraných souborů", box);
    // The menu belongs to the button and opens on its click; other pages fill it through
    // ActionsMenu, and while it is empty the button stays disabled.
    actionsMenu_ = new QMenu(BitBtn40);
    actionsMenu_->setObjectName(QStringLiteral("BatchActionsMenu"));
    BitBtn40->setMenu(actionsMenu_);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BitBtn3);
    layout->addWidget(BitBtn7);
    layout->addWidget(BitBtn31);
    layout->addWidget(BitBtn40);
    return box;
}

std::array<std::pair<QCheckBox*, QWidget*>, 7> BatchEditPage::Fields() const
{
    // This order sets the grid rows and the check box object names in BuildFieldGroup, so
    // reordering it renames which box is CheckBox1 to CheckBox7.
    return {{{CheckBox1, Edit6},
             {CheckBox2, Edit7},
             {CheckBox3, Edit8},
             {CheckBox4, ComboBox3},
             {CheckBox5, Edit9},
             {CheckBox6, ComboBox4},
             {CheckBox7, Edit10}}};
}

void BatchEditPage::UpdateBatchEditButtons()
{
    const int count = CountMp3Files().count;
    bool anyField = false;
    for (const auto& field : Fields())
        anyField = anyField || field.first->isChecked();
    // Save needs a ticked field, a file counted by CountMp3Files and a ticked file; Playlist only
    // needs one counted file.
    BitBtn3->setEnabled(anyField && count > 0 && list_.AnyFileChecked());
    BitBtn31->setEnabled(count >= 1);
    BitBtn40->setEnabled(count > 0 && list_.AnyFileChecked() && !actionsMenu_->isEmpty());
}

void BatchEditPage::FileListsRefreshed()
{
    // Remove and Playlist follow whether the list has any rows at all; ListChecksChanged then
    // narrows Remove to ticked files.
    const bool any = list_.Count() > 0;
    BitBtn7->setEnabled(any);
    BitBtn31->setEnabled(any);
}

void BatchEditPage::ListChecksChanged()
{
    UpdateBatchEditButtons();
    BitBtn7->setEnabled(list_.AnyFileChecked());
}

void BatchEditPage::ListNoneChecked()
{
    // Only the buttons that act on ticked files are switched off; Playlist keeps its state.
    BitBtn3->setEnabled(false);
    BitBtn7->setEnabled(false);
    BitBtn40->setEnabled(false);
}

void BatchEditPage::Edit9Change()
{
    const QString text = Edit9->text();
    const QString digits = FromUtf8(YearDigits(text.toStdString()));
    // Rewrites only when YearDigits changed the text, because setText emits textChanged again and
    // re-enters this slot.
    if (digits != text)
        Edit9->setText(digits);
}

template <typename Run> void BatchEditPage::RunBatch(const QString& activity, const char* action, Run run)
{
    // Files and options are taken before the busy scope opens; the report comes only after the
    // scope has ended at full progress, so its messages appear with the busy state cleared.
    const std::vector<BatchFile> files = ListedFiles(list_);
    const BatchRunOptions options = WindowRunOptions(settings_, busy_, action);

    BusyScope busyScope(busy_, activity);
    const BatchReport report = run(files, options);
    busy_.SetProgress(100);
    busyScope.End();
    ReportBatchEnd(this, platform_, busy_, report);
}

void BatchEditPage::BitBtn3Click()
{
    BatchTagFields fields;
    if (CheckBox1->isChecked())
        fields.title = ToCp1250(Edit6->text());
    if (CheckBox2->isChecked())
        fields.artist = ToCp1250(Edit7->text());
    if (CheckBox3->isChecked())
        fields.album = ToCp1250(Edit8->text());
    if (CheckBox4->isChecked())
        fields.genre = GenreOfText(ComboBox3);
    if (CheckBox5->isChecked())
        fields.year = ToCp1250(Edit9->text());
    if (CheckBox6->isChecked())
        fields.track = TrackOfText(ComboBox4);
    if (CheckBox7->isChecked())
        fields.comment = ToCp1250(Edit10->text());
    if (preview_ != nullptr) {
        const BatchRunOptions run = WindowRunOptions(settings_, busy_, "");
        std::vector<PreviewRow> hidden;
        {
            // The inner block ends this busy scope before the preview window is filled and shown.
            BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
            hidden = HiddenBatchSaveRows(ListedFiles(list_), fields, info_, run);
        }
        // With no hidden rows no preview is shown and the write goes ahead directly; declining the
        // preview returns before anything is written.
        if (!hidden.empty()) {
            preview_->FillPreview(PreviewSort::None, hidden, run.progress.processEvents);
            if (!preview_->ShowPreview())
                return;
        }
    }
    RunBatch(QStringLiteral("Zapisuji..."), "Hromadná úprava: Uložit",
             [&](const std::vector<BatchFile>& files, const BatchRunOptions& options) {
                 // fields and info_ are captured by reference, which holds because RunBatch calls
                 // run before returning.
                 return SaveBatchTags(files, fields, info_, options);
             });
}

void BatchEditPage::BitBtn7Click()
{
    // Declining the confirmation leaves every file untouched.
    if (!platform_.Potvrzeni(this, QStringLiteral("Opravdu smazat ID3 tagy ?")))
        return;
    RunBatch(QString::fromUtf8("Odstraňuji tagy..."), "Hromadná úprava: Odstranit",
             [](const std::vector<BatchFile>& files, const BatchRunOptions& options) {
                 return RemoveBatchTags(files, options);
             });
}

} // namespace korvan::ui
