/*
 * Wraps a one-column tree of checkable file names and three buttons that check all, check none, or
 * invert the checks. The bulk_ flag is raised while this code changes many check marks itself, so
 * the per-item itemChanged signal does not emit ChecksChanged once per row; each bulk operation
 * emits a single signal instead. Fill replaces every item and enables the buttons only when there
 * are names, and it emits nothing. The row accessors index top-level items directly and expect a
 * row from 0 to Count()-1.
 */
#include "tagedit/ui/FileCheckList.h"

#include "shell/ui/FontRows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
QPushButton* MakeButton(const char* caption, int number, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    // The name is "BitBtn<number>". The button starts disabled until Fill finds names.
    button->setObjectName(QStringLiteral("BitBtn%1").arg(number));
    button->setEnabled(false);
    return button;
}
} // namespace

FileCheckList::FileCheckList(int listNumber, int allButton, int noneButton, int invertButton, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FileCheckList%1").arg(listNumber));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView%1").arg(listNumber));
    list_->setColumnCount(1);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setSortingEnabled(false); // Fill puts the names in order
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(0, 400);
    UseFontRowHeight(*list_);

    all_ = MakeButton("&Vše", allButton, this);
    none_ = MakeButton("&Nic", noneButton, this);
    invert_ = MakeButton("&Obrátit", invertButton, this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all_);
    buttons->addWidget(none_);
    buttons->addWidget(invert_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(all_, &QPushButton::clicked, this, &FileCheckList::AllClicked);
    connect(none_, &QPushButton::clicked, this, &FileCheckList::NoneClicked);
    connect(invert_, &QPushButton::clicked, this, &FileCheckList::InvertClicked);
    connect(list_, &QTreeWidget::itemChanged, this, &FileCheckList::ItemChanged);
}

void FileCheckList::Fill(const QStringList& names)
{
    // The refill raises no signal at all, so an owner refreshes its own state afterwards, as
    // RenameFillPage::FileListsRefreshed does.
    bulk_ = true;
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& name : names) {
        auto* item = new QTreeWidgetItem(QStringList{name});
        // Each item can be checked by the user and starts checked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        items << item;
    }
    // All items are added in one call, in the order of names; sorting is off, so that order stays.
    list_->addTopLevelItems(items);
    bulk_ = false;
    // An empty name list disables all three buttons.
    const bool any = !names.isEmpty();
    all_->setEnabled(any);
    none_->setEnabled(any);
    invert_->setEnabled(any);
}

int FileCheckList::Count() const
{
    return list_->topLevelItemCount();
}

QString FileCheckList::ItemText(int row) const
{
    // There is no bounds check: a row outside 0..Count()-1 gives a null item.
    return list_->topLevelItem(row)->text(0);
}

bool FileCheckList::ItemChecked(int row) const
{
    return list_->topLevelItem(row)->checkState(0) == Qt::Checked;
}

void FileCheckList::SetItemChecked(int row, bool checked)
{
    list_->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Stops at the first checked row. An empty list gives false.
bool FileCheckList::AnyFileChecked() const
{
    for (int row = 0; row < Count(); ++row)
        if (ItemChecked(row))
            return true;
    return false;
}

// Names come back in list order, with unchecked rows skipped.
QStringList FileCheckList::CheckedNames() const
{
    QStringList names;
    for (int row = 0; row < Count(); ++row)
        if (ItemChecked(row))
            names << ItemText(row);
    return names;
}

// SetAll emits nothing itself; each caller chooses which signal follows.
void FileCheckList::SetAll(bool checked)
{
    bulk_ = true;
    for (int row = 0; row < Count(); ++row)
        SetItemChecked(row, checked);
    bulk_ = false;
}

void FileCheckList::AllClicked()
{
    SetAll(true);
    emit ChecksChanged();
}

void FileCheckList::NoneClicked()
{
    SetAll(false);
    // NoneChecked is emitted instead of ChecksChanged, so listeners can disable their run buttons
    // without asking the list again.
    emit NoneChecked();
}

void FileCheckList::InvertClicked()
{
    bulk_ = true;
    for (int row = 0; row < Count(); ++row)
        SetItemChecked(row, !ItemChecked(row));
    bulk_ = false;
    emit ChecksChanged();
}

// itemChanged fires for any change to an item, not only its check mark. It is forwarded only
// outside a bulk change.
void FileCheckList::ItemChanged(QTreeWidgetItem*, int)
{
    if (!bulk_)
        emit ChecksChanged();
}

} // namespace korvan::ui
