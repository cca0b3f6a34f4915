/*
 * Adds two batch actions to the batch-edit page's actions menu and runs each one as plan, then
 * preview, then write, then report. FixCharset plans a code-page conversion of the checked files
 * and gathers the entries whose detection is unclear. It asks the user about those in a
 * CharsetChoiceDialog and stops when no entry would change anything. NumberTracks takes a start
 * number from a TrackStartDialog that is created once and reused, plans the numbering, and stops
 * if the plan is refused. Both fill the shared preview window, write only after it is accepted,
 * and emit TagsWritten once the write ends.
 */
#include "tagedit/ui/CharsetActions.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/DialogPlacement.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/WidgetNames.h"
#include "tagedit/CharsetPlan.h"
#include "tagedit/NumberPlan.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/nahled1.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace korvan::ui {

namespace {

// "OK" and "Zrušit" under a dialog's controls, as the settings window has them.
void AddDialogButtons(QDialog& dialog, QVBoxLayout& layout)
{
    // The button box is parented to the dialog. Its accepted and rejected signals are wired to
    // accept and reject, so exec returns QDialog::Accepted only for OK, which is what the callers
    // test for.
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // As the default button, OK is pressed by Enter.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QString::fromUtf8("Zrušit"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    layout.addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
}

// How a candidate reads a tag: its non-empty title, artist and album.
QString ReadingOf(const CharsetCandidate& candidate)
{
    // Reads the fields in the order title, artist, album and skips the empty ones, so no separator
    // is left dangling. For example, title "A", an empty artist and album "C" give "A / C". If all
    // three are empty the result is an empty string.
    QStringList parts;
    for (int field : {cfTitle, cfArtist, cfAlbum}) {
        if (!candidate.decoded[static_cast<std::size_t>(field)].empty())
            parts << FromUtf8(candidate.decoded[static_cast<std::size_t>(field)]);
    }
    return parts.join(QStringLiteral(" / "));
}

// Returns the first candidate with that charset as a pointer into detection.candidates, or nullptr
// if it is not among them. The pointer is good only while the detection and its vector stay
// unchanged.
const CharsetCandidate* CandidateOf(const CharsetDetection& detection, Charset charset)
{
    for (const CharsetCandidate& candidate : detection.candidates) {
        if (candidate.charset == charset)
            return &candidate;
    }
    return nullptr;
}

// The files whose code page the detection cannot tell, each with a drop-down list of the ways its
// text can be read: "neměnit" (as it reads now) first, then every code page that reads it cleanly,
// the likeliest first. Nothing is preselected but "neměnit": an unsure guess is never applied
// without the user.
class CharsetChoiceDialog : public QDialog {
public:
    // Rows are added in the order of entries, so row i and combos_[i] belong to entries[i].
    // FixCharset depends on this when it passes the same index to Choice.
    CharsetChoiceDialog(const std::vector<CharsetEntry*>& entries, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CharsetChoiceDialog"));
        setWindowTitle(QString::fromUtf8("Kódování tagů"));
        auto* label = new QLabel(QString::fromUtf8("U těchto souborů nelze kódování tagu určit s jistotou.\n"
                                                   "Vyberte, jak se má jejich text číst:"),
                                 this);
        list_ = Named(new QTreeWidget(this), "CharsetChoiceList");
        list_->setRootIsDecorated(false);
        list_->setHeaderLabels({QStringLiteral("Soubor"), QString::fromUtf8("Číst jako")});
        list_->setColumnWidth(0, 200);
        for (const CharsetEntry* entry : entries)
            AddFile(*entry);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(list_, 1);
        AddDialogButtons(*this, *layout);
        resize(640, 320);
        CentreOverParent(*this);
    }

    // The user's choice for the file of that row; nullopt for "neměnit".
    std::optional<Charset> Choice(std::size_t row) const
    {
        // The item data is -1 for "neměnit"; any other value is a Charset stored as int. The row
        // must lie within the entries given to the constructor, because combos_ is indexed without
        // a check.
        const int chosen = combos_[row]->currentData().toInt();
        return chosen < 0 ? std::nullopt : std::optional<Charset>(static_cast<Charset>(chosen));
    }

private:
    void AddFile(const CharsetEntry& entry)
    {
        auto* item = new QTreeWidgetItem(list_, {FromPath(entry.path.filename())});
        auto* combo = new QComboBox(list_);
        // The name is numbered before the push_back, so the first combo is "CharsetChoice0".
        combo->setObjectName(QStringLiteral("CharsetChoice%1").arg(combos_.size()));
        // The "neměnit" item shows the text read as Cp1250. When the detection has no Cp1250
        // candidate, only the caption is shown.
        const CharsetCandidate* now = CandidateOf(entry.detection, Charset::Cp1250);
        combo->addItem(QString::fromUtf8("neměnit: ") + (now ? ReadingOf(*now) : QString()), -1);
        for (const CharsetCandidate& candidate : entry.detection.candidates) {
            // Cp1250 is skipped here because the "neměnit" item already covers it. Unclean
            // readings are never offered.
            if (candidate.clean && candidate.charset != Charset::Cp1250)
                combo->addItem(FromUtf8(CharsetName(candidate.charset)) + QStringLiteral(": ") +
                                   ReadingOf(candidate),
                               static_cast<int>(candidate.charset));
        }
        // The combo goes into column 1 of the file's row; column 0 holds the file name.
        list_->setItemWidget(item, 1, combo);
        combos_.push_back(combo);
    }

    QTreeWidget* list_ = nullptr;
    std::vector<QComboBox*> combos_;
};

} // namespace

// The start number of "Očíslovat stopy"; kept from one run to the next.
class TrackStartDialog : public QDialog {
public:
    explicit TrackStartDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TrackStartDialog"));
        setWindowTitle(QString::fromUtf8("Očíslovat stopy"));
        spin_ = Named(new QSpinBox(this), "TrackStartSpin");
        // The start number can never be below 1 or above kLastTrack.
        spin_->setRange(1, kLastTrack);
        auto* label = new QLabel(QString::fromUtf8("Číslovat od:"), this);
        label->setBuddy(spin_);
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(spin_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        AddDialogButtons(*this, *layout);
        // A fixed size constraint makes the dialog take exactly the size its contents need.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        ReserveTitleWidth(*this, *layout);
    }
    // Since NumberTracks keeps the dialog, this returns the value from the last accepted run
    // unless the user changes it.
    int Start() const { return spin_->value(); }

private:
    QSpinBox* spin_ = nullptr;
};

// Parenting to the page ties this object's lifetime to the page's.
CharsetActions::CharsetActions(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                               const Settings& settings, BatchEditPage& page, TForm2& preview)
    : QObject(&page), platform_(platform), busy_(busy), info_(workingInfo), settings_(settings), page_(page),
      preview_(preview)
{
    QMenu* menu = page.ActionsMenu();
    fixCharset_ = Named(menu->addAction(QString::fromUtf8("Opravit kódování...")), "FixCharsetAction");
    numberTracks_ = Named(menu->addAction(QString::fromUtf8("Očíslovat stopy")), "NumberTracksAction");
    connect(fixCharset_, &QAction::triggered, this, &CharsetActions::FixCharset);
    connect(numberTracks_, &QAction::triggered, this, &CharsetActions::NumberTracks);
    // The page updates its buttons only after both actions are in its menu.
    page.UpdateBatchEditButtons();
}

void CharsetActions::FixCharset()
{
    // The files are taken from the page's check list at the moment the action is triggered.
    const std::vector<BatchFile> files = ListedFiles(page_.CheckList());
    const BatchRunOptions run = WindowRunOptions(settings_, busy_, "Hromadná úprava: Opravit kódování");
    CharsetPlan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        // Planning uses default options.
        plan = PlanCharset(files, {}, info_, run);
        busy_.SetProgress(100);
    }
    // These pointers point into plan.entries. They stay valid because nothing resizes that vector
    // afterwards.
    std::vector<CharsetEntry*> unsure;
    for (CharsetEntry& entry : plan.entries) {
        if (entry.Unclear())
            unsure.push_back(&entry);
    }
    if (!unsure.empty()) {
        CharsetChoiceDialog choice(unsure, &page_);
        // Cancelling the choice dialog drops the whole run, and nothing is written.
        if (platform_.ExecDialog(&choice) != QDialog::Accepted)
            return;
        for (std::size_t i = 0; i < unsure.size(); ++i)
            ChooseCharset(*unsure[i], choice.Choice(i));
    }
    // This stops the run when no entry would change anything, including the case where every
    // unsure file was left at "neměnit".
    if (std::none_of(plan.entries.begin(), plan.entries.end(),
                     [](const CharsetEntry& entry) { return entry.Changes(); })) {
        platform_.ShowMessage(&page_, QString::fromUtf8("Kódování vybraných souborů není třeba opravovat."));
        return;
    }
    // Preview rows keep the plan's order (PreviewSort::None).
    preview_.FillPreview(PreviewSort::None, CharsetPreviewRows(plan), run.progress.processEvents);
    // A preview that is not confirmed ends the run before any file is touched.
    if (!preview_.ShowPreview())
        return;

    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const BatchReport report = CarryOutCharset(plan, info_, run);
    busy_.SetProgress(100);
    // The busy state ends before ReportBatchEnd shows its result.
    writing.End();
    ReportBatchEnd(&page_, platform_, busy_, report);
    // This is emitted after every run that reaches writing, whatever the report says.
    emit TagsWritten();
}

void CharsetActions::NumberTracks()
{
    // The dialog is created on first use with the page as its parent, then reused, so it keeps its
    // start number between runs.
    if (startDialog_ == nullptr)
        startDialog_ = new TrackStartDialog(&page_);
    if (platform_.ExecDialog(startDialog_) != QDialog::Accepted)
        return;
    const std::vector<BatchFile> files = ListedFiles(page_.CheckList());
    const BatchRunOptions run = WindowRunOptions(settings_, busy_, "Hromadná úprava: Očíslovat stopy");
    NumberOptions options;
    options.start = startDialog_->Start();
    NumberPlan plan;
    {
        BusyScope preparing(busy_, QString::fromUtf8("Připravuji data..."));
        plan = PlanNumbering(files, options, info_, run);
        busy_.SetProgress(100);
    }
    // A refused plan shows plan.refusal instead of a preview, and nothing is written.
    if (plan.Refused()) {
        platform_.ShowMessage(&page_, FromUtf8(plan.refusal));
        return;
    }
    preview_.FillPreview(PreviewSort::None, NumberPreviewRows(plan), run.progress.processEvents);
    if (!preview_.ShowPreview())
        return;

    BusyScope writing(busy_, QString::fromUtf8("Zapisuji..."));
    const BatchReport report = CarryOutNumbering(plan, info_, run);
    busy_.SetProgress(100);
    writing.End();
    ReportBatchEnd(&page_, platform_, busy_, report);
    emit TagsWritten();
}

} // namespace korvan::ui
