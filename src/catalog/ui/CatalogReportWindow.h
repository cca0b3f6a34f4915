#pragma once
// The report of a disk's update or check on the catalog tab: a line of counts per class above
// the rows, laid out like the preview window "Náhled...". An update's report is a question:
// "&Proveď" applies it, "&Zrušit" (the close box, Esc) leaves the catalog as it is. A check's
// report only informs and has "&Zavřít" alone. The window has no logic of its own: the caller
// fills it and reads which button closed it. Created once by the catalog tab and reused.

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace korvan::ui {

class IPlatform;

class CatalogReportWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind {
        Question, // "&Proveď" and "&Zrušit"
        Notice,   // "&Zavřít" alone
    };
    struct Row {
        QStringList cells;
        bool flagged = false; // drawn in red: a loss or a doubt the user should look at
        QString tip;
    };

    explicit CatalogReportWindow(IPlatform& platform, QWidget* parent = nullptr);

    // Empties the list and shows the rows in the given order under the column captions.
    void Fill(Kind kind, const QString& title, const QString& summary, const QStringList& columns,
              const std::vector<Row>& rows);
    // Shows the window modally; true only when a question was closed with "&Proveď".
    bool ShowReport();

    QString Summary() const;
    int RowCount() const;
    QStringList RowTexts(int row) const;

private:
    IPlatform& platform_;
    QLabel* Label1 = nullptr; // the counts per class
    QTreeWidget* ListView1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Proveď"
    QPushButton* BitBtn2 = nullptr; // "&Zrušit" or "&Zavřít"
};

} // namespace korvan::ui
