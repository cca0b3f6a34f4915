#pragma once
// The catalog information window (TForm8): name and modification time of the open catalog, the
// number of disks and records, the total size and the total playing time. The figures are worked
// out afresh every time the window becomes active, from the table loaded at that moment.

#include <QDialog>

class QLabel;

namespace korvan::ui {

class IPlatform;
class CatalogPage;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    TForm8(IPlatform& platform, CatalogPage& page, QWidget* parent = nullptr);
    ~TForm8() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void FormActivate();

private:
    IPlatform& platform_;
    CatalogPage& page_;
    QLabel* Label7 = nullptr;  // name
    QLabel* Label8 = nullptr;  // modification time
    QLabel* Label9 = nullptr;  // disks
    QLabel* Label10 = nullptr; // records
    QLabel* Label11 = nullptr; // total size
    QLabel* Label12 = nullptr; // total time
};

} // namespace korvan::ui
