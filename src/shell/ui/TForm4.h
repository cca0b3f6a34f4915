#pragma once
// The history window ("historie"): the release notes of the program.

#include <QDialog>

namespace korvan::ui {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

} // namespace korvan::ui
