#include "shell/ui/FileHelpers.h"

#include "shell/RegularFile.h"
#include "shell/ui/QtText.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace korvan::ui {

namespace {
QFileInfoList Mp3Entries(const QString& folder)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.mp3")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::NoSort);
    QFileInfoList entries = dir.entryInfoList(); // name filters match case-insensitively
    // Only regular files carry a tag: a device or FIFO named *.mp3 would be written over or hang.
    // (A name that cannot be looked up stays: opening it later reports why.)
    entries.removeIf([](const QFileInfo& entry) {
        const std::error_code ec = CheckRegularFile(QFile::encodeName(entry.filePath()).toStdString());
        return ec == FileError::NotRegularFile || ec == std::errc::is_a_directory;
    });
    return entries;
}
} // namespace

QStringList Mp3FileNames(const QString& folder)
{
    QStringList names;
    for (const QFileInfo& entry : Mp3Entries(folder))
        names << entry.fileName();
    // The locale's order, letter case second, as a file manager shows them.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

Mp3Count CountMp3Files()
{
    Mp3Count result;
    for (const QFileInfo& entry : Mp3Entries(QDir::currentPath())) {
        ++result.count;
        result.totalBytes += entry.size();
    }
    return result;
}

QString PathInCurrentDirectory(const QString& fileName)
{
    return QDir::current().absoluteFilePath(fileName);
}

QString PathEllipsis(const QString& path, const std::function<bool(const QString&)>& fits)
{
    if (fits(path))
        return path;
    const QChar separator = QLatin1Char('/');
    const QString dots = QStringLiteral("...");
    const QStringList parts = path.split(separator);
    // The kept start: the root and the first folder ("/home" of "/home/a/b").
    const qsizetype head = parts.value(0).isEmpty() ? 1 : 0;
    const qsizetype last = parts.size() - 1;
    for (qsizetype from = head + 1; from < last; ++from) {
        const QString candidate = parts.mid(0, head + 1).join(separator) + separator + dots + separator +
                                  parts.mid(from + 1).join(separator);
        if (fits(candidate))
            return candidate;
    }
    QString end = last > 0 ? dots + separator + parts.value(last) : path;
    if (fits(end))
        return end;
    while (!end.isEmpty() && !fits(end + dots))
        end.chop(1);
    return end + dots;
}

} // namespace korvan::ui
