#pragma once
// The settings window ("nastaveni"). Its check boxes are the program's live settings for the whole
// run; other windows read them through Current(), which follows every tick.

#include "shell/Settings.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace korvan::ui {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    // The ticks of the check boxes; the reference stays valid as long as the window.
    const Settings& Current() const { return current_; }
    // "1"/"0" per check box of the settings string (FormatSettingsString), CheckBox1 first.
    QString BuildSettingsString() const;
    // Ticks the boxes from a settings string; other characters than "1" untick.
    void ApplySettingsString(const QString& settings);
    // The journal box, stored apart from the settings string.
    void ApplyJournalSetting(bool writeJournal);

    // Shows the window modally without blocking the caller; finished() reports the outcome
    // (Accepted only for OK). Any other way out puts the ticks back as they were.
    void OpenSettings();

signals:
    void HelpRequested(int context);

private slots:
    void Button1Click();

private:
    void Closed(int result);
    void ReadTicks();

    QCheckBox* CheckBox1 = nullptr; // ask before deleting a tag
    QCheckBox* CheckBox2 = nullptr; // change attributes automatically
    QCheckBox* CheckBox3 = nullptr; // remember the directory
    QCheckBox* CheckBox4 = nullptr; // show hints
    QCheckBox* CheckBox5 = nullptr; // preview first
    QCheckBox* CheckBox6 = nullptr; // write the journal
    QCheckBox* CheckBox7 = nullptr; // edit the ID3v2 tag too (settings string position 6)
    QCheckBox* CheckBox8 = nullptr; // read ID3v2 where ID3v1 is missing (position 7)
    QPushButton* Button1 = nullptr;
    Settings current_;
    QString before_;
    bool journalBefore_ = true;
};

} // namespace korvan::ui
