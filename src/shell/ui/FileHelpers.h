#pragma once
// What the pages share about the current directory.

#include <QString>
#include <QStringList>

#include <functional>

namespace korvan::ui {

// The *.mp3 files (any case of the extension, hidden ones too; regular files only, after following
// a link) of a folder, by name in the locale's order.
QStringList Mp3FileNames(const QString& folder);

struct Mp3Count {
    int count = 0;
    qint64 totalBytes = 0;
};
// Of the process's current directory.
Mp3Count CountMp3Files();

// The current directory joined with a file name of it.
QString PathInCurrentDirectory(const QString& fileName);

// The path as it fits a width (fits tells): inner folders give way to "..." whole, from the one
// after the first folder on, so the start and as much of the end as possible stay; when even
// "first/.../last" is too wide, the first folder goes too, and then the name is cut at its end.
QString PathEllipsis(const QString& path, const std::function<bool(const QString&)>& fits);

} // namespace korvan::ui
