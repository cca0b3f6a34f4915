/*
 * Builds page 5 and drives its two walks on worker threads. The search (BitBtn22, FindFile3) reads
 * the controls into SearchSettings, turns them into criteria_ and walks with them. The listing
 * (BitBtn20, FindFile2) walks the current directory with ListingOptions. Each found file comes
 * back as a signal, goes through ExamineFoundFile with the one reused info_, and its row is added
 * at once or parked in pendingRows_ until the repaint timer or EndWalk adds it. searching_ and
 * listing_ keep the walks mutually exclusive and drive UpdateButtons. The remaining slots keep the
 * filters consistent: a date range or an age, and each tag field asked for filled or for empty.
 */
#include "compare/ui/SearchPage.h"

#include "compare/FileListing.h"
#include "formats/AudioInfo.h"
#include "shell/FileSearch.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileSearchThread.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/WidgetNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

namespace korvan::ui {

namespace {

// With 100 ms between beats, a walk repaints the list at most ten times a second.
constexpr int kWalkRepaintMs = 100;
// The first 100 rows appear one by one; every later row waits in pendingRows_.
constexpr int kRowsOneByOne = 100;

QComboBox* MakeCombo(const char* name, std::initializer_list<const char*> items, QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), name);
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    // The first item is preselected, and the combo stays disabled until its checkbox is ticked.
    combo->setCurrentIndex(0);
    combo->setEnabled(false);
    return combo;
}

QSpinBox* MakeSpin(const char* name, QWidget* parent)
{
    auto* spin = Named(new QSpinBox(parent), name);
    // Serves both the age count and the size value, always at least 1.
    spin->setRange(1, 2000);
    spin->setValue(1);
    spin->setEnabled(false);
    return spin;
}

QDateEdit* MakeDatePicker(const char* name, QWidget* parent)
{
    // Starts at today's date and, like the other filter controls, stays disabled until its
    // checkbox is ticked.
    auto* picker = Named(new QDateEdit(QDate::currentDate(), parent), name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    picker->setEnabled(false);
    return picker;
}

std::chrono::year_month_day DayOf(const QDate& date)
{
    // QDate gives ints; chrono::month and chrono::day take unsigned, hence the casts.
    return std::chrono::year_month_day{std::chrono::year(date.year()),
                                       std::chrono::month(static_cast<unsigned>(date.month())),
                                       std::chrono::day(static_cast<unsigned>(date.day()))};
}

// The process's working directory; empty when it vanished, which walks nothing.
std::string CurrentDirectory()
{
    std::error_code ec;
    // The overload with an error code does not throw; a failure yields the empty string below.
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string() : dir.string();
}

} // namespace

// info_ is created once and reused for every examined file. walkUnreadable_ is shared, so the walk
// callbacks, which copy the pointer, keep the counter alive.
SearchPage::SearchPage(IPlatform& platform, IBusyIndicator& busy, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy), info_(std::make_unique<TAudioInfo>()),
      walkUnreadable_(std::make_shared<std::atomic<int>>(0))
{
    // The list repaints on this beat during a walk instead of once per row.
    repaintTimer_ = new QTimer(this);
    // The timer starts and stops only with a walk (BeginWalk, EndWalk).
    repaintTimer_->setInterval(kWalkRepaintMs);
    connect(repaintTimer_, &QTimer::timeout, this, &SearchPage::RepaintList);
    FindFile3 = Named(new FileSearchThread(this), "FindFile3");
    // Search and listing each get their own thread and their own handlers, so their results never
    // reach the wrong slot.
    FindFile2 = Named(new FileSearchThread(this), "FindFile2");
    connect(FindFile3, &FileSearchThread::FileFound, this, &SearchPage::FindFile3Found);
    connect(FindFile3, &FileSearchThread::Completed, this, &SearchPage::FindFile3Complete);
    connect(FindFile2, &FileSearchThread::FileFound, this, &SearchPage::FindFile2Found);
    connect(FindFile2, &FileSearchThread::Completed, this, &SearchPage::FindFile2Complete);

    auto* top = new QHBoxLayout;
    top->addWidget(BuildSearchGroup(), 1);
    top->addWidget(BuildInfoGroup(), 0, Qt::AlignTop);
    // ListView5 must exist before the layout below adds it.
    BuildList();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView5, 1);
    // Runs after every button exists, since it touches all four.
    UpdateButtons();
}

SearchPage::~SearchPage()
{
    // The walks hand files to this page: they end before its controls go.
    FindFile3->disconnect(this);
    FindFile2->disconnect(this);
    FindFile3->StopAndWait();
    FindFile2->StopAndWait();
    // Parked rows never reached the tree, so the tree does not own them and they are deleted here.
    qDeleteAll(pendingRows_);
}

// ---- building ----

QGroupBox* SearchPage::BuildSearchGroup()
{
    GroupBox17 = Named(new QGroupBox(QString::fromUtf8("Vyhledání souborů požadovaných vlastností"), this),
                       "GroupBox17");
    TabbedNotebook2 = Named(new QTabWidget(GroupBox17), "TabbedNotebook2");
    TabbedNotebook2->addTab(BuildBasicPage(), QString::fromUtf8("Základní"));
    TabbedNotebook2->addTab(BuildTagPage(), QStringLiteral("ID3"));
    TabbedNotebook2->addTab(BuildContentPage(), QStringLiteral("Obsah"));

    CheckBox48 = MakeCheckBox("Včetně podadresářů", "CheckBox48", false, GroupBox17);
    // Subfolders are searched unless the user unticks this.
    CheckBox48->setChecked(true);
    BitBtn22 = Named(new QPushButton(QStringLiteral("&Start"), GroupBox17), "BitBtn22");
    BitBtn23 = Named(new QPushButton(QStringLiteral("S&top"), GroupBox17), "BitBtn23");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox48);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn22);
    buttons->addWidget(BitBtn23);
    auto* layout = new QVBoxLayout(GroupBox17);
    layout->addWidget(TabbedNotebook2);
    layout->addLayout(buttons);

    connect(BitBtn22, &QPushButton::clicked, this, &SearchPage::BitBtn22Click);
    connect(BitBtn23, &QPushButton::clicked, this, &SearchPage::BitBtn23Click);
    return GroupBox17;
}

QWidget* SearchPage::BuildBasicPage()
{
    auto* page = new QWidget;
    // The default mask; Start refuses it if IsValidFileMask rejects it.
    Edit18 = Named(new QLineEdit(QStringLiteral("*.mp3"), page), "Edit18");
    CheckBox29 = MakeCheckBox("Datum mezi:", "CheckBox29", false, page);
    DateTimePicker1 = MakeDatePicker("DateTimePicker1", page);
    DateTimePicker2 = MakeDatePicker("DateTimePicker2", page);
    CheckBox30 = MakeCheckBox("Není starší než:", "CheckBox30", false, page);
    SpinEdit1 = MakeSpin("SpinEdit1", page);
    // The item order must match AgeUnit, because ReadSettings casts the current index to it.
    ComboBox5 =
        MakeCombo("ComboBox5", {"hodina(y)", "den (dny)", "týden (týdny)", "měsíc(e)", "rok(y)"}, page);
    CheckBox31 = MakeCheckBox("Velikost:", "CheckBox31", false, page);
    // ComboBox6 and ComboBox7 are cast to SizeRelation and SizeUnit in the same way, so their item
    // order is binding too.
    ComboBox6 = MakeCombo("ComboBox6", {"=", ">", "<"}, page);
    SpinEdit2 = MakeSpin("SpinEdit2", page);
    ComboBox7 = MakeCombo("ComboBox7", {"kB", "MB", "B"}, page);

    auto* grid = new QGridLayout(page);
    auto* nameLabel = new QLabel(QString::fromUtf8("Název souboru:"), page);
    nameLabel->setBuddy(Edit18);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(Edit18, 0, 1, 1, 3);
    grid->addWidget(CheckBox29, 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("a"), page), 1, 2, Qt::AlignCenter);
    grid->addWidget(DateTimePicker2, 1, 3);
    grid->addWidget(CheckBox30, 2, 0);
    grid->addWidget(SpinEdit1, 2, 1);
    grid->addWidget(ComboBox5, 2, 3);
    grid->addWidget(CheckBox31, 3, 0);
    grid->addWidget(ComboBox6, 3, 1);
    grid->addWidget(SpinEdit2, 3, 2);
    grid->addWidget(ComboBox7, 3, 3);
    grid->setRowStretch(4, 1);

    // The three checkboxes only enable their controls; ReadSettings reads their ticks at Start.
    connect(CheckBox29, &QCheckBox::toggled, this, &SearchPage::CheckBox29Click);
    connect(CheckBox30, &QCheckBox::toggled, this, &SearchPage::CheckBox30Click);
    connect(CheckBox31, &QCheckBox::toggled, this, &SearchPage::CheckBox31Click);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &SearchPage::DateTimePicker1Change);
    // Both pickers share one bounds update, so a change to either one re-bounds both.
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &SearchPage::DateTimePicker2Change);
    return page;
}

QCheckBox* SearchPage::FieldBox(const char* name, const char* caption, QWidget* parent)
{
    // Field boxes start disabled; CheckBox32 or CheckBox33 enables its whole column.
    QCheckBox* box = MakeCheckBox(caption, name, false, parent);
    box->setEnabled(false);
    // The lambda captures the box, so the one handler FieldBoxClick serves all fourteen boxes.
    connect(box, &QCheckBox::toggled, this, [this, box](bool checked) { FieldBoxClick(box, checked); });
    return box;
}

QWidget* SearchPage::BuildTagPage()
{
    auto* page = new QWidget;
    CheckBox32 = MakeCheckBox("Obsahují:", "CheckBox32", false, page);
    CheckBox33 = MakeCheckBox("Neobsahují:", "CheckBox33", false, page);
    CheckBox36 = FieldBox("CheckBox36", "Title", page);
    CheckBox35 = FieldBox("CheckBox35", "Artist", page);
    CheckBox34 = FieldBox("CheckBox34", "Album", page);
    CheckBox37 = FieldBox("CheckBox37", "Genre", page);
    CheckBox39 = FieldBox("CheckBox39", "Comment", page);
    CheckBox38 = FieldBox("CheckBox38", "Year", page);
    CheckBox40 = FieldBox("CheckBox40", "Track", page);
    CheckBox41 = FieldBox("CheckBox41", "Title", page);
    CheckBox45 = FieldBox("CheckBox45", "Artist", page);
    CheckBox46 = FieldBox("CheckBox46", "Album", page);
    CheckBox47 = FieldBox("CheckBox47", "Genre", page);
    CheckBox42 = FieldBox("CheckBox42", "Comment", page);
    CheckBox44 = FieldBox("CheckBox44", "Year", page);
    CheckBox43 = FieldBox("CheckBox43", "Track", page);
    // fields_ ties each SearchField to its filled and empty box; layout, enabling, counterpart
    // checks and ReadSettings all loop over it, so the rows follow this order.
    fields_[0] = {SearchField::Title, CheckBox36, CheckBox41};
    fields_[1] = {SearchField::Artist, CheckBox35, CheckBox45};
    fields_[2] = {SearchField::Album, CheckBox34, CheckBox46};
    fields_[3] = {SearchField::Genre, CheckBox37, CheckBox47};
    fields_[4] = {SearchField::Comment, CheckBox39, CheckBox42};
    fields_[5] = {SearchField::Year, CheckBox38, CheckBox44};
    fields_[6] = {SearchField::Track, CheckBox40, CheckBox43};

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QString::fromUtf8("Vyhledat soubory, jejichž tagy:"), page), 0, 0, 1, 2);
    grid->addWidget(CheckBox32, 1, 0);
    grid->addWidget(CheckBox33, 1, 1);
    // Rows 0 and 1 hold the label and the two group checkboxes, so the field rows start at 2.
    int row = 2;
    for (const FieldPair& pair : fields_) {
        grid->addWidget(pair.have, row, 0);
        grid->addWidget(pair.lack, row, 1);
        ++row;
    }
    SuspiciousCharsetBox = MakeCheckBox("podezřelé kódování", "SuspiciousCharsetBox", false, page);
    SuspiciousCharsetBox->setToolTip(
        QString::fromUtf8("Jen soubory, jejichž tag je zřejmě psán\njiným kódováním než Windows-1250"));
    // Stays hidden until SetSuspiciousCharsetTest hands in a test.
    SuspiciousCharsetBox->setVisible(false);
    grid->addWidget(SuspiciousCharsetBox, row++, 0, 1, 2);
    // The stretch below the last row keeps the boxes packed at the top.
    grid->setRowStretch(row, 1);

    connect(CheckBox32, &QCheckBox::toggled, this, &SearchPage::CheckBox32Click);
    connect(CheckBox33, &QCheckBox::toggled, this, &SearchPage::CheckBox33Click);
    return page;
}

QWidget* SearchPage::BuildContentPage()
{
    auto* page = new QWidget;
    CheckBox49 = MakeCheckBox("Vyhledat soubory, které obsahují:", "CheckBox49", false, page);
    // Its text goes through ToCp1250 in ReadSettings.
    Edit21 = Named(new QLineEdit(page), "Edit21");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CheckBox49);
    layout->addWidget(Edit21);
    layout->addStretch(1);
    return page;
}

QGroupBox* SearchPage::BuildInfoGroup()
{
    GroupBox16 = Named(new QGroupBox(QString::fromUtf8("Informace o souborech"), this), "GroupBox16");
    BitBtn20 = Named(new QPushButton(QStringLiteral("&Informace"), GroupBox16), "BitBtn20");
    BitBtn20->setToolTip(QString::fromUtf8("Informace o souborech\nv aktuálním adresáři"));
    BitBtn21 = Named(new QPushButton(QStringLiteral("Sto&p"), GroupBox16), "BitBtn21");
    CheckBox28 = MakeCheckBox("Včetně podadresářů", "CheckBox28", false, GroupBox16);
    auto* layout = new QVBoxLayout(GroupBox16);
    layout->addWidget(BitBtn20);
    layout->addWidget(BitBtn21);
    layout->addWidget(CheckBox28);
    layout->addStretch(1);

    connect(BitBtn20, &QPushButton::clicked, this, &SearchPage::BitBtn20Click);
    connect(BitBtn21, &QPushButton::clicked, this, &SearchPage::BitBtn21Click);
    // Toggling subfolders can enable "&Informace" even when the current directory holds no MP3
    // file.
    connect(CheckBox28, &QCheckBox::toggled, this, &SearchPage::CheckBox28Click);
    return GroupBox16;
}

void SearchPage::BuildList()
{
    ListView5 = Named(new QTreeWidget(this), "ListView5");
    ListView5->setRootIsDecorated(false);
    ListView5->setSortingEnabled(false);
    ListView5->setUniformRowHeights(true);
    ListView5->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView5->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView5->header()->setSectionsClickable(false);
    ListView5->header()->setSectionsMovable(false);
    QStringList captions;
    // Captions and widths both come from kFileInfoColumns; the width loop reads its first ficCount
    // entries.
    for (const FileInfoColumnSpec& column : kFileInfoColumns)
        captions << QString::fromUtf8(column.caption);
    ListView5->setHeaderLabels(captions);
    for (int c = 0; c < ficCount; ++c)
        ListView5->setColumnWidth(c, kFileInfoColumns[static_cast<size_t>(c)].width);
}

// ---- enabling and counterpart rules ----

void SearchPage::UpdateButtons()
{
    // Both Start and "&Informace" need both walks idle, because the two walks share ListView5.
    const bool idle = !searching_ && !listing_;
    BitBtn22->setEnabled(idle);
    BitBtn23->setEnabled(searching_);
    // With subfolders ticked, the listing is allowed even if the current directory itself has no
    // MP3 file.
    BitBtn20->setEnabled(idle && (dirHasMp3_ || CheckBox28->isChecked()));
    BitBtn21->setEnabled(listing_);
}

void SearchPage::SetSuspiciousCharsetTest(std::function<bool(const TID3v1Tag&)> test)
{
    suspiciousCharset_ = std::move(test);
    // An empty function hides the box again, and Start then ignores its tick (suspiciousOnly_).
    SuspiciousCharsetBox->setVisible(static_cast<bool>(suspiciousCharset_));
}

void SearchPage::SetDirectoryHasMp3(bool has)
{
    dirHasMp3_ = has;
    UpdateButtons();
}

void SearchPage::CheckBox28Click()
{
    UpdateButtons();
}

void SearchPage::CheckBox29Click()
{
    const bool on = CheckBox29->isChecked();
    DateTimePicker1->setEnabled(on);
    DateTimePicker2->setEnabled(on);
    // A date range and an age exclude each other: unticking the other box fires its toggled
    // handler, which disables its controls.
    if (on && CheckBox30->isChecked())
        CheckBox30->setChecked(false); // its handler disables the age controls
}

void SearchPage::CheckBox30Click()
{
    const bool on = CheckBox30->isChecked();
    SpinEdit1->setEnabled(on);
    ComboBox5->setEnabled(on);
    if (on && CheckBox29->isChecked())
        CheckBox29->setChecked(false); // its handler disables the date pickers
}

void SearchPage::CheckBox31Click()
{
    const bool on = CheckBox31->isChecked();
    ComboBox6->setEnabled(on);
    SpinEdit2->setEnabled(on);
    // All three size controls follow the one box.
    ComboBox7->setEnabled(on);
}

// have selects the "Obsahují:" column, and !have the "Neobsahují:" column.
void SearchPage::EnableFieldGroup(bool have, bool enabled)
{
    for (const FieldPair& pair : fields_) {
        QCheckBox* own = have ? pair.have : pair.lack;
        own->setEnabled(enabled);
    }
    if (!enabled)
        return; // the ticks stay for the next time
    // No field is ever asked for filled and empty at once, whether the other group is on or not.
    for (const FieldPair& pair : fields_) {
        QCheckBox* own = have ? pair.have : pair.lack;
        QCheckBox* other = have ? pair.lack : pair.have;
        // A tick in the other column wins. Example: Title ticked under "Neobsahují:", then
        // "Obsahují:" enabled, so the Title box in "Obsahují:" is unticked.
        if (other->isChecked())
            own->setChecked(false);
    }
}

void SearchPage::CheckBox32Click()
{
    EnableFieldGroup(true, CheckBox32->isChecked());
}

void SearchPage::CheckBox33Click()
{
    EnableFieldGroup(false, CheckBox33->isChecked());
}

void SearchPage::FieldBoxClick(QCheckBox* box, bool checked)
{
    // Unticking never conflicts; it also ends the toggled(false) that the setChecked(false) below
    // fires.
    if (!checked)
        return;
    for (const FieldPair& pair : fields_) {
        // other is null for each pair that does not hold box, so only the box's own pair is
        // tested.
        QCheckBox* other = box == pair.have ? pair.lack : box == pair.lack ? pair.have : nullptr;
        // Only an enabled counterpart blocks; ticks kept in a disabled column do not.
        if (other && other->isEnabled() && other->isChecked())
            box->setChecked(false);
    }
}

void SearchPage::DateTimePicker1Change()
{
    // The first day never follows the last.
    DateTimePicker1->setMaximumDate(DateTimePicker2->date());
    DateTimePicker2->setMinimumDate(DateTimePicker1->date());
}

void SearchPage::DateTimePicker2Change()
{
    // The same update as DateTimePicker1Change; each picker bounds the other.
    DateTimePicker1->setMaximumDate(DateTimePicker2->date());
    DateTimePicker2->setMinimumDate(DateTimePicker1->date());
}

// ---- search ----

SearchSettings SearchPage::ReadSettings() const
{
    SearchSettings s;
    // The search always starts in the process's working directory, not in a folder chosen on this
    // page.
    s.location = CurrentDirectory();
    s.subfolders = CheckBox48->isChecked();
    s.mask = Edit18->text().toStdString();
    s.between = CheckBox29->isChecked();
    s.firstDay = DayOf(DateTimePicker1->date());
    s.lastDay = DayOf(DateTimePicker2->date());
    s.notOlder = CheckBox30->isChecked();
    s.ageCount = SpinEdit1->value();
    // The casts assume the combo item orders set in BuildBasicPage.
    s.ageUnit = static_cast<AgeUnit>(ComboBox5->currentIndex());
    s.bySize = CheckBox31->isChecked();
    s.sizeRelation = static_cast<SizeRelation>(ComboBox6->currentIndex());
    s.sizeValue = SpinEdit2->value();
    s.sizeUnit = static_cast<SizeUnit>(ComboBox7->currentIndex());
    s.byContent = CheckBox49->isChecked();
    s.content = ToCp1250(Edit21->text());
    s.mustHave = CheckBox32->isChecked();
    s.mustLack = CheckBox33->isChecked();
    // Ticks are collected even in a disabled column; mustHave and mustLack tell whether each
    // column applies.
    for (const FieldPair& pair : fields_) {
        if (pair.have->isChecked())
            s.haveFields = s.haveFields | pair.field;
        if (pair.lack->isChecked())
            s.lackFields = s.lackFields | pair.field;
    }
    return s;
}

// The walk hands over one file at a time and waits for it: were the list painted after every row,
// each file would cost a whole repaint of the list (about 10 ms, a hundred times the reading).
void SearchPage::BeginWalk()
{
    // The caller sets searching_ or listing_ first; UpdateButtons below reads that flag.
    ListView5->clear();
    // Painting stays off during the walk except on the timer beats in RepaintList.
    ListView5->setUpdatesEnabled(false);
    repaintTimer_->start();
    unreadable_ = 0;
    *walkUnreadable_ = 0;
    busy_.BeginBusy(QString::fromUtf8("Hledám..."));
    UpdateButtons();
    busy_.ProcessMessages();
}

void SearchPage::BitBtn22Click()
{
    // Mirrors UpdateButtons, so a click delivered during ProcessMessages cannot start a second
    // walk.
    if (searching_ || listing_)
        return;
    const SearchSettings settings = ReadSettings();
    // A mask naming a folder is refused before anything visible changes.
    if (!IsValidFileMask(settings.mask)) {
        platform_.ShowMessage(this, FromUtf8(InvalidFileMaskMessage(settings.mask)));
        return;
    }
    // Today's date goes in here, so an age filter counts from the day Start was pressed.
    criteria_ = BuildSearchCriteria(settings, DayOf(QDate::currentDate()));
    // Runs on the walking thread: the lambda holds its own copy of the shared pointer and only
    // increments the atomic counter.
    criteria_.walk.onUnreadable = [count = walkUnreadable_](const std::string&, std::error_code) {
        ++*count;
    };
    criteria_.walk.onUnreadableFolder = criteria_.walk.onUnreadable;
    // Passed to ExamineFoundFile for every file of this walk.
    withPath_ = settings.subfolders;
    // Taken once at Start, so ticking the box mid-walk changes nothing.
    suspiciousOnly_ = suspiciousCharset_ && SuspiciousCharsetBox->isChecked();
    // Set before BeginWalk, so UpdateButtons disables Start and enables Stop.
    searching_ = true;
    BeginWalk();
    FindFile3->Start(criteria_.walk);
}

void SearchPage::FindFile3Found(const FoundFile& file)
{
    const ExaminedFile examined = ExamineFoundFile(file, &criteria_, withPath_, *info_, V2Fallback());
    switch (examined.outcome) {
    case ExamineOutcome::Listed:
        // With the filter on, a listed file is kept only if its tag has HasTag set and the
        // handed-in test accepts it.
        if (!suspiciousOnly_ || (info_->Tag.HasTag && suspiciousCharset_(info_->Tag)))
            AddRow(examined.row);
        break;
    // A file that fails the criteria adds no row and is not counted as unreadable.
    case ExamineOutcome::Rejected:
        break;
    case ExamineOutcome::Unreadable:
        // Counted on the GUI thread; EndWalk adds it to the walking thread's count.
        ++unreadable_;
        break;
    }
}

// Every row added lays the whole list out again before the next file, so past the first screenful
// the rows wait and go in together on the repaint beat and at the end of the walk.
void SearchPage::AddRow(const FileInfoRow& row)
{
    QStringList texts;
    for (const std::string& column : row.Columns)
        texts << FromUtf8(column);
    auto* item = new QTreeWidgetItem(texts);
    // Once one row waits, every later row waits too, so rows keep their walk order. Example: with
    // 100 rows shown, row 101 is parked.
    if (pendingRows_.isEmpty() && ListView5->topLevelItemCount() < kRowsOneByOne)
        ListView5->addTopLevelItem(item);
    else
        pendingRows_ << item;
}

void SearchPage::AddPendingRows()
{
    if (pendingRows_.isEmpty())
        return;
    // The tree takes ownership of the items, so the list is only cleared, not deleted.
    ListView5->addTopLevelItems(pendingRows_);
    pendingRows_.clear();
}

void SearchPage::FindFile3Complete()
{
    // After a user Stop, EndWalk has already run and searching_ is false, so the late completion
    // does nothing.
    if (searching_)
        EndWalk();
}

void SearchPage::BitBtn23Click()
{
    if (!searching_)
        return;
    // Ends the walk before returning: Stop keeps the rows so far and Start is at once available.
    FindFile3->StopAndWait();
    // Re-checked so EndWalk runs once, even if the walk's completion has already ended the search.
    if (searching_)
        EndWalk();
}

// ---- directory information ----

void SearchPage::BitBtn20Click()
{
    if (searching_ || listing_)
        return;
    // The listing's subfolder choice also decides withPath_ for its rows.
    withPath_ = CheckBox28->isChecked();
    FileSearchOptions options = ListingOptions(CurrentDirectory(), withPath_);
    options.onUnreadable = [count = walkUnreadable_](const std::string&, std::error_code) { ++*count; };
    options.onUnreadableFolder = options.onUnreadable;
    // Set before BeginWalk, so UpdateButtons enables only the listing's Stop.
    listing_ = true;
    BeginWalk();
    FindFile2->Start(options);
}

void SearchPage::FindFile2Found(const FoundFile& file)
{
    // No filter: a file without MPEG audio is listed with the quality "neznámá".
    const ExaminedFile examined = ExamineFoundFile(file, nullptr, withPath_, *info_, V2Fallback());
    if (examined.outcome == ExamineOutcome::Unreadable) {
        ++unreadable_;
        return;
    }
    // Each readable file gets a row, since no criteria are applied.
    AddRow(examined.row);
}

void SearchPage::FindFile2Complete()
{
    // Same guard as FindFile3Complete: a Stop has already ended the listing.
    if (listing_)
        EndWalk();
}

void SearchPage::BitBtn21Click()
{
    if (!listing_)
        return;
    FindFile2->StopAndWait();
    // Re-checked, as in BitBtn23Click, so EndWalk runs at most once.
    if (listing_)
        EndWalk();
}

void SearchPage::RepaintList()
{
    // Updates are switched on only for this forced repaint and off again, so rows added between
    // beats cost no painting.
    AddPendingRows();
    ListView5->setUpdatesEnabled(true);
    ListView5->repaint();
    ListView5->setUpdatesEnabled(false);
}

void SearchPage::EndWalk()
{
    // The timer stops first, so no RepaintList runs after the walk; the last parked rows go in and
    // painting resumes.
    repaintTimer_->stop();
    AddPendingRows();
    ListView5->setUpdatesEnabled(true);
    // Both flags are cleared, whichever walk this was.
    searching_ = false;
    listing_ = false;
    UpdateButtons();
    busy_.EndBusy();
    // Totals both sides: 2 unreadable files seen here and 1 folder seen by the walk make 3 in the
    // status text.
    const int unreadable = unreadable_ + walkUnreadable_->load();
    // The status bar mentions unreadable items only when there was at least one.
    if (unreadable > 0)
        busy_.SetActivity(QString::fromUtf8("Nelze přečíst souborů nebo adresářů: %1").arg(unreadable));
    busy_.ProcessMessages();
}

} // namespace korvan::ui
