// The current directory of the main window: changing it, counting and listing its MP3 files.
#include "app/Unit1.h"

#include "shell/TextHelpers.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/FileCheckList.h"
#include "tagedit/ui/RenameFillPage.h"
#include "tagedit/ui/ReplacePage.h"
#include "tagedit/ui/TagViewPage.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTabWidget>

namespace korvan::ui {

namespace {
// Spaces between the count and the size in the MP3 panel after a directory change.
constexpr int kDirectoryChangeSpaces = 8;
}

void TForm1::ShowMp3Count(int spaces)
{
    const Mp3Count mp3 = CountMp3Files();
    // With 12 files and spaces = 8, this reads "MP3 souborů: 12", eight spaces, and then the
    // MegabytesText size in parentheses.
    SetStatusPanel(0, QString::fromUtf8("MP3 souborů: ") + QString::number(mp3.count) +
                          QString(spaces, QLatin1Char(' ')) + QLatin1Char('(') +
                          FromUtf8(MegabytesText(mp3.totalBytes)) + QLatin1Char(')'));
}

void TForm1::RefreshFileLists()
{
    // The directory is read once, and all three lists get the same names, so the tabs agree when
    // FileListsRefreshed fires.
    const QStringList names = Mp3FileNames(QDir::currentPath());
    for (FileCheckList* list : {&page1_->CheckList(), &page2_->CheckList(), &page3_->CheckList()})
        list->Fill(names);
    emit FileListsRefreshed();
}

void TForm1::SpeedButton1Click()
{
    // The dialog opens at the directory chosen last, or at the working directory before any
    // choice.
    const QString start = lastChosenDirectory_.isEmpty() ? QDir::currentPath() : lastChosenDirectory_;
    const QString chosen = platform_.ChooseDirectory(this, QString::fromUtf8("Vyberte adresář"), start);
    // A directory that vanished meanwhile leaves the current one as it was.
    if (!chosen.isEmpty() && QDir::setCurrent(chosen))
        lastChosenDirectory_ = QDir::currentPath();
    const QString current = QDir::currentPath();
    const QFontMetrics metrics = Label1->fontMetrics();
    const int width = Label1->width();
    // Whether or not the change succeeded, the label shows the working directory, shortened until
    // its width in the label's font fits.
    Label1->setText(
        PathEllipsis(current, [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; }));
    if (page0_->AfterDirectoryChange(current))
        return; // the same directory again: the selection and its edits stay
    ShowMp3Count(kDirectoryChangeSpaces);
    SetStatusPanel(1, QString());
    RefreshFileLists();
    emit DirectoryChanged();
}

void TForm1::TabbedNotebook1Change(int index)
{
    SetStatusPanel(1, QString());
    page0_->TabChanged();
    // Tabs 0..6 map to help contexts 4..10; index -1, with no tab, keeps the old context.
    if (index >= 0 && index <= 6)
        helpContext_ = 4 + index;
}

} // namespace korvan::ui
