#pragma once
// The "MPEG Info" group of page 0: labels Label9..Label16, filled from the main window's
// TAudioInfo with the texts of MpegInfoPanel().

#include <QGroupBox>

#include <cstdint>

class QLabel;

namespace korvan {
class TAudioInfo;
}

namespace korvan::ui {

class MpegInfoGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit MpegInfoGroup(QWidget* parent = nullptr);

    void Fill(const TAudioInfo& info);
    // Empties Label9..Label15 and hides the Xing notice.
    void Clear();
    // The size line alone, after the file changed size.
    void ShowFileSize(int64_t bytes);

private:
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr; // the Xing notice
};

} // namespace korvan::ui
