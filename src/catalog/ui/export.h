#pragma once
// The export window (TForm10): writes the catalog list's marked rows, or all of them when none is
// marked, in list order, as an HTML page or a CSV file beside the catalog. Created once; the
// format choice stays between openings.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace korvan::ui {

class IPlatform;
class CatalogPage;
class PercentBar;

class TForm10 : public QDialog {
    Q_OBJECT
public:
    TForm10(IPlatform& platform, CatalogPage& page, QWidget* parent = nullptr);
    ~TForm10() override;

    // The catalog tab's "&Export" (BitBtn30Click): with no row marked, asks whether the whole
    // catalog is meant; shows the window unless the answer is No.
    void ShowForCatalog();
    // Its question alone: true when the window may be shown.
    bool ConfirmOpening();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void BitBtn1Click(); // Start

private:
    IPlatform& platform_;
    CatalogPage& page_;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // HTML
    QRadioButton* RadioButton2 = nullptr; // CSV
    QPushButton* BitBtn1 = nullptr;
    PercentBar* ALProgressBar1 = nullptr;
};

} // namespace korvan::ui
