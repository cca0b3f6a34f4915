#pragma once
// The About window ("oprogramu").

#include <QDialog>

class QLabel;

namespace korvan::ui {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    // "build " followed by the program's version, set once at start-up.
    void SetBuildLabel(const QString& text);

private:
    QLabel* BuildLabel = nullptr;
};

} // namespace korvan::ui
