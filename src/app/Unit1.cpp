/*
 * Builds the main window and routes its keys. The constructor creates the windows, the menu, the
 * directory strip, a notebook of seven placeholder tabs and the status bar. CreatePages then swaps
 * real pages into the tabs, and FitWindow sizes the window around the largest page. An event
 * filter on the whole application keeps Ctrl+Z inside edit fields and decides whether an
 * Alt+letter goes to a menu or to a page's button. The busy methods drive the LED, the percent bar
 * and the activity panel that every page reports to.
 */
#include "app/Unit1.h"

#include "shell/ui/Help.h"
#include "shell/ui/HintSwitch.h"
#include "shell/ui/JournalWindow.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtPlatform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/StatusIndicators.h"
#include "shell/ui/TForm3.h"
#include "shell/ui/TForm4.h"
#include "shell/ui/TForm5.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/RenameFillPage.h"
#include "tagedit/ui/ReplacePage.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
// Indexed by tab position 0..6; BuildNotebook gives each placeholder its caption from here, in
// this order.
const char* const kTabCaptions[7] = {
    "Prohlížení / Úprava",
    "Hromadná úprava",
    "Nahradit / Odstranit",
    "ID3 <=> Soubor",
    "Porovnávání",
    "Hledání",
    "Katalog",
};
// Widths, in order, of the MP3-count panel, the activity panel, the percent bar and the LED panel.
constexpr int kPanelWidths[4] = {300, 150, 105, 50};
// SpeedButton1Click shortens the path to this label's width, so this number decides how much of
// the directory stays visible.
constexpr int kLabel1Width = 531;

// A field whose own Ctrl+Z takes back typing; read-only ones count too, so the key never reaches
// past a field into the files.
bool IsEditField(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
        qobject_cast<const QTextEdit*>(widget) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(widget) != nullptr)
        return true;
    // Only an editable combo box takes typing, so only that kind counts as a field.
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo != nullptr && combo->isEditable();
}
} // namespace

// The forms and the journal window are created before CreatePages, because the pages read
// CurrentSettings() from form5_.
TForm1::TForm1(IPlatform& platform, QWidget* parent) : QMainWindow(parent), platform_(platform)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ApplicationTitle());
    // There is no maximise button; FitWindow fixes the size anyway.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    hints_ = new HintSwitch(this);
    form3_ = new TForm3(this);
    form4_ = new TForm4(this);
    form5_ = new TForm5(this);
    journalWindow_ = new JournalWindow(this);
    // The journal window stays open over an undo and shows the batch's new state afterwards.
    connect(journalWindow_, &JournalWindow::UndoRequested, this, [this] {
        // With no batch chosen nothing is undone, but the journal is still read again.
        if (const std::optional<BatchSummary> batch = journalWindow_->ChosenBatch())
            UndoBatch(batch->file, QString::fromUtf8("Deník změn: vrátit ") + FromUtf8(batch->id));
        journalWindow_->Reload(DefaultJournalFolder());
    });
    connect(form5_, &QDialog::finished, this, &TForm1::Form5Closed);
    connect(form5_, &TForm5::HelpRequested, this, [this](int context) { OpenHelpTopic(platform_, context); });

    // The notebook and the central widget must exist before CreatePages: SetPageWidget replaces
    // the placeholders, and FitWindow asks the central widget for its size.
    BuildMenu();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildDirectoryStrip());
    layout->addWidget(BuildNotebook(), 1);
    setCentralWidget(central);
    BuildStatusBar();
    BuildShortcuts();
    CreatePages();
    // This is connected only after the pages exist. addTab already emitted currentChanged for tab
    // 0, and TabbedNotebook1Change calls page0_, which is null until CreatePages.
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this, &TForm1::TabbedNotebook1Change);
    FitWindow();
    // Shortcut events go to one of the widgets that carry the key; which one is decided here.
    QCoreApplication::instance()->installEventFilter(this);
}

// Every window, page and bar has this window as its Qt parent, so they go with it.
TForm1::~TForm1() = default;

void TForm1::BuildMenu()
{
    // The menu is kept in Soubor1 because RouteMenuMnemonic compares its title's letter with the
    // pressed key.
    QMenu* file = Soubor1 = menuBar()->addMenu(QStringLiteral("&Soubor"));
    file->setObjectName(QStringLiteral("Soubor1"));
    undoAction_ = file->addAction(QString::fromUtf8("&Vrátit poslední změnu"), this, &TForm1::UndoLastChange);
    undoAction_->setObjectName(QStringLiteral("UndoLastChange"));
    // The event filter drops this shortcut while the focus is in an edit field, so UndoLastChange
    // then does not run.
    undoAction_->setShortcut(QKeySequence::Undo);
    file->addAction(QString::fromUtf8("&Deník změn..."), this, &TForm1::OpenJournal)
        ->setObjectName(QStringLiteral("OpenJournal"));
    file->addSeparator();
    file->addAction(QString::fromUtf8("&Nastavení"), this, &TForm1::Nastaven1Click)
        ->setObjectName(QStringLiteral("Nastaven1"));
    file->addAction(QStringLiteral("&Konec"), this, &TForm1::Konec1Click)
        ->setObjectName(QStringLiteral("Konec1"));

    // The help menu stands at the right end of the bar, in a menu bar of its own in the corner.
    auto* helpBar = helpBar_ = new QMenuBar(menuBar());
    QMenu* help = Napoveda1 = helpBar->addMenu(QString::fromUtf8("&Nápověda"));
    help->setObjectName(QStringLiteral("Napoveda1"));
    help->addAction(QStringLiteral("&Index"), this, &TForm1::Index1Click)
        ->setObjectName(QStringLiteral("Index1"));
    help->addAction(QStringLiteral("&Historie"), this, &TForm1::Historie1Click)
        ->setObjectName(QStringLiteral("Historie1"));
    help->addSeparator();
    help->addAction(QStringLiteral("&O programu..."), this, &TForm1::Oprogramu1Click)
        ->setObjectName(QStringLiteral("Oprogramu1"));
    // Napoveda1 lives in helpBar_, not in menuBar(); RouteMenuMnemonic therefore pairs each menu
    // with its own bar.
    menuBar()->setCornerWidget(helpBar, Qt::TopRightCorner);
}

QWidget* TForm1::BuildDirectoryStrip()
{
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox4"));
    group->setToolTip(QString::fromUtf8("Aktuální adresář"));
    Label1 = new QLabel(group);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFixedWidth(kLabel1Width);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    SpeedButton1 = new QToolButton(group);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setToolTip(QString::fromUtf8("Změnit adresář (F12)"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(Label1);
    layout->addStretch();
    layout->addWidget(SpeedButton1);
    return group;
}

QWidget* TForm1::BuildNotebook()
{
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    // All seven captions stay in view; the window grows to hold them.
    TabbedNotebook1->setUsesScrollButtons(false);
    // The placeholders are named TabSheet0..6; SetPageWidget deletes each one when its real page
    // arrives.
    for (int i = 0; i < 7; ++i) {
        auto* placeholder = new QWidget;
        placeholder->setObjectName(QStringLiteral("TabSheet%1").arg(i));
        TabbedNotebook1->addTab(placeholder, QString::fromUtf8(kTabCaptions[i]));
    }
    return TabbedNotebook1;
}

void TForm1::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(bar);
    StatusPanel1 = new QLabel(bar);
    int panel = 0;
    // The counter walks through kPanelWidths: panel 0 gets 300 and panel 1 gets 150; the bar and
    // the LED take entries 2 and 3.
    for (QLabel* label : {StatusPanel0, StatusPanel1}) {
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setFixedWidth(kPanelWidths[panel++]);
        bar->addWidget(label);
    }
    ALProgressBar1 = new PercentBar(bar);
    ALProgressBar1->setFixedWidth(kPanelWidths[2]);
    bar->addWidget(ALProgressBar1);
    auto* ledPanel = new QWidget(bar);
    ledPanel->setFixedWidth(kPanelWidths[3]);
    LED1 = new Led(ledPanel);
    (new QHBoxLayout(ledPanel))->addWidget(LED1, 0, Qt::AlignCenter);
    ledPanel->layout()->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(ledPanel);
}

void TForm1::BuildShortcuts()
{
    // F12 changes the directory wherever the focus is in the program (not inside a modal window).
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // ApplicationShortcut lets F12 fire from any window of the program, not only this one.
    f12->setContext(Qt::ApplicationShortcut);
    connect(f12, &QShortcut::activated, this, &TForm1::SpeedButton1Click);
    // F1 opens the help topic of the current tab: helpContext_ starts at 4 and follows the tab in
    // TabbedNotebook1Change.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { OpenHelpTopic(platform_, helpContext_); });
}

const Settings& TForm1::CurrentSettings() const
{
    return form5_->Current();
}

FileCheckList& TForm1::CheckList(int tab)
{
    // Tabs 0 and 1 both give page 1's list; 2 gives page 2's; 3 and any other number give page
    // 3's.
    if (tab <= 1)
        return page1_->CheckList();
    return tab == 2 ? page2_->CheckList() : page3_->CheckList();
}

void TForm1::SetPageWidget(int index, QWidget* page)
{
    // The caption and the current index are read before removeTab, since removing a tab moves the
    // current index.
    QWidget* old = TabbedNotebook1->widget(index);
    const QString caption = TabbedNotebook1->tabText(index);
    const int current = TabbedNotebook1->currentIndex();
    {
        // The blocker keeps TabbedNotebook1Change from firing during the swap; the same tab stays
        // current afterwards.
        const QSignalBlocker block(TabbedNotebook1);
        TabbedNotebook1->removeTab(index);
        TabbedNotebook1->insertTab(index, page, caption);
        TabbedNotebook1->setCurrentIndex(current);
    }
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("TabSheet%1").arg(index));
    // removeTab does not delete the widget, so the placeholder is deleted here, once the new page
    // holds its place.
    delete old;
    FitWindow();
}

QWidget* TForm1::PageWidget(int index) const
{
    return TabbedNotebook1->widget(index);
}

void TForm1::FitWindow()
{
    // The stated client size, grown where Czech captions and this platform's fonts need more: every
    // page (the tallest is the catalog's) shows each control whole. The layouts keep the notebook's
    // last size hint until told that it changed, so a page just put in is counted.
    TabbedNotebook1->updateGeometry();
    centralWidget()->updateGeometry();
    // The result is never smaller than 574×401. For example, a size hint of 620×380 gives a window
    // of 620×401.
    setFixedSize(QSize(574, 401).expandedTo(sizeHint()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Z in an edit field is the field's own undo (a field that offers none leaves it unused).
    if (event->type() == QEvent::Shortcut && watched == undoAction_ &&
        IsEditField(QApplication::focusWidget()))
        return true;
    // Installed on the application, the filter sees shortcut events for every object. Only widgets
    // in this window are routed.
    if (event->type() == QEvent::Shortcut && watched->isWidgetType()) {
        auto* receiver = static_cast<QWidget*>(watched);
        if (receiver->window() == this &&
            RouteMenuMnemonic(receiver, static_cast<QShortcutEvent*>(event)->key()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The pressed key is matched against the mnemonic letter of each menu title. bar is the bar
// holding the matching menu. No match leaves the key to Qt.
bool TForm1::RouteMenuMnemonic(QWidget* receiver, const QKeySequence& key)
{
    QMenuBar* bar = nullptr;
    QMenu* menu = nullptr;
    for (const auto& [b, m] : {std::pair{menuBar(), Soubor1}, std::pair{helpBar_, Napoveda1}}) {
        if (QKeySequence::mnemonic(m->title()) == key) {
            bar = b;
            menu = m;
        }
    }
    if (menu == nullptr)
        return false;
    QWidget* page = TabbedNotebook1->currentWidget();
    QWidget* focus = QApplication::focusWidget();
    // A page button wins only while the focus is inside the current page. Outside it, the menu
    // gets the letter.
    if (page != nullptr && focus != nullptr && page->isAncestorOf(focus)) {
        QList<QAbstractButton*> carriers;
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == key)
                carriers << button;
        if (carriers.size() == 1) {
            // The letter is the menu's too: the first press takes the focus to the page's button and
            // only a press on it runs it, so a stray Alt+letter never clears the page's ticks.
            if (focus == carriers.front())
                carriers.front()->animateClick();
            else
                carriers.front()->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        // Returning false lets Qt's own handling move the focus among the several buttons that
        // carry the letter.
        if (!carriers.isEmpty())
            return false; // several of the page's own: they take the focus in turn
    }
    // When Qt already gave the key to the menu bar, that bar opens its menu itself.
    if (receiver == bar)
        return false;
    // Here the key went to some other widget, so the menu's title is activated by hand and the
    // event is consumed.
    bar->setActiveAction(menu->menuAction());
    return true;
}

void TForm1::BeginBusy(const QString& activity)
{
    // The bar starts at 0 and shows its text. processEvents paints this before the caller's long
    // work begins.
    LED1->SetBusy(true);
    ALProgressBar1->SetPosition(0);
    ALProgressBar1->ShowText(true);
    SetActivity(activity);
    ProcessMessages();
}

void TForm1::SetProgress(int position)
{
    ALProgressBar1->SetPosition(position);
}

void TForm1::SetActivity(const QString& activity)
{
    SetStatusPanel(1, activity);
}

void TForm1::EndBusy()
{
    LED1->SetBusy(false);
    // The bar returns to 0 with its text hidden, and the activity panel is cleared.
    ALProgressBar1->SetPosition(0);
    ALProgressBar1->ShowText(false);
    SetActivity(QString());
}

void TForm1::ProcessMessages()
{
    QCoreApplication::processEvents();
}

QString TForm1::StatusPanelText(int panel) const
{
    if (panel == 0)
        return StatusPanel0->text();
    // Only panels 0 and 1 exist; any other number reads empty.
    return panel == 1 ? StatusPanel1->text() : QString();
}

void TForm1::SetStatusPanel(int panel, const QString& text)
{
    (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(text);
}

} // namespace korvan::ui
