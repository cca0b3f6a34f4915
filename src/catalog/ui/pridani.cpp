#include "catalog/ui/pridani.h"

#include "shell/ui/DialogPlacement.h"
#include "shell/ui/WidgetNames.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogRecognise.h"
#include "catalog/ui/BesideWindow.h"
#include "catalog/ui/CatalogPage.h"
#include "catalog/ui/FolderChoice.h"
#include "shell/ui/FileSearchThread.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/StatusIndicators.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {

constexpr int kHelpContext = 12;

} // namespace

TForm6::TForm6(IPlatform& platform, CatalogTable& table, QWidget* parent)
    : QDialog(parent), platform_(platform), table_(table)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(FromUtf8("Přidání nových dat do katalogu"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    BuildControls();

    FindFile1 = Named(new FileSearchThread(this), "FindFile1");
    FindFile2 = Named(new FileSearchThread(this), "FindFile2");
    connect(FindFile1, &FileSearchThread::FileFound, this, [this](const FoundFile&) { FindFile1Found(); });
    connect(FindFile1, &FileSearchThread::Completed, this, &TForm6::FindFile1Complete);
    connect(FindFile2, &FileSearchThread::FileFound, this, &TForm6::FindFile2Found);
    connect(FindFile2, &FileSearchThread::Completed, this, &TForm6::FindFile2Complete);

    connect(SpeedButton5, &QToolButton::clicked, this, &TForm6::SpeedButton5Click);
    connect(Edit15, &QLineEdit::textChanged, this, &TForm6::UpdateStartButton);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm6::UpdateStartButton);
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm6::CheckBox2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm6::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { OpenHelpTopic(platform_, kHelpContext); });
}

TForm6::~TForm6() = default;

void TForm6::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    const FolderChoice folder = MakeFolderChoice(FromUtf8("Vyberte disk či adresář"), 340);
    GroupBox1 = folder.GroupBox1;
    Edit15 = folder.Edit15;
    SpeedButton5 = folder.SpeedButton5;
    CheckBox1 = folder.CheckBox1;
    layout->addWidget(GroupBox1);

    GroupBox2 = Named(new QGroupBox(FromUtf8("Označení disku v databázi")), "GroupBox2");
    Edit1 = Named(new QLineEdit, "Edit1");
    (new QVBoxLayout(GroupBox2))->addWidget(Edit1);
    layout->addWidget(GroupBox2);

    GroupBox3 = Named(new QGroupBox(FromUtf8("Kontrola duplicty na základě CRC")), "GroupBox3");
    auto* group3 = new QVBoxLayout(GroupBox3);
    CheckBox2 =
        Named(new QCheckBox(FromUtf8("Zjišťovat a ukládat CRC kvůli kontrole duplicity (doporučeno)")),
              "CheckBox2");
    CheckBox2->setChecked(true);
    Label4 = Named(new QLabel(FromUtf8("(vypnutím této funkce se mnohonásobně zrychlí přidávání\n"
                                       "dat do katalogu, nelze však kontrolovat duplicitu položek)")),
                   "Label4");
    CheckBox3 = Named(new QCheckBox(FromUtf8("Duplicitní záznamy nezařazovat do databáze")), "CheckBox3");
    CheckBox3->setChecked(true);
    group3->addWidget(CheckBox2);
    group3->addWidget(Label4);
    group3->addWidget(CheckBox3);
    layout->addWidget(GroupBox3);

    ALProgressBar1 = new PercentBar; // named ALProgressBar1 by its class
    ALProgressBar1->ShowText(true);
    // The window keeps one size: the bar's place stays while it is hidden, and the step line
    // holds a line's height while empty.
    QSizePolicy keepPlace = ALProgressBar1->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ALProgressBar1->setSizePolicy(keepPlace);
    ALProgressBar1->hide();
    layout->addWidget(ALProgressBar1);
    Label1 = Named(new QLabel, "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setMinimumHeight(Label1->fontMetrics().height());
    layout->addWidget(Label1);
    Label2 = Named(new QLabel(QStringLiteral("0")), "Label2");
    Label3 = Named(new QLabel(QStringLiteral("0")), "Label3");
    Label2->hide();
    Label3->hide();

    auto* buttons = new QHBoxLayout;
    BitBtn1 = Named(new QPushButton(FromUtf8("&Start")), "BitBtn1");
    BitBtn2 = Named(new QPushButton(FromUtf8("Sto&p")), "BitBtn2");
    BitBtn3 = Named(new QPushButton(FromUtf8("&Konec")), "BitBtn3");
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    // The fixed size follows the controls; the caption must still show whole.
    ReserveTitleWidth(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// ---- Opening ----

bool TForm6::PrepareCatalogPath()
{
    if (table_.CatalogPath.empty() || table_.Count() == 0) {
        table_.CatalogPath.clear();
        QString chosen = platform_.SaveFileName(this, FromUtf8("Katalog uložit jako..."), QString(),
                                                QStringLiteral("KVK|*.kvk"));
        if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".kvk");
        table_.CatalogPath = ToPath(chosen);
        emit CatalogPathChosen(chosen);
    }
    return !table_.CatalogPath.empty();
}

void TForm6::ShowForCatalog()
{
    if (!PrepareCatalogPath())
        return;
    written_ = false;
    platform_.ExecDialog(this);
}

void TForm6::keyPressEvent(QKeyEvent* event)
{
    if (!EscapePressesCancel(*event, *BitBtn3))
        QDialog::keyPressEvent(event);
}

void TForm6::showEvent(QShowEvent* event)
{
    closing_ = false;
    QDialog::showEvent(event);
    FormActivate();
    CentreOverParent(*this);
}

void TForm6::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm6::FormActivate()
{
    // Mid-run the counters are the run's own: the total must survive a trip to another window.
    if (Running() || recognising_)
        return;
    Label1->clear();
    counted_ = handled_ = 0;
    Label2->setText(QStringLiteral("0"));
    Label3->setText(QStringLiteral("0"));
}

// ---- Choosing ----

void TForm6::SpeedButton5Click()
{
    const QString chosen =
        platform_.ChooseDirectory(this, FromUtf8("Vyberte disk či adresář"), lastDirectory_);
    if (!chosen.isEmpty())
        lastDirectory_ = chosen;
    Edit15->setText(lastDirectory_);
}

void TForm6::UpdateStartButton()
{
    BitBtn1->setEnabled(!Edit15->text().isEmpty() && !Edit1->text().isEmpty());
}

void TForm6::CheckBox2Click()
{
    CheckBox3->setEnabled(CheckBox2->isChecked());
}

// ---- Running ----

bool TForm6::Running() const
{
    return FindFile1->IsRunning() || FindFile2->IsRunning();
}

void TForm6::SetIdleControls(bool idle)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{BitBtn1, BitBtn3, Edit15, Edit1, CheckBox1, CheckBox2, SpeedButton5})
        w->setEnabled(idle);
    CheckBox3->setEnabled(idle && CheckBox2->isChecked());
    BitBtn2->setEnabled(!idle);
}

// Appending to a file that is not a catalog would spoil it, and a catalog we may not read or write
// would lose every record: both are refused before anything is walked (the rule the command line
// applies too).
bool TForm6::CatalogUsable()
{
    const std::filesystem::path& path = table_.CatalogPath;
    switch (CheckCatalogAppendable(path).status) {
    case CatalogAppendStatus::Appendable:
        return true;
    case CatalogAppendStatus::NotCatalog:
        platform_.ShowMessage(this, FromUtf8(kNotCatalogMessage));
        return false;
    case CatalogAppendStatus::Unreadable:
    case CatalogAppendStatus::NotWritable:
        break;
    }
    platform_.ShowMessage(this, FromUtf8("Do katalogu nelze zapisovat:\n") + FromPath(path));
    return false;
}

void TForm6::BitBtn1Click()
{
    FindFile1->StopAndWait();
    FindFile2->StopAndWait();
    counted_ = handled_ = 0;
    Label2->setText(QStringLiteral("0"));
    Label3->setText(QStringLiteral("0"));
    if (!CatalogUsable())
        return;
    FileSearchOptions options;
    options.location = ToPath(Edit15->text()).string();
    options.mask = "*.mp3";
    options.subfolders = CheckBox1->isChecked();
    if (!AddingAccepted(options))
        return;
    Label1->setText(FromUtf8("Začíná prohledávání..."));
    SetIdleControls(false);
    FindFile1->Start(options);
}

// A disk the catalog already holds (under this label or another) would be there twice: the user
// is asked first. Reading the sampled files may take a while on a slow disk, so it runs beside the
// window, with every control but the title bar's close off.
bool TForm6::AddingAccepted(const FileSearchOptions& walk)
{
    if (table_.Count() == 0)
        return true;
    Label1->setText(FromUtf8("Zjišťuji, zda disk už není v katalogu..."));
    SetIdleControls(false);
    BitBtn2->setEnabled(false);
    recognising_ = true;
    // The worker reads a copy: the table is the catalog tab's, which reloads when this window is
    // closed meanwhile.
    const CatalogTable loaded = table_;
    const CatalogRecognition recognition =
        RunBesideWindow([&loaded, &walk](const auto&) { return RecogniseFolder(loaded, walk); },
                        [](int) { QCoreApplication::processEvents(); });
    recognising_ = false;
    Label1->clear();
    SetIdleControls(true);
    // Closed meanwhile by the title bar: nothing is added.
    if (closing_)
        return false;
    return !recognition.recognised || platform_.Potvrzeni(this, FromUtf8(RecognitionQuestion(recognition)));
}

void TForm6::FindFile1Found()
{
    Label2->setText(QString::number(++counted_));
}

void TForm6::FindFile1Complete(bool stopped)
{
    if (stopped || closing_) {
        WalkEnded();
        return;
    }
    Label1->setText(FromUtf8("Ukládám informace do databáze..."));
    ALProgressBar1->SetPosition(0);
    ALProgressBar1->show();
    QCoreApplication::processEvents();
    if (closing_ || !BitBtn2->isEnabled())
        return; // closed or stopped while the window caught up
    adder_ = std::make_unique<CatalogAdder>(
        table_, table_.CatalogPath,
        CatalogAddSettings{ToCp1250(Edit1->text()), CheckBox2->isChecked(), CheckBox3->isChecked(),
                           settings_ != nullptr && settings_->id3v2Fallback});
    FileSearchOptions options;
    options.location = ToPath(Edit15->text()).string();
    options.mask = "*.mp3";
    options.subfolders = CheckBox1->isChecked();
    unreadableFolders_->store(0);
    options.onUnreadableFolder = [count = unreadableFolders_](const std::string&, std::error_code) {
        ++*count;
    };
    FindFile2->Start(options);
}

void TForm6::FindFile2Found(const FoundFile& file)
{
    if (closing_ || !adder_)
        return;
    Label3->setText(QString::number(++handled_));
    std::error_code ec;
    switch (adder_->Add(file, ec)) {
    case CatalogAddOutcome::Written:
        written_ = true;
        break;
    case CatalogAddOutcome::SkippedDuplicate:
        break;
    case CatalogAddOutcome::Unreadable:
        // The file cannot be read: the pass ends here, the lines written so far stay.
        FindFile2->Fail();
        return;
    case CatalogAddOutcome::WriteFailed:
        written_ = true; // the reload on closing shows the file as it is
        FindFile2->Fail();
        platform_.ShowMessage(this,
                              FromUtf8("Do katalogu nelze zapisovat:\n") + FromPath(table_.CatalogPath));
        return;
    }
    ALProgressBar1->SetPosition(
        CatalogAddProgress(static_cast<std::size_t>(handled_), static_cast<std::size_t>(counted_)));
    QCoreApplication::processEvents();
}

void TForm6::FindFile2Complete(bool /*stopped*/)
{
    adder_.reset();
    ALProgressBar1->SetPosition(0);
    ALProgressBar1->hide();
    Label1->clear();
    // Files in folders that could not be read are missing from the catalog: the user must know.
    if (const int unreadable = unreadableFolders_->exchange(0); unreadable > 0)
        Label1->setText(FromUtf8("Adresáře, které nelze číst (jejich soubory nejsou v katalogu): ") +
                        QString::number(unreadable));
    SetIdleControls(true);
    WalkEnded();
}

void TForm6::BitBtn2Click()
{
    Label1->clear();
    SetIdleControls(true);
    FindFile1->StopAndWait();
    if (FindFile2->IsRunning())
        FindFile2->StopAndWait();
    ALProgressBar1->SetPosition(0);
    ALProgressBar1->hide();
}

// ---- Closing ----

void TForm6::done(int result)
{
    closing_ = true;
    FindFile1->StopAndWait();
    FindFile2->StopAndWait();
    QDialog::done(result);
    // Closed from inside a file's hand-over (the title bar while the window caught up): the walk ends only
    // after that handler returns, and the table it reads is reloaded no earlier than that.
    if (Running()) {
        reloadWhenEnded_ = true;
        return;
    }
    if (written_)
        emit CatalogWritten();
}

void TForm6::WalkEnded()
{
    if (!reloadWhenEnded_ || Running())
        return;
    reloadWhenEnded_ = false;
    if (written_)
        emit CatalogWritten();
}

} // namespace korvan::ui
