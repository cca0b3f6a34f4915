/*
 * Fills and shows the modal report of a disk's update or check. The caller first calls Fill with
 * the title, the summary line, the column captions and the rows, then calls ShowReport, whose
 * result says whether the update should be applied. Summary, RowCount and RowTexts read back what
 * is shown without opening the window. The same window is refilled for every report, so Fill
 * clears the previous rows and resets the buttons each time.
 */
#include "catalog/ui/CatalogReportWindow.h"

#include "shell/ui/FontRows.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/WidgetNames.h"

#include <QBrush>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
// The catalog tab's own topic: the report belongs to its buttons.
constexpr int kHelpContext = 10;

// The first column names the class, a "=>" column stands between the old and the new, the others
// hold paths; the last one takes what is left.
int ColumnWidth(int column, const QString& caption)
{
    // Only the columns before the last are sized here; the last one stretches. For the update's
    // five captions the widths are 150, 300, 32 and 300, and for the check's four they are 150,
    // 300 and 300.
    if (column == 0)
        return 150;
    return caption == QStringLiteral("=>") ? 32 : 300;
}
} // namespace

CatalogReportWindow::CatalogReportWindow(IPlatform& platform, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      platform_(platform)
{
    InstallHelpKey(*this, platform_, kHelpContext);
    setObjectName(QStringLiteral("FormReport"));
    setModal(true);

    Label1 = Named(new QLabel(this), "Label1");
    Label1->setWordWrap(true);
    ListView1 = Named(new QTreeWidget(this), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setUniformRowHeights(true);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setMinimumSectionSize(16); // the "=>" column is narrower than Qt's default
    UseFontRowHeight(*ListView1);

    BitBtn1 = Named(new QPushButton(QString::fromUtf8("&Proveď"), this), "BitBtn1");
    BitBtn2 = Named(new QPushButton(QString::fromUtf8("&Zrušit"), this), "BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListView1, 1);
    layout->addLayout(buttons);
    resize(880, 440);
    // The size is set before the move so that rect() already has the 880×440 size that the
    // centring uses.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void CatalogReportWindow::Fill(Kind kind, const QString& title, const QString& summary,
                               const QStringList& columns, const std::vector<Row>& rows)
{
    setWindowTitle(title);
    Label1->setText(summary);
    // A Notice hides "&Proveď", and that hidden button is also what ShowReport checks when it
    // decides whether to apply.
    const bool question = kind == Kind::Question;
    BitBtn1->setVisible(question);
    BitBtn2->setText(QString::fromUtf8(question ? "&Zrušit" : "&Zavřít"));
    // Enter answers with what leaves the catalog as it is unless the user picks "&Proveď".
    BitBtn1->setDefault(false);
    BitBtn2->setDefault(true);

    // Repaints stay off while the whole list is rebuilt, and the rows are added in a single call
    // rather than one at a time.
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    ListView1->setColumnCount(static_cast<int>(columns.size()));
    ListView1->setHeaderLabels(columns);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem(row.cells);
        for (int column = 0; column < row.cells.size(); ++column) {
            // A flagged row is red in every cell it has. The tip is also set on every cell, so
            // hovering anywhere on the row shows it.
            if (row.flagged)
                item->setForeground(column, QBrush(Qt::red));
            if (!row.tip.isEmpty())
                item->setToolTip(column, row.tip);
        }
        items << item;
    }
    ListView1->addTopLevelItems(items);
    // The bound is column + 1 so that the last column is skipped; it stretches to fill the width.
    for (int column = 0; column + 1 < ListView1->columnCount(); ++column)
        ListView1->setColumnWidth(column, ColumnWidth(column, columns[column]));
    ListView1->setUpdatesEnabled(true);
}

bool CatalogReportWindow::ShowReport()
{
    // A closed dialog still reports its child as visible to itself unless Fill hid that child. So
    // a Notice always returns false, even if it was accepted.
    return platform_.ExecDialog(this) == QDialog::Accepted && BitBtn1->isVisibleTo(this);
}

QString CatalogReportWindow::Summary() const
{
    return Label1->text();
}

int CatalogReportWindow::RowCount() const
{
    return ListView1->topLevelItemCount();
}

QStringList CatalogReportWindow::RowTexts(int row) const
{
    QStringList texts;
    // An index out of range has no item, which gives an empty list.
    if (const QTreeWidgetItem* item = ListView1->topLevelItem(row))
        for (int column = 0; column < item->columnCount(); ++column)
            texts << item->text(column);
    return texts;
}

} // namespace korvan::ui
