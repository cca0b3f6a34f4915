#pragma once
// The file check list of the tabs "Hromadná úprava", "Nahradit / Odstranit" and "ID3 <=> Soubor":
// the current directory's *.mp3 names with a check box each (ListView1..3) and the buttons
// "&Vše", "&Nic" and "&Obrátit". The main window fills it; the tab owning it reacts to its
// signals with its own enabling rules.

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvan::ui {

class FileCheckList : public QWidget {
    Q_OBJECT
public:
    // listNumber names the list "ListView<n>"; the buttons are "BitBtn<all>", "BitBtn<none>",
    // "BitBtn<invert>".
    FileCheckList(int listNumber, int allButton, int noneButton, int invertButton, QWidget* parent = nullptr);

    // Replaces the items by the names, in the locale's order, all checked; the three buttons are
    // enabled exactly when the list is not empty.
    void Fill(const QStringList& names);

    int Count() const;
    QString ItemText(int row) const;
    bool ItemChecked(int row) const;
    void SetItemChecked(int row, bool checked);
    bool AnyFileChecked() const;
    QStringList CheckedNames() const;

    QTreeWidget* List() const { return list_; }

signals:
    // After "&Vše", after "&Obrátit", and after the user changed a check mark in the list.
    void ChecksChanged();
    // After "&Nic" unchecked every item.
    void NoneChecked();

private:
    void SetAll(bool checked);
    void AllClicked();
    void NoneClicked();
    void InvertClicked();
    void ItemChanged(QTreeWidgetItem* item, int column);

    QTreeWidget* list_ = nullptr;
    QPushButton* all_ = nullptr;
    QPushButton* none_ = nullptr;
    QPushButton* invert_ = nullptr;
    bool bulk_ = false;
};

} // namespace korvan::ui
