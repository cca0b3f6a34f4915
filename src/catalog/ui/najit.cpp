/*
 * Scans the loaded table in slices of record numbers with CatalogMatcher and appends each slice's
 * hits to FindResultModel, which stores only record numbers and reads texts from the table when
 * painted. Between slices control returns to the event loop, so Stop, Esc, closing the window or a
 * reset of the catalog list model can set stopRequested_, which the loop checks before the next
 * slice. searching_ keeps Enter, activation, the per-disk view and row choice from acting mid-run.
 * Choosing a result shows that record on the catalog tab, selects it in the main list and closes
 * the dialog.
 */
#include "catalog/ui/najit.h"

#include "shell/ui/DialogPlacement.h"
#include "shell/ui/WidgetNames.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogFind.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogRecordTexts.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/TextHelpers.h"
#include "shell/ui/FindAnimation.h"
#include "shell/ui/FontRows.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/StatusIndicators.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan::ui {

namespace {

// The help topic that F1 opens through OpenHelpTopic.
constexpr int kHelpContext = 11;
// Records searched between two looks at the window: often enough for Stop and Esc to act at
// once, rarely enough that a search of 100 000 records takes no longer than the search itself.
constexpr std::size_t kSlice = 2048;

// Tooltip texts are written with CRLF; each pair becomes a single \n so the break shows once and
// no stray carriage return is left.
QString Hint(const char* text)
{
    return FromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The result rows, built like the catalog list's rows: file name, folder, disk, and the record
// number in a column the view hides. Texts come from the table when painted.
class FindResultModel : public QAbstractTableModel {
public:
    // The fourth of the four columns holds the record number; the view hides it.
    static constexpr int kNumberColumn = 3;

    FindResultModel(const CatalogTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table)
    {
        // With no application style there is no icon, and the decoration stays empty.
        if (QApplication::style() != nullptr)
            icon_ = QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
    }

    const std::vector<std::size_t>& Numbers() const { return rows_; }

    void Clear()
    {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }

    // An empty batch returns early, since beginInsertRows needs last >= first. With 10 rows and 3
    // numbers, rows 10 to 12 are inserted.
    void Append(const std::vector<std::size_t>& numbers)
    {
        if (numbers.empty())
            return;
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(numbers.size()) - 1);
        rows_.insert(rows_.end(), numbers.begin(), numbers.end());
        endInsertRows();
    }

    // The reorder is wrapped in layout-change signals rather than a reset: the row count stays the
    // same and only the order changes.
    void SortRows(int column, bool descending)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        SortRecordNumbers(table_, rows_, column, descending);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const std::size_t number = rows_[static_cast<std::size_t>(index.row())];
        // A number outside the table paints as empty instead of reading past the table's end.
        if (number < 1 || number > table_.Count())
            return {};
        if (role == Qt::DecorationRole && index.column() == 0)
            return icon_;
        if (role != Qt::DisplayRole)
            return {};
        // Local storage lent to CatalogListText; it lives until the result has been turned into
        // the cell value.
        std::string scratch;
        return CatalogCellText(
            CatalogListText(table_, number, static_cast<CatalogListColumn>(index.column()), scratch));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kCaptions[] = {"skladba", "album (adresář)", "disk", ""};
        // The clamp keeps any section inside the four captions; the hidden number column has an
        // empty one.
        return FromUtf8(kCaptions[std::clamp(section, 0, 3)]);
    }

private:
    const CatalogTable& table_;
    std::vector<std::size_t> rows_;
    QIcon icon_;
};

TForm7::TForm7(IPlatform& platform, CatalogPage& page, QWidget* parent)
    : QDialog(parent), platform_(platform), page_(page)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(FromUtf8("Najít..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // The model must exist before BuildControls, which hands it to ListView1.
    results_ = new FindResultModel(page_.Table(), this);
    BuildControls();

    connect(Edit1, &QLineEdit::textChanged, this, &TForm7::Edit1Change);
    connect(Edit1, &QLineEdit::returnPressed, this, [this] {
        // Enter during a search does not start another one inside it.
        if (!searching_)
            BitBtn26Click();
    });
    connect(BitBtn26, &QPushButton::clicked, this, &TForm7::BitBtn26Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm7::CheckBox2Click);
    // ListView1's selection model exists only because BuildControls has already set the model.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TForm7::ListView1ColumnClick);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm7::ListView1SelectItem);
    // Results name records by number: after a reload or a close they would name other records.
    connect(&page_.ListModel(), &QAbstractItemModel::modelReset, this, &TForm7::ClearResults);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { OpenHelpTopic(platform_, kHelpContext); });
    // Sets the initial button states; with the edit empty, both Start and Stop start disabled.
    Edit1Change();
}

TForm7::~TForm7() = default;

void TForm7::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    GroupBox1 = Named(new QGroupBox(FromUtf8("Hledat co (klíčové slovo) :")), "GroupBox1");
    auto* group1 = new QVBoxLayout(GroupBox1);
    Edit1 = Named(new QLineEdit, "Edit1");
    group1->addWidget(Edit1);
    CheckBox1 = Named(new QCheckBox(FromUtf8("Rozlišovat velká písmena")), "CheckBox1");
    group1->addWidget(CheckBox1);
    CheckBox2 = Named(new QCheckBox(FromUtf8("Po discích (které disky nálezy obsahují)")), "CheckBox2");
    CheckBox2->setToolTip(
        Hint("Místo jednotlivých souborů ukáže disky\r\ns počtem nálezů a jejich velikostí v MB"));
    group1->addWidget(CheckBox2);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    auto* buttons = new QVBoxLayout;
    BitBtn26 = Named(new QPushButton(FromUtf8("&Start")), "BitBtn26");
    BitBtn26->setToolTip(FromUtf8("Začít hledat"));
    BitBtn1 = Named(new QPushButton(FromUtf8("Sto&p")), "BitBtn1");
    BitBtn1->setToolTip(FromUtf8("Zastavit hledání"));
    // Neither button is auto-default, so Enter in Edit1 reaches only the returnPressed handler and
    // does not also press a button.
    for (QPushButton* b : {BitBtn26, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    Label1 = Named(new QLabel(QStringLiteral("0")), "Label1");
    Label1->setToolTip(FromUtf8("Počet nalezených záznamů..."));
    Label1->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; font-size: 20pt; }"));
    Label1->setMinimumWidth(90);
    Label1->setAlignment(Qt::AlignCenter);
    top->addWidget(Label1);
    layout->addLayout(top);

    auto* progressRow = new QHBoxLayout;
    ALProgressBar1 = new PercentBar; // named ALProgressBar1 by its class
    ALProgressBar1->ShowText(false);
    ALProgressBar1->setFixedHeight(8);
    progressRow->addWidget(ALProgressBar1, 1);
    Animate1 = Named(new FindAnimation, "Animate1");
    progressRow->addWidget(Animate1);
    layout->addLayout(progressRow);

    GroupBox2 = Named(new QGroupBox(FromUtf8("Nalezeno :")), "GroupBox2");
    ListView1 = Named(new QTreeView, "ListView1");
    ListView1->setModel(results_);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setToolTip(Hint("Kliknutím se zobrazí podrobné informace\r\no souboru v hlavním okně..."));
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, 255);
    ListView1->setColumnWidth(1, 160);
    ListView1->setColumnWidth(2, 122);
    ListView1->setColumnHidden(FindResultModel::kNumberColumn, true);
    ListView1->setMinimumSize(560, 260);
    // Disabled until a search has found something.
    ListView1->setEnabled(false);
    ListView2 = Named(new QTreeWidget, "ListView2");
    ListView2->setHeaderLabels({FromUtf8("disk"), FromUtf8("nálezů"), FromUtf8("MB")});
    ListView2->setRootIsDecorated(false);
    ListView2->setUniformRowHeights(true);
    UseFontRowHeight(*ListView2);
    ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView2->setColumnWidth(0, 300);
    ListView2->setColumnWidth(1, 100);
    // ListView2 shares ListView1's minimum size, so the two take the same space when CheckBox2
    // swaps them.
    ListView2->setMinimumSize(ListView1->minimumSize());
    ListView2->hide();
    auto* group2 = new QVBoxLayout(GroupBox2);
    group2->addWidget(ListView1);
    group2->addWidget(ListView2);
    layout->addWidget(GroupBox2, 1);
    // The fixed size follows the controls; the caption must still show whole.
    ReserveTitleWidth(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Returns a copy, so the caller's vector is unaffected by later searches or sorts.
std::vector<std::size_t> TForm7::ResultNumbers() const
{
    return results_->Numbers();
}

// ---- Opening ----

void TForm7::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TForm7::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm7::FormActivate()
{
    // Mid-search, activation leaves the selection and the list's enabled state alone; the end of
    // the search sets them.
    if (searching_)
        return;
    {
        // Clearing the selection must not count as choosing a row.
        const QSignalBlocker block(ListView1->selectionModel());
        ListView1->selectionModel()->clear();
    }
    ListView1->viewport()->update();
    Edit1->setFocus();
    // The list accepts clicks only when it has rows.
    ListView1->setEnabled(results_->rowCount() > 0);
}

bool TForm7::ByDisk() const
{
    return CheckBox2->isChecked();
}

void TForm7::CheckBox2Click()
{
    // Exactly one of the two views is visible, following CheckBox2.
    ListView1->setVisible(!ByDisk());
    ListView2->setVisible(ByDisk());
    // Mid-search the rows come when it ends.
    if (!searching_)
        FillDiskRows();
}

void TForm7::FillDiskRows()
{
    ListView2->clear();
    if (!ByDisk())
        return;
    // In record order, so that disks with equal hits stand as the catalog first names them,
    // whatever column the record rows are sorted by.
    std::vector<std::size_t> numbers = results_->Numbers();
    // Sorts a copy; the result rows keep the order chosen by column clicks.
    std::sort(numbers.begin(), numbers.end());
    QList<QTreeWidgetItem*> rows;
    for (const DiskHits& disk : HitsByDisk(page_.Table(), numbers)) {
        auto* row = new QTreeWidgetItem(
            {FromCp1250(disk.label), QString::number(disk.hits), FromUtf8(FormatMegabytes(disk.bytes))});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
    }
    ListView2->addTopLevelItems(rows);
}

void TForm7::ClearResults()
{
    // Emptying the results mid-search also stops the search. The loop then breaks at its next
    // check, before appending another slice of numbers taken from the old table.
    if (searching_)
        stopRequested_ = true;
    results_->Clear();
    ListView2->clear();
    Label1->setText(QStringLiteral("0"));
    ListView1->setEnabled(false);
}

void TForm7::Edit1Change()
{
    // Start needs a keyword and no running search; Stop is enabled only during a search.
    BitBtn26->setEnabled(!Edit1->text().isEmpty() && !searching_);
    BitBtn1->setEnabled(searching_);
}

// ---- Searching ----

void TForm7::BitBtn26Click()
{
    // The flag is cleared first, because done() sets it on every close and an earlier Stop may
    // have left it set.
    stopRequested_ = false;
    searching_ = true;
    BitBtn1->setEnabled(true);
    BitBtn26->setEnabled(false);
    {
        // Selection signals are blocked while the model empties, so the clearing does not reach
        // the row-choice handler.
        const QSignalBlocker block(ListView1->selectionModel());
        results_->Clear();
    }
    ListView2->clear();
    // A new search comes in record number order; a column click sorts it again.
    ListView1->header()->setSortIndicatorShown(false);
    Animate1->Play();
    Label1->setText(QStringLiteral("0"));
    ListView1->setEnabled(false);

    const CatalogTable& table = page_.Table();
    // The keyword is converted with ToCp1250 and the matcher is built once for the whole run;
    // CheckBox1 decides case sensitivity.
    const CatalogMatcher matcher(ToCp1250(Edit1->text()), CheckBox1->isChecked());
    const std::size_t count = table.Count();
    std::vector<std::size_t> found;
    // Record numbers start at 1. With 5000 records the slices are 1–2048, 2049–4096 and 4097–5000,
    // and the bar and counter move after each one.
    for (std::size_t first = 1; first <= count; first += kSlice) {
        // Stop, Esc, a close or a reload takes effect here, before the next slice, so hits found
        // so far are kept.
        QCoreApplication::processEvents();
        if (stopRequested_)
            break;
        const std::size_t last = std::min(count, first + kSlice - 1);
        // Reused for every slice, so Append receives only that slice's new hits.
        found.clear();
        for (std::size_t number = first; number <= last; ++number)
            if (matcher.Matches(table, number))
                found.push_back(number);
        results_->Append(found);
        Label1->setText(QString::number(results_->rowCount()));
        ALProgressBar1->SetPosition(CatalogAddProgress(last, count));
    }
    // One more pass of the event loop lets the final count and bar be painted, and any pending
    // stop be handled, before the controls return to idle.
    QCoreApplication::processEvents();

    searching_ = false;
    BitBtn1->setEnabled(false);
    BitBtn26->setEnabled(!Edit1->text().isEmpty());
    ALProgressBar1->SetPosition(0);
    Animate1->Stop();
    // The per-disk rows are filled now, since CheckBox2Click skips this during a search.
    FillDiskRows();
    // A search stopped before any hit also ends here, with the not-found message.
    if (results_->rowCount() > 0)
        ListView1->setEnabled(true);
    else
        platform_.ShowMessage(this, FromUtf8("Požadovaný záznam nebyl nalezen."));
    Edit1->setFocus();
}

void TForm7::BitBtn1Click()
{
    // Only raises the flag; the loop acts on it before its next slice.
    stopRequested_ = true;
}

void TForm7::keyPressEvent(QKeyEvent* event)
{
    if (!EscapePressesCancel(*event, *BitBtn1))
        QDialog::keyPressEvent(event);
}

void TForm7::reject()
{
    // Mid-search, closing only stops the search and the window stays open.
    if (searching_) {
        BitBtn1Click();
        return;
    }
    QDialog::reject();
}

void TForm7::done(int result)
{
    // Closing by the title bar mid-search: the search ends before the next slice.
    stopRequested_ = true;
    QDialog::done(result);
}

// ---- Results ----

void TForm7::ListView1ColumnClick(int column)
{
    // Clicking the same column flips the direction; a new column starts ascending. For example,
    // column 1 then column 1 again gives descending, and then column 2 gives ascending.
    if (column == resultSortColumn_) {
        resultSortDescending_ = !resultSortDescending_;
    } else {
        resultSortColumn_ = column;
        resultSortDescending_ = false;
    }
    results_->SortRows(resultSortColumn_, resultSortDescending_);
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setSortIndicator(resultSortColumn_,
                                          resultSortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TForm7::ListView1SelectItem()
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // Ignored mid-search and when the selection is empty, for example after it has been cleared.
    if (rows.isEmpty() || searching_)
        return;
    // The row index maps to a record through the model's current order, so sorted rows still pick
    // the right record.
    const std::size_t number = results_->Numbers()[static_cast<std::size_t>(rows.front().row())];
    const CatalogTable& table = page_.Table();
    // A number outside the table is skipped rather than shown.
    if (number < 1 || number > table.Count())
        return;
    page_.ShowRecordDetails(number);
    // The one difference from the catalog list's own filling: a checksum that is not a number
    // shows as a single space.
    if (!CrcHexText(table.Field(number, CatalogField::Crc)))
        if (auto* crc = page_.findChild<QLineEdit*>(QStringLiteral("Edit24")))
            crc->setText(QStringLiteral(" "));

    CatalogListModel& list = page_.ListModel();
    // A negative row falls back to the first row of the list.
    int row = list.RowOfRecord(number);
    if (row < 0)
        row = 0;
    QTreeView* view = page_.ListView();
    // An empty list has no index to select or scroll to.
    if (list.rowCount() > 0) {
        const QModelIndex index = list.index(row, 0);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        view->scrollTo(index);
        view->setFocus();
    }
    // The dialog closes once the record is shown and selected on the catalog tab.
    accept();
}

} // namespace korvan::ui
