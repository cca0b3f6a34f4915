/*
 * Maps a context number to a help page, copying the built-in pages out of the Qt resource into a
 * cache folder so the browser can open them as files. Numbers not in the list give an empty path
 * and open nothing.
 */
#include "shell/ui/Help.h"

#include "shell/ui/Platform.h"

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QShortcut>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <iterator>

// This is kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace korvan::ui {

namespace {
constexpr int kContexts[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

QString PageName(int context)
{
    return QStringLiteral("help%1.html").arg(context);
}

bool Unpack(const QString& folder)
{
    InitHelpResources();
    if (!QDir().mkpath(folder))
        return false;
    for (int context : kContexts) {
        const QString target = folder + QLatin1Char('/') + PageName(context);
        QFile::remove(target); // a copy left by an older version of the program
        // QFile::copy does not overwrite an existing file, so without the removal above the copy
        // would fail. Any failed copy makes the whole unpack fail.
        if (!QFile::copy(QStringLiteral(":/help/") + PageName(context), target))
            return false;
    }
    return true;
}
} // namespace

QString HelpPagePath(int context)
{
    if (std::find(std::begin(kContexts), std::end(kContexts), context) == std::end(kContexts))
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/Dulok/korvan2-help");
    const QString page = folder + QLatin1Char('/') + PageName(context);
    // Unpacked once per run (a copy left by an older version is replaced), and again if removed.
    static QString unpackedInto;
    // The pages are copied again only when the folder differs from the last one unpacked or the
    // requested page has gone. A failed unpack leaves the static unchanged, so the next call tries
    // again.
    if (unpackedInto != folder || !QFile::exists(page)) {
        if (!Unpack(folder))
            return {};
        unpackedInto = folder;
    }
    return page;
}

void OpenHelpTopic(IPlatform& platform, int context)
{
    const QString page = HelpPagePath(context);
    if (!page.isEmpty())
        platform.OpenWithAssociatedApp(page);
}

void InstallHelpKey(QWidget& window, IPlatform& platform, int context)
{
    auto* key = new QShortcut(QKeySequence::HelpContents, &window);
    // The platform is captured by reference, so it must outlive the window's shortcut.
    QObject::connect(key, &QShortcut::activated, &window,
                     [&platform, context] { OpenHelpTopic(platform, context); });
}

} // namespace korvan::ui
