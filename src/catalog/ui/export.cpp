/*
 * Gathers the record numbers of the catalog list's marked rows, or of every row when none is
 * marked, and writes them with WriteCatalogExport in the format picked by the radio buttons.
 * ShowForCatalog asks ConfirmOpening before running the modal dialog, and BitBtn1Click does the
 * whole export inside one click. The dialog closes when the export succeeds or when an overwrite
 * is declined, and stays open to report a failure. Progress is measured against the full row
 * count, so exporting only some rows fills the bar only as far as the last marked row.
 */
#include "catalog/ui/export.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogExport.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/DialogPlacement.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/StatusIndicators.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

namespace korvan::ui {

TForm10::TForm10(IPlatform& platform, CatalogPage& page, QWidget* parent)
    : QDialog(parent), platform_(platform), page_(page)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(FromUtf8("Export katalogu"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(FromUtf8("Výstupní formát"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* group = new QVBoxLayout(GroupBox1);
    RadioButton1 = new QRadioButton(QStringLiteral("HTML"));
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(FromUtf8("CSV (Excel atd...)"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    group->addWidget(RadioButton1);
    group->addWidget(RadioButton2);
    layout->addWidget(GroupBox1);
    BitBtn1 = new QPushButton(FromUtf8("&Start"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(BitBtn1);
    ALProgressBar1 = new PercentBar; // named ALProgressBar1 by its class
    ALProgressBar1->ShowText(false);
    ALProgressBar1->setFixedHeight(6);
    layout->addWidget(ALProgressBar1);
    // The fixed size follows the controls; the caption must still show whole.
    ReserveTitleWidth(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(260);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm10::BitBtn1Click);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { OpenHelpTopic(platform_, kHelpCatalogExport); });
}

TForm10::~TForm10() = default;

void TForm10::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOverParent(*this);
}

bool TForm10::ConfirmOpening()
{
    // Any marked row means a selection export, so there is nothing to ask.
    if (page_.ListModel().AnyMarked())
        return true;
    return platform_.Potvrzeni(this,
                               FromUtf8("Nejsou vybrány žádné soubory.Chcete exportovat CELÝ katalog ??"));
}

void TForm10::ShowForCatalog()
{
    if (ConfirmOpening())
        platform_.ExecDialog(this);
}

void TForm10::BitBtn1Click()
{
    // Start stays disabled for the whole run, because processEvents in the callback would
    // otherwise let a second click begin another export into the same file.
    BitBtn1->setEnabled(false);
    const CatalogListModel& list = page_.ListModel();
    // Decided once before the loop, so every row is tested against the same rule.
    const bool all = !list.AnyMarked();
    // The records to write in list order, and each one's position in the list for the bar.
    std::vector<std::size_t> numbers;
    std::vector<std::size_t> positions;
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        if (all || list.IsMarked(row)) {
            numbers.push_back(list.RecordNumberAt(row));
            // Positions are row index plus one. For example, marked rows at indices 4 and 9 of 10
            // give positions 5 and 10, so the bar is full once the last row is written.
            positions.push_back(static_cast<std::size_t>(row) + 1);
        }
    }
    const ExportFormat format = RadioButton2->isChecked() ? ExportFormat::Csv : ExportFormat::Html;
    const std::filesystem::path target = ExportFileName(page_.Table().CatalogPath, format);

    // The error_code overload keeps a path that cannot be examined from throwing; it then counts
    // as absent. symlink_status also makes a dangling link count as an existing file.
    std::error_code exists;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, exists)) &&
        !platform_.Potvrzeni(this, FromUtf8("Soubor již existuje. Přepsat ??"))) {
        // Declining the overwrite closes the dialog without writing anything, and Start is enabled
        // again for the next opening.
        BitBtn1->setEnabled(true);
        accept();
        return;
    }

    int shown = 0;
    const std::error_code ec =
        WriteCatalogExport(format, target, page_.Table(), numbers, [&](std::size_t written) {
            // The callback's count of written records starts at 1, so written - 1 picks that
            // record's list position. CatalogAddProgress turns the position and the total row
            // count into the bar value.
            const int position = CatalogAddProgress(positions[written - 1], static_cast<std::size_t>(rows));
            // The window is given a moment only when the bar moves: a 100 000-row export stays quick.
            if (position != shown) {
                shown = position;
                ALProgressBar1->SetPosition(position);
                QCoreApplication::processEvents();
            }
        });
    // The bar is reset after success and after failure alike, so the next opening starts empty.
    ALProgressBar1->SetPosition(0);
    BitBtn1->setEnabled(true);
    // On failure the dialog stays open, so the user can try again or pick the other format.
    if (ec) {
        // The old file, if any, is untouched: the export writes beside it and replaces it only whole.
        platform_.ShowMessage(this, FromUtf8("Export se nezdařil:\n") + FromPath(target) +
                                        QStringLiteral("\n") + FromUtf8(ec.message()));
        return;
    }
    accept();
}

} // namespace korvan::ui
