/*
 * Backs the catalog list. rows_ maps each view row to a 1-based record number. marked_ holds a
 * flag per record number, with index 0 unused, and markedCount_ counts the set flags. Cell texts
 * are fetched from the table on every data() call and capped before conversion. Reload and Empty
 * reset rows and marks together. Because marks are keyed by record number, SortRows only reorders
 * rows_ and moves the persistent indexes.
 */
#include "catalog/ui/CatalogListModel.h"

#include "catalog/CatalogRecordTexts.h"
#include "shell/ui/QtText.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <numeric>

namespace korvan::ui {

QString CatalogCellText(std::string_view cp1250)
{
    // The cut is made on bytes before conversion, which bounds the work; each Windows-1250
    // character is one byte, so 1024 bytes are 1024 characters.
    constexpr std::size_t kLongestCellText = 1024;
    return FromCp1250(cp1250.substr(0, kLongestCellText));
}

CatalogListModel::CatalogListModel(const CatalogTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    // Without an application style, no icon is set and rows show none.
    if (QApplication::style() != nullptr)
        icon_ = QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
}

void CatalogListModel::Reload()
{
    beginResetModel();
    rows_.resize(table_.Count());
    // Rows start in file order, e.g. three records give rows_ [1,2,3] and a marked_ of size 4.
    std::iota(rows_.begin(), rows_.end(), uint32_t{1});
    marked_.assign(table_.Count() + 1, 0);
    markedCount_ = 0;
    endResetModel();
    emit MarksChanged();
}

void CatalogListModel::Empty()
{
    // Returning early avoids a needless model reset, which would drop the view's selection and
    // scroll state.
    if (rows_.empty() && markedCount_ == 0)
        return;
    beginResetModel();
    rows_.clear();
    // marked_ keeps only its unused slot 0; with no rows, nothing indexes past it.
    marked_.assign(1, 0);
    markedCount_ = 0;
    endResetModel();
    emit MarksChanged();
}

void CatalogListModel::SortRows(int column, bool descending)
{
    if (column < 0 || column >= columnCount())
        return;
    // Persistent indexes are recorded by record number before sorting, since their rows are about
    // to move.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<uint32_t> persistentRecords;
    persistentRecords.reserve(static_cast<std::size_t>(persistent.size()));
    for (const QModelIndex& index : persistent)
        persistentRecords.push_back(rows_[static_cast<std::size_t>(index.row())]);

    SortRecordNumbers(table_, rows_, column, descending);

    // rowOf inverts the sorted rows_, and each persistent index moves to its record's new row in
    // the same column. E.g. rows_ [1,2,3] sorted to [3,1,2] give rowOf[3]=0, so an index on row 2
    // moves to row 0.
    std::vector<int> rowOf(table_.Count() + 1, -1);
    for (std::size_t row = 0; row < rows_.size(); ++row)
        rowOf[rows_[row]] = static_cast<int>(row);
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const QModelIndex& from = persistent[i];
        changePersistentIndex(from,
                              index(rowOf[persistentRecords[static_cast<std::size_t>(i)]], from.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CatalogListModel::RowOfRecord(std::size_t number) const
{
    // A linear search over rows_, since no reverse map is kept between sorts.
    const auto it = std::find(rows_.begin(), rows_.end(), number);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

bool CatalogListModel::IsMarked(int row) const
{
    return row >= 0 && row < rowCount() && marked_[RecordNumberAt(row)] != 0;
}

void CatalogListModel::SetMarked(int row, bool marked)
{
    // A row out of range or a mark already in the asked state changes nothing, which keeps
    // markedCount_ equal to the set flags.
    if (row < 0 || row >= rowCount() || IsMarked(row) == marked)
        return;
    marked_[RecordNumberAt(row)] = marked ? 1 : 0;
    markedCount_ = marked ? markedCount_ + 1 : markedCount_ - 1;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit MarksChanged();
}

std::vector<std::size_t> CatalogListModel::MarkedRecordNumbers() const
{
    std::vector<std::size_t> numbers;
    numbers.reserve(markedCount_);
    // rows_ is walked rather than marked_, so the numbers come in the current display order.
    for (uint32_t number : rows_)
        if (marked_[number] != 0)
            numbers.push_back(number);
    return numbers;
}

int CatalogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CatalogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kNumberColumn + 1;
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::size_t number = RecordNumberAt(index.row());
    // A row never outlives its record (Empty() comes first); this only keeps a slip harmless.
    if (number > table_.Count())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // scratch gives CatalogListText storage for a text it builds, and the view is converted
        // before scratch goes out of scope.
        std::string scratch;
        return CatalogCellText(
            CatalogListText(table_, number, static_cast<CatalogListColumn>(index.column()), scratch));
    }
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return marked_[number] != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (index.column() == 0)
            return icon_;
        return {};
    default:
        return {};
    }
}

bool CatalogListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked unmarks. The call returns true even when the mark did not
    // change.
    SetMarked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CatalogListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant CatalogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 3, the hidden number column, gets an empty header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QString::fromUtf8("skladba");
    case 1:
        return QString::fromUtf8("album (adresář)");
    case 2:
        return QString::fromUtf8("disk");
    default:
        return QString();
    }
}

} // namespace korvan::ui
