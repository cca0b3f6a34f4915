/*
 * Builds the modal preview dialog: a three-column list (before, marker, after), a playlists box
 * hidden by default, and two buttons that accept or reject. FillPreview clears the list and adds
 * rows through AddRow, which colours rows that have a problem or notes and gives them tooltips.
 * AppendPlaylistRows adds rows after those and reveals the box. ShowPreview runs the dialog
 * through the platform and reports acceptance. The row accessors read the list back as displayed,
 * after any sort.
 */
#include "tagedit/ui/nahled1.h"

#include "shell/ui/FontRows.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"

#include <QBrush>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan::ui {

namespace {
// "=>" whole in its cells and its header, with the style's margins on both sides, in any font.
int MarkerColumnWidth(const QTreeWidget& list)
{
    const QString marker = QStringLiteral("=>");
    // The margin is the style's focus-frame margin plus one pixel, and four of them are added: two
    // on each side of the text.
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    const int cell = list.fontMetrics().horizontalAdvance(marker) + 4 * margin;
    // Example: a style margin of 2 gives 3, so "=>" at 14 px needs 26; with a header hint of 30
    // the column is 30. Widths never go below 24.
    return std::max({24, cell, list.header()->sectionSizeHint(1)});
}
} // namespace

TForm2::TForm2(IPlatform& platform, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      platform_(platform)
{
    InstallHelpKey(*this, platform_, kHelpPreview);
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8("Náhled..."));
    setModal(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel1"));
    frame->setFrameShape(QFrame::NoFrame); // the list draws its own frame; a panel's adds a line under it
    ListView1 = new QTreeWidget(frame);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(3);
    // An empty list gives the window's own captions and puts "=>" in the header of column 2.
    SetColumnTitles({});
    ListView1->header()->setMinimumSectionSize(16); // the marker column is narrower than Qt's default
    ListView1->setColumnWidth(0, 250);
    // The width is computed after the headers are set, because sectionSizeHint(1) depends on the
    // "=>" header.
    ListView1->setColumnWidth(1, MarkerColumnWidth(*ListView1));
    ListView1->setColumnWidth(2, 249);
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setUniformRowHeights(true);
    UseFontRowHeight(*ListView1);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(ListView1);

    BitBtn1 = new QPushButton(QString::fromUtf8("&Proveď"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QString::fromUtf8("&Zrušit"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    CheckBox1 = new QCheckBox(QString::fromUtf8("Upravit i playlisty"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box stays hidden until AppendPlaylistRows receives rows.
    CheckBox1->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttons);
    resize(557, 383);
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // accept and reject set the result code that ShowPreview compares with QDialog::Accepted.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::SetColumnTitles(const QStringList& titles)
{
    // Any count other than exactly two, whether empty or three, uses both default captions; the
    // middle header is always "=>".
    const bool own = titles.size() != 2;
    ListView1->setHeaderLabels({own ? QString::fromUtf8("Původní soubor / ID3 tag") : titles[0],
                                QStringLiteral("=>"),
                                own ? QString::fromUtf8("Nově vytvořené názvy / ID3 tagy") : titles[1]});
}

void TForm2::FillPreview(PreviewSort sort, const std::vector<PreviewRow>& rows,
                         const std::function<void()>& processMessages, const QStringList& titles)
{
    SetColumnTitles(titles);
    // With sorting off, rows stay in the given order; ByColumn1 sorts once at the end, so rows
    // appended later are not re-sorted.
    ListView1->setSortingEnabled(false);
    // Repainting is suspended only while the old rows are removed.
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    ListView1->setUpdatesEnabled(true);
    // The box is hidden at every filling, so a box from an earlier rename run does not carry over
    // and UpdatePlaylists returns true.
    CheckBox1->setVisible(false);
    for (const PreviewRow& row : rows) {
        AddRow(row);
        if (processMessages)
            processMessages();
    }
    if (sort == PreviewSort::ByColumn1) {
        ListView1->sortItems(0, Qt::AscendingOrder);
        ListView1->header()->setSortIndicatorShown(false);
    }
}

void TForm2::AddRow(const PreviewRow& row)
{
    auto* item =
        new QTreeWidgetItem(ListView1, {FromUtf8(row.before), FromUtf8(row.marker), FromUtf8(row.after)});
    // The reason is row.reason, or NameProblemReason(row.problem) when that is empty; a flagged
    // row shows no notes, because notes are handled only in the else branch.
    if (row.Flagged()) {
        const QString reason = FromUtf8(row.reason.empty() ? NameProblemReason(row.problem) : row.reason);
        for (int column = 0; column < 3; ++column) {
            item->setForeground(column, QBrush(Qt::red));
            item->setToolTip(column, reason);
        }
    } else if (!row.notes.empty()) {
        QStringList notes;
        for (const std::string& note : row.notes)
            notes << FromUtf8(note);
        const QString tip = notes.join(QLatin1Char('\n'));
        // The marker gets " !" so noted rows stand out without colour; for example "=>" becomes
        // "=> !".
        item->setText(1, item->text(1) + QStringLiteral(" !"));
        for (int column = 0; column < 3; ++column) {
            // All three cells share one colour, distinct from the red of flagged rows, and one
            // tooltip with the notes on separate lines.
            item->setForeground(column, QBrush(QColor(0x99, 0x55, 0x00)));
            item->setToolTip(column, tip);
        }
    }
}

void TForm2::AppendPlaylistRows(const std::vector<PreviewRow>& rows)
{
    for (const PreviewRow& row : rows)
        AddRow(row);
    // An empty list leaves the box as FillPreview left it: hidden.
    if (!rows.empty()) {
        CheckBox1->setChecked(true);
        CheckBox1->setVisible(true);
    }
}

bool TForm2::UpdatePlaylists() const
{
    // A hidden box gives true, as does a ticked one; only a shown and cleared box gives false.
    return CheckBox1->isHidden() || CheckBox1->isChecked();
}

bool TForm2::ShowPreview()
{
    // Closing any way other than "&Proveď" yields a result other than Accepted, so this returns
    // false.
    return platform_.ExecDialog(this) == QDialog::Accepted;
}

int TForm2::RowCount() const
{
    return ListView1->topLevelItemCount();
}

QStringList TForm2::RowTexts(int row) const
{
    const QTreeWidgetItem* item = ListView1->topLevelItem(row);
    // A row index out of range gives an empty list instead of dereferencing null.
    if (item == nullptr)
        return {};
    return {item->text(0), item->text(1), item->text(2)};
}

QString TForm2::RowTip(int row) const
{
    const QTreeWidgetItem* item = ListView1->topLevelItem(row);
    // The tooltip is taken from column 0; AddRow gives all three columns the same one.
    return item == nullptr ? QString() : item->toolTip(0);
}

bool PreviewRequested(bool fromPreviewButton, const Settings& settings)
{
    return fromPreviewButton || settings.previewFirst;
}

} // namespace korvan::ui
