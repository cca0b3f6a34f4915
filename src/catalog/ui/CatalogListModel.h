#pragma once
// The rows of the catalog list (ListView6): one row per loaded record, with a check box on column 0.
// Columns: 0 "skladba" (file name), 1 "album (adresář)" (folder name), 2 "disk", and 3 the record
// number, which the view keeps hidden. The model holds only the display order and the marks; the
// texts come from the CatalogTable when a row is painted, so 100 000 rows cost a few megabytes.

#include "catalog/CatalogRecordTexts.h"
#include "catalog/CatalogTable.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvan::ui {

// The text a list cell shows of a catalog field. A field of megabytes (a damaged or hostile
// catalog) took seconds to lay out at every paint of its row, and no cell shows more than its
// first thousand characters anyway.
QString CatalogCellText(std::string_view cp1250);

class CatalogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kNumberColumn = static_cast<int>(CatalogListColumn::Number);

    explicit CatalogListModel(const CatalogTable& table, QObject* parent = nullptr);

    // One row per record of the table, in file order, none marked.
    void Reload();
    // No rows at all. Called before the table is loaded or cleared: every paint, sort or hint that
    // an event-loop turn brings while the table changes then reads nothing from it. Reload() ends it.
    void Empty();

    // Sorts the rows by a column's texts with the catalog compare rule (column 3 sorts the number
    // texts the same way); rows with equal texts keep their order. Selection follows the rows.
    void SortRows(int column, bool descending);

    std::size_t RecordNumberAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // -1 when the record has no row.
    int RowOfRecord(std::size_t number) const;
    bool IsMarked(int row) const;
    void SetMarked(int row, bool marked);
    bool AnyMarked() const { return markedCount_ > 0; }
    // The numbers of the marked records, in list order.
    std::vector<std::size_t> MarkedRecordNumbers() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A row was marked or unmarked.
    void MarksChanged();

private:
    const CatalogTable& table_;
    std::vector<uint32_t> rows_;  // record number of each row
    std::vector<uint8_t> marked_; // by record number (index 0 unused)
    std::size_t markedCount_ = 0;
    QIcon icon_;
};

} // namespace korvan::ui
