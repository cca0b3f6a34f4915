/*
 * Builds and runs the catalog tab: a list of the loaded records over a CatalogListModel, a column
 * of buttons, a read-only details panel, and child windows that share the same CatalogTable. Every
 * load goes through NactiKatalog. It empties the model before the table changes and reloads it
 * afterwards, so the view never reads a half-loaded table. SetButtonsByCount and
 * UpdateDeleteButton then follow the record count and the marks. The sort state lives on the page
 * and is applied again after each load. The update and verify buttons read the disk through
 * ReadDisk, which disables the rest of the page and turns the running button into a Stop button.
 */
#include "catalog/ui/CatalogPage.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogRecordTexts.h"
#include "catalog/ui/BesideWindow.h"
#include "catalog/ui/CatalogDeleteAction.h"
#include "catalog/ui/CatalogListModel.h"
#include "catalog/ui/CatalogReportWindow.h"
#include "catalog/ui/CatalogUpdateAction.h"
#include "catalog/ui/export.h"
#include "catalog/ui/informace.h"
#include "catalog/ui/najit.h"
#include "catalog/ui/porovnani.h"
#include "catalog/ui/pridani.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <initializer_list>
#include <optional>
#include <vector>

namespace korvan::ui {

namespace {

const char* const kOpenCaption = "&Otevřít";
const char* const kOpenHint = "Otevře katalog...";
const char* const kCloseCaption = "&Zavřít";
const char* const kCloseHint = "Uzavře aktuální katalog...";
const char* const kNoCatalog = "Není otevřen žádný katalog";

// The details panel: label and edit name, in the order of RecordDetail.
struct DetailRow {
    const char* label;
    const char* edit;
};
// Holds kRecordDetailCount entries in RecordDetail order. details_ is filled by the same index,
// and ShowRecordDetails relies on that to pair texts with edits.
constexpr std::array<DetailRow, kRecordDetailCount> kDetailRows{{
    {"Název:", "Edit19"},
    {"Disk:", "Edit20"},
    {"Velikost:", "Edit22"},
    {"Kvalita:", "Edit23"},
    {"CRC:", "Edit24"},
    {"Datum:", "Edit25"},
    {"Délka:", "Edit33"},
    {"Title:", "Edit26"},
    {"Album:", "Edit27"},
    {"Artist:", "Edit28"},
    {"Genre:", "Edit29"},
    {"Year:", "Edit31"},
    {"#", "Edit30"},
    {"Comm. :", "Edit32"},
}};

QString Hint(const char* text)
{
    // Hints keep their line breaks; Qt breaks a tooltip at "\n" alone.
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QPushButton* MakeButton(const char* name, const char* caption, const char* hint, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(Hint(hint));
    return button;
}

} // namespace

CatalogPage::CatalogPage(IPlatform& platform, IBusyIndicator& busy, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy)
{
    setObjectName(QStringLiteral("TabSheetKatalog"));
    // The model is created before BuildListGroup, which gives it to the view.
    model_ = new CatalogListModel(table_, this);

    auto* top = new QHBoxLayout;
    top->addWidget(BuildListGroup(), 1);
    top->addWidget(BuildButtons());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(BuildDetailsGroup());

    // These connections need ListView6 and its header, so they come after BuildListGroup.
    connect(model_, &CatalogListModel::MarksChanged, this, &CatalogPage::UpdateDeleteButton);
    connect(ListView6->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CatalogPage::ListView6SelectItem);
    connect(ListView6->header(), &QHeaderView::sectionClicked, this, &CatalogPage::ListView6ColumnClick);
    // No catalog is loaded yet, so every button that needs records starts disabled.
    SetButtonsByCount();
    UpdateDeleteButton();
    BuildWindows();
}

void CatalogPage::BuildWindows()
{
    addWindow_ = new TForm6(platform_, table_, this);
    // A catalog named in the add window's save dialog becomes the page's; closing the window after
    // a write loads the new records.
    connect(addWindow_, &TForm6::CatalogPathChosen, this, &CatalogPage::SetCatalogPath);
    connect(addWindow_, &TForm6::CatalogWritten, this, [this] { NactiKatalog(CatalogPath()); });
    findWindow_ = new TForm7(platform_, *this, this);
    statisticsWindow_ = new TForm8(platform_, *this, this);
    compareWindow_ = new TForm9(platform_, table_, this);
    exportWindow_ = new TForm10(platform_, *this, this);
    reportWindow_ = new CatalogReportWindow(platform_, this);
}

CatalogPage::~CatalogPage()
{
    // The windows read the table (the comparison from its worker thread): they go before it.
    delete addWindow_;
    delete findWindow_;
    delete statisticsWindow_;
    delete compareWindow_;
    delete exportWindow_;
    // The table goes before the list and its model (children, deleted by QWidget afterwards), and
    // hiding the list on the way may still lay out its rows: they let go of the table first.
    model_->Empty();
}

QWidget* CatalogPage::BuildListGroup()
{
    // No catalog is open until one is loaded: the caption says so from the start.
    GroupBox19 = new QGroupBox(QString::fromUtf8(kNoCatalog) + QLatin1Char('.'), this);
    GroupBox19->setObjectName(QStringLiteral("GroupBox19"));
    ListView6 = new QTreeView(GroupBox19);
    ListView6->setObjectName(QStringLiteral("ListView6"));
    ListView6->setModel(model_);
    ListView6->setRootIsDecorated(false);
    ListView6->setUniformRowHeights(true); // what keeps 100 000 rows smooth
    ListView6->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView6->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView6->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView6->setAllColumnsShowFocus(true);
    ListView6->setToolTip(
        Hint("Kliknutím na soubor se zobrazí\r\npodrobnější informace v dolním\r\npanelu..."));
    QHeaderView* header = ListView6->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    ListView6->setColumnWidth(0, 260);
    ListView6->setColumnWidth(1, 160);
    ListView6->setColumnWidth(2, 110);
    // Column 3 holds the record number. It stays in the model, so SortRows can still sort by it,
    // but the view never shows it.
    ListView6->setColumnHidden(CatalogListModel::kNumberColumn, true);
    auto* layout = new QVBoxLayout(GroupBox19);
    layout->addWidget(ListView6);
    return GroupBox19;
}

QWidget* CatalogPage::BuildDetailsGroup()
{
    auto* group = new QGroupBox(QString::fromUtf8("Informace o souboru"), this);
    group->setObjectName(QStringLiteral("GroupBoxDetails"));
    auto* grid = new QGridLayout(group);
    // Two columns of label and edit: the file's data on the left, its tag on the right.
    for (std::size_t i = 0; i < kDetailRows.size(); ++i) {
        auto* label = new QLabel(QString::fromUtf8(kDetailRows[i].label), group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(kDetailRows[i].edit));
        edit->setReadOnly(true);
        edit->setFrame(false);
        label->setBuddy(edit);
        // Entries 0–6 fill the left pair of grid columns and 7–13 the right, each starting at row
        // 0. E.g. entry 9, "Artist:", lands in row 2, columns 2 and 3.
        const int row = static_cast<int>(i < 7 ? i : i - 7);
        const int column = i < 7 ? 0 : 2;
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        details_[i] = edit;
    }
    // Only the edit columns stretch, the left one more than the right.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    return group;
}

QWidget* CatalogPage::BuildButtons()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    BitBtn24 = MakeButton("BitBtn24", "&Přidat", "Přidá do katalogu\r\ndalší záznamy", panel);
    BitBtn25 = MakeButton("BitBtn25", "&Smazat", "Vymaže z katalogu\r\noznačené záznamy...", panel);
    BitBtn26 = MakeButton("BitBtn26", "&Najít", "Najde v katalogu soubor\r\npodle klíčového slova", panel);
    BitBtn27 = MakeButton("BitBtn27", "Po&rovnat",
                          "Zjistí, zda se soubory\r\nv zadaném adresáři\r\njiž nachází v katalogu...", panel);
    BitBtn28 = MakeButton("BitBtn28", "&Informace", "Zobrazí stručné informace\r\no právě otevřeném katalogu",
                          panel);
    BitBtn29 = MakeButton("BitBtn29", kOpenCaption, kOpenHint, panel);
    BitBtn30 =
        MakeButton("BitBtn30", "&Export", "Data z katalogu uloží\r\ndo formátu HTML nebo\r\nCSV...", panel);
    BitBtn32 = MakeButton("BitBtn32", "&Aktualizovat...",
                          "Porovná disk vybraného záznamu\r\ns jeho adresářem a po potvrzení\r\nzměn "
                          "upraví jeho záznamy",
                          panel);
    BitBtn33 = MakeButton("BitBtn33", "O&věřit",
                          "Znovu přečte soubory disku\r\nvybraného záznamu a vypíše\r\nchybějící, "
                          "nečitelné a změněné",
                          panel);
    for (QPushButton* b :
         {BitBtn24, BitBtn25, BitBtn26, BitBtn27, BitBtn28, BitBtn29, BitBtn30, BitBtn32, BitBtn33})
        layout->addWidget(b);
    layout->addStretch(1);
    connect(BitBtn24, &QPushButton::clicked, this, &CatalogPage::BitBtn24Click);
    connect(BitBtn25, &QPushButton::clicked, this, &CatalogPage::BitBtn25Click);
    connect(BitBtn26, &QPushButton::clicked, this, &CatalogPage::BitBtn26Click);
    connect(BitBtn27, &QPushButton::clicked, this, &CatalogPage::BitBtn27Click);
    connect(BitBtn28, &QPushButton::clicked, this, &CatalogPage::BitBtn28Click);
    connect(BitBtn29, &QPushButton::clicked, this, &CatalogPage::BitBtn29Click);
    connect(BitBtn30, &QPushButton::clicked, this, &CatalogPage::BitBtn30Click);
    connect(BitBtn32, &QPushButton::clicked, this, &CatalogPage::BitBtn32Click);
    connect(BitBtn33, &QPushButton::clicked, this, &CatalogPage::BitBtn33Click);
    return panel;
}

QString CatalogPage::CatalogPath() const
{
    return FromPath(table_.CatalogPath);
}

void CatalogPage::SetCatalogPath(const QString& path)
{
    // Only the path changes here and nothing is loaded; listeners learn of it through
    // CatalogPathChanged.
    table_.CatalogPath = ToPath(path);
    emit CatalogPathChanged(path);
}

bool CatalogPage::OpenAtStartup(const QString& path)
{
    SetCatalogPath(path);
    // An empty path leaves the page with no catalog. The return value tells whether any record was
    // loaded.
    if (!path.isEmpty())
        NactiKatalog(path);
    return table_.Count() > 0;
}

bool CatalogPage::OpenCatalogFile(const QString& path)
{
    // An empty path, such as a cancelled dialog, loads nothing, but the sort column is still reset
    // and the buttons refreshed below.
    if (!path.isEmpty()) {
        ClearRecordDetails();
        SetCatalogPath(path);
        // A newly opened catalog starts in file order.
        sorted_ = false;
        NactiKatalog(path);
    }
    // With the column reset, the next header click starts ascending on whichever column it names.
    sortColumn_ = -1;
    ShowSortIndicator();
    SetButtonsByCount();
    return table_.Count() > 0;
}

void CatalogPage::NactiKatalog(const QString& path)
{
    // The load empties and refills the table while the window repaints: the list lets go of its
    // rows first, and shows the table again only once the table is whole.
    model_->Empty();
    // Pumping messages here lets the view drop its rows before the busy scope starts.
    busy_.ProcessMessages();
    BusyScope scope(busy_, QString());
    // The step callback changes the activity text and pumps messages, so the window repaints
    // during a long check or load.
    const CatalogLoadResult result = LoadCatalog(ToPath(path), table_, [this](CatalogLoadStep step) {
        busy_.SetActivity(QString::fromUtf8(step == CatalogLoadStep::Checking ? "Kontrola katalogu..."
                                                                              : "Načítám katalog..."));
        busy_.ProcessMessages();
    });
    // The list always shows the table: after a failed load it is empty, like the table.
    model_->Reload();
    // A sort chosen earlier is applied to the new rows. OpenCatalogFile clears sorted_ first, so a
    // newly opened file keeps file order.
    if (sorted_ && sortColumn_ >= 0)
        model_->SortRows(sortColumn_, sortDescending_);
    ShowSortIndicator();
    // The rows are laid out and painted before the LED turns green, as the rest of the load.
    ListView6->viewport()->repaint();
    // The busy scope ends before the message box, so the indicator is not busy under it; End is
    // called again below on every path.
    if (result.status == CatalogLoadStatus::NotCatalog) {
        scope.End();
        platform_.ShowMessage(this, QString::fromUtf8(kNotCatalogMessage));
    }
    // The title goes by Count rather than by the load status, so a load that failed or gave no
    // records shows the no-catalog caption.
    GroupBox19->setTitle(table_.Count() == 0 ? QString::fromUtf8(kNoCatalog) + QLatin1Char('.')
                                             : QString::fromUtf8("Aktuální katalog : ") + path);
    scope.End();
    SetButtonsByCount();
    UpdateDeleteButton();
}

void CatalogPage::SetButtonsByCount()
{
    const bool open = table_.Count() > 0;
    // BitBtn24 (add) and BitBtn29 (open/close) stay enabled without records.
    for (QPushButton* b : {BitBtn25, BitBtn26, BitBtn27, BitBtn28, BitBtn30, BitBtn32, BitBtn33})
        b->setEnabled(open);
    // The caption follows Count both ways: a reload that ends with no records must not leave
    // "&Zavřít" on a button that now opens.
    BitBtn29->setText(QString::fromUtf8(open ? kCloseCaption : kOpenCaption));
    BitBtn29->setToolTip(QString::fromUtf8(open ? kCloseHint : kOpenHint));
}

void CatalogPage::UpdateDeleteButton()
{
    // Must run after SetButtonsByCount, which enables delete whenever records exist; here it
    // depends on the marks alone.
    BitBtn25->setEnabled(model_->AnyMarked());
}

void CatalogPage::ClearRecordDetails()
{
    for (QLineEdit* edit : details_)
        edit->clear();
}

void CatalogPage::ShowRecordDetails(std::size_t number)
{
    ClearRecordDetails();
    // Record numbers are 1-based, so 0 or a number past Count leaves the panel cleared.
    if (number < 1 || number > table_.Count())
        return;
    const RecordDetailTextArray texts = RecordDetailTexts(table_.Record(number));
    for (std::size_t i = 0; i < details_.size(); ++i) {
        // A detail with no text leaves its edit empty; each shown text gets a leading space.
        if (texts[i])
            details_[i]->setText(QLatin1Char(' ') + FromCp1250(*texts[i]));
    }
}

// Empty when no row is selected or the row's number is out of range; otherwise the label is copied
// as the table holds it.
std::optional<std::string> CatalogPage::SelectedDiskLabel() const
{
    const QModelIndexList rows = ListView6->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const std::size_t number = model_->RecordNumberAt(rows.front().row());
    if (number < 1 || number > table_.Count())
        return std::nullopt;
    return std::string(table_.Field(number, CatalogField::DiskLabel));
}

void CatalogPage::ListView6SelectItem()
{
    if (table_.Count() == 0)
        return;
    const QModelIndexList rows = ListView6->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    ShowRecordDetails(model_->RecordNumberAt(rows.front().row()));
}

void CatalogPage::ListView6ColumnClick(int column)
{
    // Clicking the current column again flips the direction; a new column starts ascending.
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        sortDescending_ = false;
    }
    sorted_ = true;
    model_->SortRows(sortColumn_, sortDescending_);
    ShowSortIndicator();
}

void CatalogPage::ShowSortIndicator()
{
    QHeaderView* header = ListView6->header();
    header->setSortIndicatorShown(sorted_ && sortColumn_ >= 0);
    if (sorted_ && sortColumn_ >= 0)
        header->setSortIndicator(sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CatalogPage::BitBtn29Click()
{
    busy_.ProcessMessages();
    // The record count decides whether the button opens or closes, matching the caption that
    // SetButtonsByCount gave it.
    if (table_.Count() < 1) {
        QString name = platform_.OpenFileName(this, QString::fromUtf8("Otevření katalogu..."), QString(),
                                              QStringLiteral("Korvan katalog|*.kvk"));
        // The dialog's default extension: a name typed without one gets ".kvk".
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".kvk");
        OpenCatalogFile(name);
    } else {
        BusyScope scope(busy_, QString::fromUtf8("Uzavírám katalog..."));
        busy_.ProcessMessages();
        ClearRecordDetails();
        BitBtn29->setText(QString::fromUtf8(kOpenCaption));
        BitBtn29->setToolTip(QString::fromUtf8(kOpenHint));
        for (QPushButton* b : {BitBtn25, BitBtn26, BitBtn27, BitBtn28, BitBtn30, BitBtn32, BitBtn33})
            b->setEnabled(false);
        // The model empties before the table is cleared, then reloads from the empty table,
        // leaving no rows and no marks.
        model_->Empty();
        table_.Clear();
        GroupBox19->setTitle(QString::fromUtf8(kNoCatalog));
        SetCatalogPath(QString());
        model_->Reload();
        scope.End();
        busy_.ProcessMessages();
    }
    // After a close there are no marks, so delete ends disabled; after an open it follows the
    // fresh model.
    UpdateDeleteButton();
}

void CatalogPage::BitBtn24Click()
{
    addWindow_->ShowForCatalog();
}

void CatalogPage::BitBtn25Click()
{
    DeleteMarkedRecords(*this, platform_, busy_);
}

void CatalogPage::BitBtn26Click()
{
    platform_.ExecDialog(findWindow_);
}

void CatalogPage::BitBtn27Click()
{
    platform_.ExecDialog(compareWindow_);
}

void CatalogPage::BitBtn28Click()
{
    platform_.ExecDialog(statisticsWindow_);
}

void CatalogPage::BitBtn30Click()
{
    exportWindow_->ShowForCatalog();
}

void CatalogPage::BitBtn32Click()
{
    // While a read runs, the running button acts as Stop, and a click on it only requests a stop
    // on the source that ReadDisk published.
    if (diskRead_ != nullptr) {
        diskRead_->request_stop();
        return;
    }
    // diskReadButton_ tells a ReadDisk run during this call which button stays enabled and shows
    // Stop; it is cleared once the call returns.
    diskReadButton_ = BitBtn32;
    UpdateSelectedDisk(*this, platform_, busy_, *reportWindow_, diskFolder_);
    diskReadButton_ = nullptr;
}

void CatalogPage::BitBtn33Click()
{
    if (diskRead_ != nullptr) {
        diskRead_->request_stop();
        return;
    }
    diskReadButton_ = BitBtn33;
    // Unlike the update, the verify call is not given busy_.
    VerifySelectedDisk(*this, platform_, *reportWindow_, diskFolder_);
    diskReadButton_ = nullptr;
}

void CatalogPage::ReadDisk(const QString& activity, const DiskRead& work)
{
    BusyScope scope(busy_, activity);
    // The stop source lives on this frame. diskRead_ points at it only while the read runs and is
    // set back to null before the frame ends.
    std::stop_source stop;
    diskRead_ = &stop;
    // Nothing else may load, change or close the catalog meanwhile; the list keeps its rows.
    std::vector<QWidget*> off;
    // Only widgets enabled now are disabled and remembered, so the re-enable afterwards restores
    // the earlier state and does not turn on a button that was off.
    for (QWidget* w : std::initializer_list<QWidget*>{ListView6, BitBtn24, BitBtn25, BitBtn26, BitBtn27,
                                                      BitBtn28, BitBtn29, BitBtn30, BitBtn32, BitBtn33}) {
        if (w != diskReadButton_ && w->isEnabled()) {
            w->setEnabled(false);
            off.push_back(w);
        }
    }
    // The caption is saved so that the button gets it back once the read ends.
    const QString caption = diskReadButton_ != nullptr ? diskReadButton_->text() : QString();
    if (diskReadButton_ != nullptr)
        diskReadButton_->setText(QString::fromUtf8("Sto&p"));
    busy_.ProcessMessages();

    const std::stop_token token = stop.get_token();
    // The work runs on its own thread while this thread calls the second lambda every 40 ms. That
    // lambda passes the percent to the busy indicator and pumps messages, so a Stop click can
    // arrive. The work lambda returns true only to give RunBesideWindow a result.
    RunBesideWindow(
        [&work, &token](const DiskReadProgress& progress) {
            work(progress, token);
            return true;
        },
        [this](int position) {
            busy_.SetProgress(position);
            busy_.ProcessMessages();
        });

    if (diskReadButton_ != nullptr)
        diskReadButton_->setText(caption);
    for (QWidget* w : off)
        w->setEnabled(true);
    // diskRead_ is cleared only after the widgets are back, so until then a click on the Stop
    // button still reaches the live source.
    diskRead_ = nullptr;
    scope.End();
    busy_.ProcessMessages();
}

} // namespace korvan::ui
