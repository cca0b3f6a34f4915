// Korvan2: the desktop program. One copy per user; the main window lives until it is closed.
#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "shell/ui/QtPlatform.h"
#include "shell/ui/TabImages.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
// Hints appear after a pause of 1.5 s.
class HintDelayStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 1500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const char kUsage[] = "Použití: korvan2 [PŘEPÍNAČE] [--] [KATALOG.kvk]\n"
                      "Editor ID3v1 tagů souborů MP3 a katalog disků.\n"
                      "\n"
                      "  KATALOG.kvk   otevře katalog na záložce Katalog (jinak ten naposledy otevřený)\n"
                      "  -h, --help    vypíše tuto nápovědu a skončí\n"
                      "  --version     vypíše verzi a skončí\n"
                      "  --            vše za ním je jméno souboru, i když začíná pomlčkou\n"
                      "\n"
                      "Pro práci ze skriptů slouží korvan2-cli (man korvan2-cli).\n";

// Answered before the window system is reached: `korvan2 --help` works over ssh and in a terminal
// without a display, and opens no window. Qt's own switches (-platform, -style...) are left to Qt.
bool AnswersWithoutWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("korvan2 " KORVAN_VERSION);
            return true;
        }
    }
    return false;
}

// The first argument after the program's name names the catalog; a leading "--" only says that the
// name that follows is no switch.
QStringList FileArguments(QStringList arguments)
{
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("--"))
        arguments.removeAt(1);
    return arguments;
}
} // namespace

int main(int argc, char** argv)
{
    if (AnswersWithoutWindow(argc, argv))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(korvan::ui::ApplicationTitle());
    QApplication::setStyle(new HintDelayStyle);
    // Qt's own dialogs and buttons speak Czech like the rest of the program.
    korvan::ui::LoadCzechQtTranslations(app);
    // The desktop entry's name lets the shell match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.dulok.Korvan2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvan2.png")));

    // A catalog given to a later copy is opened by the running one (a double-click on a catalog).
    const QString catalogArgument = korvan::ui::CatalogArgument(FileArguments(QApplication::arguments()));
    korvan::ui::QtPlatform platform;
    korvan::ui::SingleInstanceGuard guard;
    if (!guard.Claim(platform, catalogArgument))
        return 0;

    korvan::ui::TForm1 form(platform);
    QObject::connect(&guard, &korvan::ui::SingleInstanceGuard::ActivationRequested, &form,
                     [&form] { korvan::ui::BringToFront(&form); });
    guard.SetHandOverHandler([&form](const QString& path) { return form.OpenHandedOverCatalog(path); });
    form.SetFirstArgument(catalogArgument);
    form.show();

    // KORVAN_SCREENSHOTS=<folder>: save a picture of every tab there and end (1 when one failed).
    const QString imageFolder = qEnvironmentVariable("KORVAN_SCREENSHOTS");
    if (!imageFolder.isEmpty()) {
        QTimer::singleShot(0, &form, [&form, imageFolder] {
            QStringList written;
            QString error;
            const bool ok = korvan::ui::SaveTabImages(form, imageFolder, written, error);
            for (const QString& path : written)
                std::printf("%s\n", qUtf8Printable(path));
            if (!ok)
                std::fprintf(stderr, "korvan2: %s\n", qUtf8Printable(error));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return QApplication::exec();
}
