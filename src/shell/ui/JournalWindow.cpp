/*
 * Reload stores the batches in the same order as it adds the rows, so a row index is also an index
 * into batches_, which ChosenBatch relies on. The free functions render a batch's fields as Czech
 * text, falling back to the journal's own text when a code or time is unknown. The Undo button is
 * enabled only while a row is current, and it emits UndoRequested only when that row maps to a
 * stored batch.
 */
#include "shell/ui/JournalWindow.h"

#include "shell/ui/FontRows.h"
#include "shell/ui/QtText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace korvan::ui {

namespace {
// kColumns is the number of columns, not a column itself.
enum Column { kTime, kOperation, kFiles, kState, kColumns };

// The operations the program and korvan2-cli journal, in the window's words.
constexpr std::array<std::pair<const char*, const char*>, 10> kOperationNames = {{
    {"tag set", "Zápis tagů"},
    {"tag remove", "Odstranění tagů"},
    {"page0 save", "Uložení tagu"},
    {"page0 remove", "Odstranění tagu"},
    {"rename", "Přejmenování podle tagů"},
    {"fill", "Tagy z názvů souborů"},
    {"replace names", "Nahrazení v názvech"},
    {"replace tags", "Nahrazení v tazích"},
    {"catalog delete", "Smazání z katalogu"},
    {"undo", "Vrácení změny"},
}};
} // namespace

QString BatchStateText(BatchState state)
{
    switch (state) {
    case BatchState::Done:
        return QStringLiteral("hotovo");
    case BatchState::Stopped:
        return QString::fromUtf8("přerušeno");
    case BatchState::Open:
        return QString::fromUtf8("nedokončeno");
    case BatchState::Undone:
        return QString::fromUtf8("vráceno");
    case BatchState::PartlyUndone:
        return QString::fromUtf8("částečně vráceno");
    case BatchState::Damaged:
        return QString::fromUtf8("poškozeno");
    }
    // Reached only for a value outside the named cases; it shows as an empty cell.
    return {};
}

QString UndoVerdictText(UndoVerdict verdict)
{
    switch (verdict) {
    case UndoVerdict::Restore:
        return QString::fromUtf8("vrátí se");
    case UndoVerdict::Unchanged:
        return QString::fromUtf8("beze změny");
    case UndoVerdict::ChangedSince:
        return QString::fromUtf8("změněno od té doby");
    case UndoVerdict::Missing:
        return QString::fromUtf8("chybí");
    case UndoVerdict::NameTaken:
        return QString::fromUtf8("jméno je obsazeno");
    }
    return {};
}

QString OperationText(const std::string& operation)
{
    // A linear search over ten fixed pairs; the match must be exact, including case and spacing.
    for (const auto& [code, name] : kOperationNames)
        if (operation == code)
            return QString::fromUtf8(name);
    return FromUtf8(operation);
}

QString BatchTimeText(const std::string& started)
{
    const QString written = FromUtf8(started);
    const QDateTime time = QDateTime::fromString(written, Qt::ISODateWithMs);
    // A time that Qt cannot read as ISO 8601 is returned as written rather than as an empty cell.
    if (!time.isValid())
        return written;
    // The time is converted to the machine's zone and shown with day and month without leading
    // zeros and a 24-hour clock.
    return time.toLocalTime().toString(QStringLiteral("d.M.yyyy HH:mm:ss"));
}

JournalWindow::JournalWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(QString::fromUtf8("Deník změn"));
    setModal(true);

    BatchList = new QTreeWidget(this);
    BatchList->setObjectName(QStringLiteral("BatchList"));
    BatchList->setColumnCount(kColumns);
    BatchList->setHeaderLabels({QString::fromUtf8("Čas"), QStringLiteral("Operace"),
                                QStringLiteral("Soubory"), QStringLiteral("Stav")});
    BatchList->setRootIsDecorated(false);
    BatchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BatchList->setSelectionMode(QAbstractItemView::SingleSelection);
    BatchList->setUniformRowHeights(true);
    // Only the first three columns get a width; the state column takes the rest.
    BatchList->setColumnWidth(kTime, 140);
    BatchList->setColumnWidth(kOperation, 180);
    BatchList->setColumnWidth(kFiles, 60);
    UseFontRowHeight(*BatchList);

    UndoButton = new QPushButton(QString::fromUtf8("&Vrátit změnu"), this);
    UndoButton->setObjectName(QStringLiteral("UndoButton"));
    CloseButton = new QPushButton(QString::fromUtf8("&Zavřít"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(UndoButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BatchList, 1);
    layout->addLayout(buttons);
    resize(540, 320);

    connect(BatchList, &QTreeWidget::currentItemChanged, this, &JournalWindow::UpdateButtons);
    // A double-click goes through the button, so it does nothing while the button is disabled and
    // otherwise follows the same path as a click.
    connect(BatchList, &QTreeWidget::itemDoubleClicked, UndoButton, &QPushButton::click);
    connect(UndoButton, &QPushButton::clicked, this, [this] {
        // A current row past the end of batches_ yields no batch and therefore no signal.
        if (ChosenBatch())
            emit UndoRequested();
    });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

void JournalWindow::Reload(const std::filesystem::path& folder)
{
    // This is read before clear(), which drops the current item and with it the previous choice.
    const std::optional<BatchSummary> chosen = ChosenBatch();
    batches_ = ListBatches(folder);
    BatchList->clear();
    QTreeWidgetItem* current = nullptr;
    // Rows are appended in batches_ order, which keeps the row-to-batch indexing that ChosenBatch
    // uses.
    for (const BatchSummary& batch : batches_) {
        auto* item =
            new QTreeWidgetItem(BatchList, {BatchTimeText(batch.started), OperationText(batch.operation),
                                            QString::number(batch.files), BatchStateText(batch.state)});
        item->setTextAlignment(kFiles, Qt::AlignRight | Qt::AlignVCenter);
        // The command line or the window's action, and what spoilt a damaged batch.
        QString hint = FromUtf8(batch.action);
        if (!batch.problem.empty())
            hint += (hint.isEmpty() ? QString() : QStringLiteral("\n")) + FromUtf8(batch.problem);
        for (int column = 0; column < kColumns; ++column)
            item->setToolTip(column, hint);
        // The first row is the default, and a later row with the earlier batch's id replaces it.
        if (current == nullptr || (chosen && chosen->id == batch.id))
            current = item;
    }
    // With no batches this is null, which leaves no current row and the Undo button disabled.
    BatchList->setCurrentItem(current);
    UpdateButtons();
}

std::optional<BatchSummary> JournalWindow::ChosenBatch() const
{
    const int row = BatchList->indexOfTopLevelItem(BatchList->currentItem());
    // Row is -1 when nothing is current; the size check also guards against the list and batches_
    // falling out of step.
    if (row < 0 || static_cast<std::size_t>(row) >= batches_.size())
        return std::nullopt;
    return batches_[static_cast<std::size_t>(row)];
}

int JournalWindow::RowCount() const
{
    return BatchList->topLevelItemCount();
}

QStringList JournalWindow::RowTexts(int row) const
{
    const QTreeWidgetItem* item = BatchList->topLevelItem(row);
    // A row out of range gives an empty list.
    if (item == nullptr)
        return {};
    QStringList texts;
    for (int column = 0; column < kColumns; ++column)
        texts << item->text(column);
    return texts;
}

void JournalWindow::UpdateButtons()
{
    UndoButton->setEnabled(BatchList->currentItem() != nullptr);
}

} // namespace korvan::ui
