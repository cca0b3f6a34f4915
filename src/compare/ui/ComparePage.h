#pragma once
// Page 4 of the main window, "Porovnávání". Its upper group `GroupBox14` ("Porovnání souborů") tells
// whether two files the user picks are the same, by CRC-32 or byte for byte (optionally leaving out
// the ID3v1 tags); the answer comes as a message box.

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;

class ComparePage : public QWidget {
    Q_OBJECT
public:
    ComparePage(IPlatform& platform, IBusyIndicator& busy, QWidget* parent = nullptr);

private slots:
    void SpeedButton5Click();
    void SpeedButton6Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void BitBtn17Click();

private:
    QGroupBox* BuildCompareGroup();
    void ChooseFile(QLineEdit* edit, const QString& title);
    void UpdateStartButton();
    void SetComparing(bool comparing);

    IPlatform& platform_;
    IBusyIndicator& busy_;
    bool comparing_ = false;

    QVBoxLayout* Layout = nullptr;
    QGroupBox* GroupBox14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLineEdit* Edit16 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QCheckBox* CheckBox26 = nullptr;
    QPushButton* BitBtn17 = nullptr;
};

} // namespace korvan::ui
