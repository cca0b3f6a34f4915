/*
 * Shows six caption and value rows in a fixed-size modal window and refills the values each time
 * the window is shown or becomes active again. The values are read from the page's current table
 * through the catalog statistics helpers. The constructor's rows table ties each caption to the
 * member that receives its value label, so every label FormActivate writes to already exists once
 * construction ends.
 */
#include "catalog/ui/informace.h"

#include "catalog/CatalogStatistics.h"
#include "catalog/ui/CatalogPage.h"
#include "shell/ui/DialogPlacement.h"
#include "shell/ui/Help.h"
#include "shell/ui/QtText.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvan::ui {

TForm8::TForm8(IPlatform& platform, CatalogPage& page, QWidget* parent)
    : QDialog(parent), platform_(platform), page_(page)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(FromUtf8("Informace o aktuálním katalogu"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each entry stores its new label through the QLabel** pointer, so adding a row takes one line
    // here plus one member.
    const struct {
        const char* caption;
        const char* name;
        QLabel** value;
    } rows[] = {
        {"Název: ", "Label7", &Label7},
        {"Změněno: ", "Label8", &Label8},
        {"Počet disků: ", "Label9", &Label9},
        {"Počet záznamů: ", "Label10", &Label10},
        {"Součet velikostí: ", "Label11", &Label11},
        {"Celkový čas: ", "Label12", &Label12},
    };
    int row = 0;
    for (const auto& r : rows) {
        // The caption and its value share the row index: the caption goes right-aligned in column
        // 0, the value in column 1.
        grid->addWidget(new QLabel(FromUtf8(r.caption)), row, 0, Qt::AlignRight);
        *r.value = new QLabel;
        (*r.value)->setObjectName(QString::fromLatin1(r.name));
        (*r.value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A bold copy of the label's own font, so only the values stand out and the captions keep
        // the normal weight.
        QFont bold = (*r.value)->font();
        bold.setBold(true);
        (*r.value)->setFont(bold);
        grid->addWidget(*r.value, row, 1);
        ++row;
    }
    layout->addLayout(grid);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("BitBtn1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // The fixed size follows the controls; the caption must still show whole.
    ReserveTitleWidth(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { OpenHelpTopic(platform_, kHelpCatalogInfo); });
}

TForm8::~TForm8() = default;

void TForm8::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TForm8::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange arrives both when activation is gained and when it is lost; isActiveWindow
    // keeps only the gain. Returning from another window therefore shows current figures. On
    // opening this can run after showEvent has already run, and each run simply recomputes
    // everything.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm8::FormActivate()
{
    const CatalogTable& table = page_.Table();
    Label7->setText(page_.CatalogPath());
    // A catalog file removed since it was loaded has no time to show; the rest still stands.
    Label8->setText(FromUtf8(FileModifiedText(table.CatalogPath).value_or(std::string())));
    Label9->setText(QString::number(CountDisks(table)));
    Label10->setText(QString::number(table.Count()));
    Label11->setText(FromUtf8(TotalSizeText(table)));
    Label12->setText(FromUtf8(TotalTimeText(table)));
}

} // namespace korvan::ui
