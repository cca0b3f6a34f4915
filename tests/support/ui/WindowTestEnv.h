#pragma once
// What every window test needs: its own settings folder (XDG_CONFIG_HOME, XDG_CACHE_HOME), its own
// journal folder (KORVAN2_JOURNAL_DIR) and its own music folder as the current directory, all
// removed afterwards.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QHeaderView>
#include <QObject>
#include <QString>
#include <QTreeView>

namespace korvan::test {

class WindowTestEnv {
public:
    WindowTestEnv()
    {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.path().string()));
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((config_.path() / "cache").string()));
        qputenv("KORVAN2_JOURNAL_DIR", QByteArray::fromStdString(JournalFolder().toStdString()));
        QDir::setCurrent(Music());
    }
    ~WindowTestEnv() { QDir::setCurrent(QDir::tempPath()); }
    WindowTestEnv(const WindowTestEnv&) = delete;
    WindowTestEnv& operator=(const WindowTestEnv&) = delete;

    QString Music() const { return QString::fromStdString(music_.path().string()); }
    QString MusicFile(const QString& name) const { return Music() + QLatin1Char('/') + name; }
    QString JournalFolder() const { return QString::fromStdString((config_.path() / "journal").string()); }
    QString SettingsFile() const
    {
        return QString::fromStdString((config_.path() / "Dulok" / "Korvan2.conf").string());
    }
    // A folder beside the music folder, removed with the environment.
    QString MakeFolder(const QString& name) const
    {
        const QString path = QString::fromStdString(config_.path().string()) + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    QString Copy(const char* fixture, const QString& asName = {}) const
    {
        return QString::fromStdString(CopyFixture(fixture, music_.path(), asName.toStdString()).string());
    }

private:
    TempDir config_;
    TempDir music_;
};

// A control by its name below root; nullptr when there is none.
template <typename T> T* Find(const QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

// A click on a column header of the list view of that name, as its header reports the click.
inline void ClickHeader(const QObject* root, const char* listName, int column)
{
    QTreeView* list = Find<QTreeView>(root, listName);
    emit list->header()->sectionClicked(column);
}

} // namespace korvan::test
