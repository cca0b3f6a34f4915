#pragma once
// The stored values of the program in one per-user INI file, $XDG_CONFIG_HOME/Dulok/Korvan2.conf:
// "Cesta" (the last current directory), "Nastaveni" ("1"/"0", one per setting: five characters, seven
// once an ID3v2 setting is ticked), "Katalog" (the catalog loaded at start-up) and "Denik" ("1"/"0":
// changes go to the journal). The file existing is what "the program's key exists" means; erasing
// deletes it.

#include "shell/Settings.h"

#include <QString>

namespace korvan::ui {

inline const QString kDefaultSettingsString = QString::fromLatin1(
    korvan::kDefaultSettingsString.data(), qsizetype(korvan::kDefaultSettingsString.size()));

struct StoredSettings {
    QString cesta;
    QString nastaveni = kDefaultSettingsString;
    QString katalog;
    bool denik = true;
};

QString SettingsFilePath();
bool SettingsExist();
// The stored values; the defaults for values (or a file) that are missing.
StoredSettings ReadStoredSettings();
// Creates the file when needed. Failures (no rights, full disk) are silent, as the program shows none.
void WriteSettings(const QString& directory, const QString& settingsString, const QString& catalogPath,
                   bool writeJournal = true);
void EraseSettings();

// The settings a stored settings string holds, one character per position.
Settings SettingsFromString(const QString& settingsString);

} // namespace korvan::ui
