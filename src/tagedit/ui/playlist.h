#pragma once
// The playlist window (TForm11, "Vytvoření playlistu..."): writes an M3U or PLS playlist of every
// MP3 file of the current directory. Opened by page 1's "&Playlist"; created once and reused, so
// its choices and the typed name stay from one opening to the next.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvan::ui {

class IPlatform;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(IPlatform& platform, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void FormActivate();
    void Edit1Change();
    void BitBtn1Click(); // "&Proveď"

private:
    QGroupBox* BuildGroup(QGroupBox*& group, const char* name, const char* caption, QRadioButton*& first,
                          const char* firstName, const char* firstCaption, QRadioButton*& second,
                          const char* secondName, const char* secondCaption);

    IPlatform& platform_;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // M3U
    QRadioButton* RadioButton2 = nullptr; // PLS
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton3 = nullptr; // relative
    QRadioButton* RadioButton4 = nullptr; // absolute
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

} // namespace korvan::ui
