#pragma once
// The settings window ("nastaveni"). Its five check boxes are the program's live settings for the
// whole run; other windows read them through the accessors below.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace korvan::ui {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    // "1"/"0" per check box, CheckBox1 first.
    QString BuildSettingsString() const;
    // Ticks the boxes from a settings string; other characters than "1" untick.
    void ApplySettingsString(const QString& settings);

    bool AskBeforeDeletingTag() const;     // CheckBox1
    bool ChangeAttributesAutomatically() const; // CheckBox2
    bool RememberDirectory() const;        // CheckBox3
    bool ShowHints() const;                // CheckBox4
    bool PreviewFirst() const;             // CheckBox5

    // Shows the window modally without blocking the caller; finished() reports the outcome
    // (Accepted only for OK). Any other way out puts the ticks back as they were.
    void OpenSettings();

signals:
    void HelpRequested(int context);

private:
    void Button1Click();
    void Closed(int result);

    QCheckBox* CheckBox[5] = {};
    QPushButton* Button1 = nullptr;
    QString before_;
};

} // namespace korvan::ui
