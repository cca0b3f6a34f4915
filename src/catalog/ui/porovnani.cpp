/*
 * Runs a modal dialog that lists the files of a chosen folder whose checksum is already in the
 * catalog. Start builds a checksum index from the table, reads the folder and subfolder choice,
 * and launches a std::jthread that calls CompareFolderWithCatalog. Each match and the end of the
 * walk are posted back with queued invokeMethod calls, so the list, the counter and the controls
 * are only touched on the dialog's thread. The running_ flag blocks a second Start, and
 * stopRequested_ marks a stop asked for by the user or by closing, which keeps the no-match
 * message from showing. The thread is joined by the next Start, by a close while running, or by
 * the destructor.
 */
#include "catalog/ui/porovnani.h"

#include "shell/ui/DialogPlacement.h"
#include "shell/ui/WidgetNames.h"

#include "catalog/CatalogCompare.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/FolderChoice.h"
#include "shell/ui/FindAnimation.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace korvan::ui {

// The signals are connected after BuildControls because the button pointers stay null until it has
// run.
TForm9::TForm9(IPlatform& platform, const CatalogTable& table, QWidget* parent)
    : QDialog(parent), platform_(platform), table_(table)
{
    InstallHelpKey(*this, platform_, kHelpCatalogCompare);
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(FromUtf8("Porovnání..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    BuildControls();
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm9::SpeedButton5Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm9::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm9::BitBtn2Click);
}

TForm9::~TForm9()
{
    // Joining at the top of destruction ends the thread before any member or the QDialog base is
    // torn down, since the thread's lambda uses this.
    StopWorker();
}

void TForm9::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    // The folder group's widgets are kept as members because the slots later read, enable and fill
    // them.
    const FolderChoice folder = MakeFolderChoice(FromUtf8("Vyberte adresář : "), 400);
    GroupBox1 = folder.GroupBox1;
    Edit15 = folder.Edit15;
    SpeedButton5 = folder.SpeedButton5;
    CheckBox1 = folder.CheckBox1;

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    auto* buttons = new QVBoxLayout;
    BitBtn1 = Named(new QPushButton(FromUtf8("&Start")), "BitBtn1");
    BitBtn2 = Named(new QPushButton(FromUtf8("Sto&p")), "BitBtn2");
    // Start stays off until SpeedButton5Click sets a folder, and Stop is enabled only by
    // SetRunningControls during a run.
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        // With autoDefault off, no button becomes the default, so Enter neither starts nor stops a
        // run.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    Animate1 = new FindAnimation; // named Animate1 by its class
    top->addWidget(Animate1);
    layout->addLayout(top);

    GroupBox2 =
        Named(new QGroupBox(FromUtf8("Nalezené soubory, které se již nacházejí v katalogu")), "GroupBox2");
    ListView1 = Named(new QTreeWidget, "ListView1");
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({FromUtf8("Název souboru")});
    ListView1->setColumnWidth(0, 510);
    ListView1->header()->setSectionsClickable(false);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setMinimumSize(540, 240);
    (new QVBoxLayout(GroupBox2))->addWidget(ListView1);
    layout->addWidget(GroupBox2);
    // The fixed size follows the controls; the caption must still show whole.
    ReserveTitleWidth(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm9::SpeedButton5Click()
{
    // If the chooser is cancelled, the previous directory stays and is written back to the edit,
    // so Start remains enabled whenever some directory was chosen before.
    const QString chosen = platform_.ChooseDirectory(this, FromUtf8("Vyberte adresář"), lastDirectory_);
    if (!chosen.isEmpty())
        lastDirectory_ = chosen;
    Edit15->setText(lastDirectory_);
    BitBtn1->setEnabled(!Edit15->text().isEmpty());
}

void TForm9::SetRunningControls(bool running)
{
    // The folder button and the subfolder tick are locked during a run so the shown choice matches
    // the walk.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, BitBtn1, SpeedButton5})
        w->setEnabled(!running);
    BitBtn2->setEnabled(running);
    if (running)
        Animate1->Play();
    else
        Animate1->Stop();
}

void TForm9::BitBtn1Click()
{
    // A click during a run or with no folder does nothing.
    if (running_ || Edit15->text().isEmpty())
        return;
    StopWorker(); // the previous run's thread has ended; it is only joined here
    SetRunningControls(true);
    // Repaints are held off while the previous run's rows are removed.
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    ListView1->setUpdatesEnabled(true);
    matchCount_ = 0;
    running_ = true;
    // Clearing it means a Stop from an earlier run cannot hide this run's no-match message.
    stopRequested_ = false;

    // The worker reads its own copy of the checksums: the table stays the window's.
    auto index = std::make_shared<const CatalogCrcIndex>(table_);
    // The folder and the tick are read here on the dialog's thread and captured by value, so the
    // worker never touches a widget.
    const std::string folder = ToPath(Edit15->text()).string();
    const bool subfolders = CheckBox1->isChecked();
    // The stop_token is the one that worker_.request_stop() signals, from BitBtn2Click or
    // StopWorker.
    worker_ = std::jthread([this, index, folder, subfolders](std::stop_token stop) {
        CatalogCompareHandlers handlers;
        // This runs on the worker thread; only the path is converted and posted, and the checksum
        // and index arguments are ignored.
        handlers.onMatch = [this](const FoundFile& file, uint32_t, const std::vector<std::size_t>&) {
            const QString path = FromPath(file.Path());
            QMetaObject::invokeMethod(
                this, [this, path] { FindFile1Found(path); }, Qt::QueuedConnection);
        };
        // A file whose checksum cannot be computed is passed over without a word.
        const FileSearchEnd end = CompareFolderWithCatalog(*index, folder, subfolders, handlers, stop);
        // Any end other than Completed counts as stopped.
        const bool stopped = end != FileSearchEnd::Completed;
        // Queued events from one thread to one receiver are delivered in order, so every row is
        // added before this completion runs.
        QMetaObject::invokeMethod(
            this, [this, stopped] { FindFile1Complete(stopped); }, Qt::QueuedConnection);
    });
}

void TForm9::FindFile1Found(const QString& path)
{
    // Passing ListView1 as the parent lets the tree widget own the new item.
    new QTreeWidgetItem(ListView1, QStringList{path});
    ++matchCount_;
}

void TForm9::FindFile1Complete(bool stopped)
{
    running_ = false;
    SetRunningControls(false);
    // The message appears only after a walk that completed, was not stopped, and produced no row.
    // For example, a finished run with 0 matches shows it, while a run stopped with 0 matches does
    // not.
    if (!stopped && !stopRequested_ && matchCount_ == 0)
        platform_.ShowMessage(this, FromUtf8(kNoMatchMessage));
    emit RunFinished();
}

void TForm9::BitBtn2Click()
{
    // Only a stop is requested here; the controls reset when the posted completion arrives, and
    // the join happens in the next Start or in StopWorker.
    if (!running_)
        return;
    stopRequested_ = true;
    worker_.request_stop();
}

void TForm9::StopWorker()
{
    // joinable() is false before the first Start and after a join, so calling this repeatedly is
    // harmless.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void TForm9::keyPressEvent(QKeyEvent* event)
{
    if (!EscapePressesCancel(*event, *BitBtn2))
        QDialog::keyPressEvent(event);
}

void TForm9::done(int result)
{
    // stopRequested_ is set before the join so the completion the thread posted shows no no-match
    // message.
    if (running_) {
        stopRequested_ = true;
        StopWorker();
    }
    QDialog::done(result);
}

} // namespace korvan::ui
