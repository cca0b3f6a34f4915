#include "shell/ui/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace korvan::ui {

namespace {
const QString kCesta = QStringLiteral("Cesta");
const QString kNastaveni = QStringLiteral("Nastaveni");
const QString kKatalog = QStringLiteral("Katalog");
const QString kDenik = QStringLiteral("Denik");
} // namespace

QString SettingsFilePath()
{
    // Looked up on every call: tests point XDG_CONFIG_HOME at a folder of their own.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/Dulok/Korvan2.conf");
}

bool SettingsExist()
{
    return QFileInfo::exists(SettingsFilePath());
}

StoredSettings ReadStoredSettings()
{
    StoredSettings stored;
    if (!SettingsExist())
        return stored;
    QSettings file(SettingsFilePath(), QSettings::IniFormat);
    stored.nastaveni = file.value(kNastaveni, kDefaultSettingsString).toString();
    stored.cesta = file.value(kCesta).toString();
    stored.katalog = file.value(kKatalog).toString();
    // Only "0" turns the journal off: a missing or garbled value keeps the safe default.
    stored.denik = file.value(kDenik, QStringLiteral("1")).toString() != QStringLiteral("0");
    return stored;
}

void WriteSettings(const QString& directory, const QString& settingsString, const QString& catalogPath,
                   bool writeJournal)
{
    const QString path = SettingsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.setValue(kCesta, directory);
    file.setValue(kNastaveni, settingsString);
    file.setValue(kKatalog, catalogPath);
    file.setValue(kDenik, writeJournal ? QStringLiteral("1") : QStringLiteral("0"));
    file.sync();
}

void EraseSettings()
{
    // The folder "Dulok" stays, like the parent key it stands for.
    QFile::remove(SettingsFilePath());
}

Settings SettingsFromString(const QString& settingsString)
{
    // A character outside Latin-1 becomes "?", which does not tick, and keeps the positions after
    // it where they were.
    return ParseSettingsString(settingsString.toLatin1().toStdString());
}

} // namespace korvan::ui
