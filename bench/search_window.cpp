// The search page's two walks, timed as a user meets them: the page shown (offscreen), the current
// directory the tree, one click on "&Start" (search: files with a title) or "&Informace" (the
// listing with subfolders), the clock stopped when the buttons come back. Prints one line:
//   <search|list> <rows> <seconds>
// Used by bench/search-window.sh beside `korvan2-cli search`/`list` over the same tree.

#include "compare/ui/SearchPage.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/QtPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

// The main window's side of the busy convention, without its status bar.
class Busy final : public korvan::ui::IBusyIndicator {
public:
    void BeginBusy(const QString&) override { ProcessMessages(); }
    void SetProgress(int) override {}
    void SetActivity(const QString&) override {}
    void EndBusy() override {}
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

QAbstractButton* Button(const QWidget& page, const char* name)
{
    auto* button = page.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
        std::fprintf(stderr, "control %s missing\n", name);
        std::exit(2);
    }
    return button;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "search") != 0 && std::strcmp(argv[1], "list") != 0)) {
        std::fprintf(stderr, "usage: search_window search|list DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool listing = std::strcmp(argv[1], "list") == 0;
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot enter %s\n", argv[2]);
        return 2;
    }
    korvan::ui::QtPlatform platform;
    Busy busy;
    korvan::ui::SearchPage page(platform, busy);
    page.resize(900, 700);
    page.show();
    page.SetDirectoryHasMp3(true);
    if (listing) {
        page.findChild<QCheckBox*>(QStringLiteral("CheckBox28"))->setChecked(true);
    } else {
        page.findChild<QCheckBox*>(QStringLiteral("CheckBox32"))->setChecked(true);
        page.findChild<QCheckBox*>(QStringLiteral("CheckBox36"))->setChecked(true);
    }
    app.processEvents();

    QElapsedTimer clock;
    clock.start();
    Button(page, listing ? "BitBtn20" : "BitBtn22")->click();
    while (page.IsSearching() || page.IsListing())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents(); // the last paint belongs to the run
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const int rows = page.findChild<QTreeWidget*>(QStringLiteral("ListView5"))->topLevelItemCount();
    std::printf("%s %d %.3f\n", argv[1], rows, seconds);
    return 0;
}
