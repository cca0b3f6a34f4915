/*
 * Runs the duplicate search in three steps, all driven from the GUI thread. Start launches
 * FindFile1's walk over the chosen folder's *.mp3 files, and each FileFound appends to found_.
 * Completed, unless stopped, hands found_ to CompareCandidates, which picks size candidates,
 * checksums them, pairs them and fills ListView4. The busy indicator's ProcessMessages lets clicks
 * arrive mid-run, so searching_ and comparing_ guard every entry point. busyShown_ records whether
 * BeginBusy is still owed its EndBusy, so BackToIdle ends it at most once. Stop clears searching_
 * at once, which makes any later result of that walk a no-op.
 */
#include "compare/ui/DuplicateFinderGroup.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileSearchThread.h"
#include "shell/ui/FindAnimation.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/WidgetNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace korvan::ui {

DuplicateFinderGroup::DuplicateFinderGroup(IPlatform& platform, IBusyIndicator& busy, QWidget* parent)
    : QGroupBox(FromUtf8("Vyhledání duplicitních souborů v zadaném adresáři na základě shodných CRC"),
                parent),
      platform_(platform), busy_(busy)
{
    setObjectName(QStringLiteral("GroupBox15"));

    Edit17 = Named(new QLineEdit(this), "Edit17");
    // Read-only, so the folder changes only through SpeedButton7's dialog; its setText still fires
    // textChanged, which drives UpdateStartButton.
    Edit17->setReadOnly(true);
    SpeedButton7 = Named(new QToolButton(this), "SpeedButton7");
    SpeedButton7->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton7->setToolTip(FromUtf8("Výběr adresáře..."));
    CheckBox27 = Named(new QCheckBox(FromUtf8("Včetně podadresářů"), this), "CheckBox27");
    CheckBox27->setChecked(true);
    AudioOnlyCheckBox =
        Named(new QCheckBox(FromUtf8("Porovnávat jen zvuk (bez tagů)"), this), "AudioOnlyCheckBox");
    AudioOnlyCheckBox->setToolTip(
        FromUtf8("Shodné nahrávky s rozdílnými tagy ID3v1 a ID3v2 se také považují za duplicitní"));
    BitBtn18 = Named(new QPushButton(FromUtf8("S&tart"), this), "BitBtn18");
    // Start stays off until Edit17 holds a folder, and Stop stays off until a walk runs.
    BitBtn18->setEnabled(false);
    BitBtn19 = Named(new QPushButton(FromUtf8("St&op"), this), "BitBtn19");
    BitBtn19->setEnabled(false);
    Animate1 = Named(new FindAnimation(this), "Animate1");
    Animate1->hide();

    ListView4 = Named(new QTreeWidget(this), "ListView4");
    ListView4->setColumnCount(3);
    ListView4->setHeaderLabels({FromUtf8("Soubor č.1"), QStringLiteral("="), FromUtf8("Soubor č.2")});
    ListView4->setColumnWidth(0, 250);
    ListView4->setColumnWidth(1, 20);
    ListView4->setColumnWidth(2, 250);
    ListView4->setRootIsDecorated(false);
    // No sorting, no clickable header and no editing, so the rows keep the order PairByChecksum
    // gives them.
    ListView4->setSortingEnabled(false);
    ListView4->header()->setSectionsClickable(false);
    ListView4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView4->setUniformRowHeights(true);

    // Parented to the group, so Qt deletes it after the destructor body has stopped it.
    FindFile1 = Named(new FileSearchThread(this), "FindFile1");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Edit17, 0, 0, 1, 3);
    grid->addWidget(SpeedButton7, 0, 3);
    grid->addWidget(CheckBox27, 1, 0);
    grid->addWidget(AudioOnlyCheckBox, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Animate1);
    buttons->addWidget(BitBtn18);
    buttons->addWidget(BitBtn19);
    grid->addLayout(buttons, 1, 2, 1, 2, Qt::AlignRight);
    grid->addWidget(ListView4, 2, 0, 1, 4);
    // Column 1 takes the spare width, which widens the folder edit and the audio-only box.
    grid->setColumnStretch(1, 1);

    connect(SpeedButton7, &QToolButton::clicked, this, &DuplicateFinderGroup::SpeedButton7Click);
    connect(Edit17, &QLineEdit::textChanged, this, &DuplicateFinderGroup::UpdateStartButton);
    connect(BitBtn18, &QPushButton::clicked, this, &DuplicateFinderGroup::BitBtn18Click);
    connect(BitBtn19, &QPushButton::clicked, this, &DuplicateFinderGroup::BitBtn19Click);
    connect(FindFile1, &FileSearchThread::FileFound, this, &DuplicateFinderGroup::FindFile1Found);
    connect(FindFile1, &FileSearchThread::Completed, this, &DuplicateFinderGroup::FindFile1Complete);
}

DuplicateFinderGroup::~DuplicateFinderGroup()
{
    // The walk must not hand a file to a group that is going.
    disconnect(FindFile1, nullptr, this, nullptr);
    // Blocks until the walk has ended, so the worker thread no longer runs while the group is torn
    // down.
    FindFile1->StopAndWait();
}

void DuplicateFinderGroup::SpeedButton7Click()
{
    // A cancelled dialog keeps the previous directory.
    const QString chosen = platform_.ChooseDirectory(this, FromUtf8("Výběr adresáře..."), Edit17->text());
    if (!chosen.isEmpty())
        Edit17->setText(chosen);
}

void DuplicateFinderGroup::UpdateStartButton()
{
    // Start is allowed only while no walk or comparison runs and a folder is set.
    BitBtn18->setEnabled(!searching_ && !comparing_ && !Edit17->text().isEmpty());
}

void DuplicateFinderGroup::BitBtn18Click()
{
    // Re-checks UpdateStartButton's rule, because a click can still be delivered while
    // ProcessMessages runs during a search.
    if (searching_ || comparing_ || Edit17->text().isEmpty())
        return;
    // A walk stopped a moment ago may still be ending; its completion is not this run's.
    FindFile1->StopAndWait();

    busy_.BeginBusy(QString());
    // Set before ProcessMessages, so a Stop or completion arriving from then on ends the busy
    // state through BackToIdle.
    busyShown_ = true;
    busy_.ProcessMessages();
    // searching_ must be true before Start, otherwise the first FileFound signals would be dropped
    // by FindFile1Found.
    searching_ = true;
    BitBtn18->setEnabled(false);
    BitBtn19->setEnabled(true);
    Animate1->show();
    Animate1->Play();

    FileSearchOptions options;
    options.location = ToPath(Edit17->text()).string();
    options.mask = "*.mp3";
    options.subfolders = CheckBox27->isChecked();
    // The list and found_ are emptied before the walk, so a new run never mixes with pairs from
    // the last one.
    ListView4->clear();
    found_.clear();
    FindFile1->Start(options);
    busy_.SetActivity(FromUtf8("Hledám kandidáty..."));
}

void DuplicateFinderGroup::FindFile1Found(const FoundFile& file)
{
    // Files still arriving from a walk that Stop has ended are ignored.
    if (!searching_)
        return;
    found_.push_back(file);
    // Runs once per file, so the window and the Stop button respond during a long walk.
    busy_.ProcessMessages();
}

void DuplicateFinderGroup::BitBtn19Click()
{
    if (!searching_)
        return;
    // Cleared first, so the stopped walk's remaining FileFound and Completed signals return early.
    searching_ = false;
    BitBtn19->setEnabled(false);
    Animate1->Stop();
    Animate1->hide();
    // Stop does not wait for the walk; the next Start waits for it with StopAndWait.
    FindFile1->Stop();
    found_.clear();
    BackToIdle();
}

void DuplicateFinderGroup::FindFile1Complete(bool stopped)
{
    if (!searching_)
        return; // stopped by the user: already idle
    searching_ = false;
    Animate1->Stop();
    Animate1->hide();
    BitBtn19->setEnabled(false);
    // A walk that reports itself stopped gave an incomplete file list, so no pairs are computed
    // from it.
    if (!stopped)
        CompareCandidates();
    found_.clear();
    BackToIdle();
}

void DuplicateFinderGroup::CompareCandidates()
{
    // Keeps Start disabled through the ProcessMessages calls below, even if a new folder is picked
    // meanwhile.
    comparing_ = true;
    std::vector<DuplicateCandidate> candidates = SelectSizeCandidates(found_, AudioOnlyCheckBox->isChecked());
    busy_.ProcessMessages();

    busy_.SetActivity(FromUtf8("Porovnávám..."));
    const std::size_t count = candidates.size();
    // The checksums run on all cores; the window takes its events after each candidate's result.
    ChecksumCandidates(candidates, {AudioOnlyCheckBox->isChecked(), 0},
                       [&](std::size_t k, const FileChecksum&) {
                           // k + 1 is passed because k indexes the candidate whose checksum has
                           // just finished.
                           busy_.SetProgress(DuplicateProgress(k + 1, count));
                           busy_.ProcessMessages();
                       });
    // Sets the bar to full even when there were no candidates and the callback never ran.
    busy_.SetProgress(100);

    // Each row holds indexes into candidates, so candidates must stay alive through the loop
    // below.
    const std::vector<DuplicateRow> rows = PairByChecksum(candidates);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const DuplicateRow& row : rows) {
        items << new QTreeWidgetItem(QStringList{FromPath(candidates[row.file].path), QStringLiteral("="),
                                                 FromPath(candidates[row.partner].path)});
    }
    // One call inserts all pairs, instead of one layout pass per row.
    ListView4->addTopLevelItems(items);

    busy_.EndBusy();
    // Cleared here, so that BackToIdle, which FindFile1Complete calls next, does not end the busy
    // state a second time.
    busyShown_ = false;
    busy_.ProcessMessages();
    comparing_ = false;
    // Only a comparison that found no pair reports back; a filled list speaks for itself.
    if (rows.empty())
        platform_.ShowMessage(this, FromUtf8(kNoDuplicatesMessage));
}

// Shared by Stop and by completion: it clears comparing_ and ends a busy state still open, then
// recomputes Start's state.
void DuplicateFinderGroup::BackToIdle()
{
    comparing_ = false;
    BitBtn19->setEnabled(false);
    if (busyShown_) {
        busyShown_ = false;
        busy_.EndBusy();
    }
    busy_.ProcessMessages();
    UpdateStartButton();
}

} // namespace korvan::ui
