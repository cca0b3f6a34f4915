#pragma once
// The preview window "Náhled..." (TForm2): the batch operations that rename files or rewrite tags
// from computed values show every file's present value beside the new one here, and go ahead only
// after "&Proveď". The window has no logic of its own: the caller fills the rows (from its
// planner), decides whether to show it, and reads which button closed it. Created once by the main
// window and reused; the rows stay until the next FillPreview.

#include "shell/Settings.h"
#include "tagedit/PreviewRow.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace korvan::ui {

class IPlatform;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(IPlatform& platform, QWidget* parent = nullptr);

    // Sets the sort mode, empties the list and adds the rows in order. processMessages, when set,
    // runs after every row, as the window handles pending messages while it fills. Rows with a
    // problem are drawn in red with their reason as tooltip. titles, when given, head columns 1 and
    // 3 for this filling only (an undo shows "now" and "after the undo"); the next filling
    // without them has the window's own.
    void FillPreview(PreviewSort sort, const std::vector<PreviewRow>& rows,
                     const std::function<void()>& processMessages = {}, const QStringList& titles = {});

    // Adds rows after those FillPreview put in, in their order and outside its sort: the lines of
    // the playlists a rename run will change. With any, the box "Upravit i playlisty" shows,
    // ticked; FillPreview hides it again.
    void AppendPlaylistRows(const std::vector<PreviewRow>& rows);
    // False only when the box was shown and the user cleared it.
    bool UpdatePlaylists() const;

    // Shows the window modally; true only when it was closed with "&Proveď" (the close box and
    // Escape count as "&Zrušit").
    bool ShowPreview();

    // The list as it stands (after sorting), for the callers' tests.
    int RowCount() const;
    QStringList RowTexts(int row) const;
    // The tooltip of a row: its problem's reason or its notes, one a line; empty for a plain row.
    QString RowTip(int row) const;

private:
    // The captions of columns 1 and 3; anything but two of them gives the window's own.
    void SetColumnTitles(const QStringList& titles);

    IPlatform& platform_;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "Upravit i playlisty"

    void AddRow(const PreviewRow& row);
};

// True when the run was started from its preview button, or when the setting "Vždy zobrazovat
// nejprve náhled (pouze u funkcí s náhledem)" is on.
bool PreviewRequested(bool fromPreviewButton, const Settings& settings);

} // namespace korvan::ui
