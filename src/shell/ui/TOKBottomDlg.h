#pragma once
// The Yes/No confirmation window ("potvrzeni"): one bold question in a frame, "&Ano" and "&Ne".
// Escape and the title-bar button answer "no".

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvan::ui {

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);

    // Shows the question modally; true only when "&Ano" was pressed.
    bool Ask(const QString& question);
    // The two halves of Ask, for showing the window without a blocking loop.
    void SetQuestion(const QString& question);
    bool Answer() const { return answer_; }

private:
    void BitBtn1Click();
    void BitBtn2Click();

    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    bool answer_ = false;
};

} // namespace korvan::ui
