#pragma once
// The window "Deník změn": the journaled batches, newest first, with their time, operation, number
// of files and state, and a button that asks for the chosen one to be taken back. The window only
// lists and asks; the main window, which knows the preview and the pages to reload, carries the
// undo out (UndoRequested) and lists the batches again afterwards.

#include "history/Undo.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace korvan::ui {

class JournalWindow : public QDialog {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget* parent = nullptr);

    // Lists the batches of the folder again; the batch chosen before stays chosen when it is still
    // there, else the newest is.
    void Reload(const std::filesystem::path& folder);
    std::optional<BatchSummary> ChosenBatch() const;

    // The list as it stands, for tests.
    int RowCount() const;
    QStringList RowTexts(int row) const;

signals:
    // "&Vrátit změnu" on the chosen batch.
    void UndoRequested();

private:
    void UpdateButtons();

    std::vector<BatchSummary> batches_;
    QTreeWidget* BatchList = nullptr;
    QPushButton* UndoButton = nullptr;
    QPushButton* CloseButton = nullptr;
};

// The Czech words for a batch's state and for why the undo leaves a file alone.
QString BatchStateText(BatchState state);
QString UndoVerdictText(UndoVerdict verdict);
// The operation as the window names it ("tag set" is "Zápis tagů"); unknown ones as written.
QString OperationText(const std::string& operation);
// The batch's start ("2026-12-15T18:44:32.123Z") in local time, "15.12.2026 19:44:32"; a time
// that cannot be read is shown as written.
QString BatchTimeText(const std::string& started);

} // namespace korvan::ui
