#pragma once
// Page 1 of the main window, "Hromadná úprava": chosen tag fields set to the same values in every
// checked file, tags removed from every checked file, and the "&Playlist" button.

#include "shell/Settings.h"

#include <QWidget>

#include <array>
#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace korvan {
class TAudioInfo;
}

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class FileCheckList;
class TForm2;

class BatchEditPage : public QWidget {
    Q_OBJECT
public:
    // workingInfo is the main window's MainAudioInfo. The page builds its own check list, ListView1
    // with its buttons.
    BatchEditPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                  const Settings& settings, QWidget* parent = nullptr);

    // The page's check list; the main window fills it with the current directory's names.
    FileCheckList& CheckList() { return list_; }

    // The program's preview window: with it, "&Uložit" first shows the files whose new values
    // their ID3v2 tag keeps players from showing, and writes only after "&Proveď".
    void SetPreview(TForm2* preview) { preview_ = preview; }

    // Opens the playlist window; unset, "&Playlist" does nothing.
    void SetPlaylistOpener(std::function<void()> opener) { openPlaylist_ = std::move(opener); }

    // After the main window refilled the check lists.
    void FileListsRefreshed();
    void UpdateBatchEditButtons();

    // The menu of "Dal&ší akce" (BitBtn40): the batch actions beyond saving and removing a tag
    // (fills and conversions that go through the preview). Each adds its QAction here, with an
    // objectName, and runs on the checked files.
    QMenu* ActionsMenu() const { return actionsMenu_; }

private slots:
    void BitBtn3Click(); // "&Uložit"
    void BitBtn7Click(); // "O&dstranit"

private:
    QWidget* BuildFieldGroup();
    QWidget* BuildButtons();
    // The seven fields, check box and editor, in the group's order.
    std::array<std::pair<QCheckBox*, QWidget*>, 7> Fields() const;
    void ListChecksChanged();
    void ListNoneChecked();
    void Edit9Change();
    template <typename Run> void RunBatch(const QString& activity, const char* action, Run run);

    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    FileCheckList& list_;
    std::function<void()> openPlaylist_;
    TForm2* preview_ = nullptr;

    // Each field's check box enables the editor beside it.
    QCheckBox* CheckBox1 = nullptr; // Title, Edit6
    QCheckBox* CheckBox2 = nullptr; // Artist, Edit7
    QCheckBox* CheckBox3 = nullptr; // Album, Edit8
    QCheckBox* CheckBox4 = nullptr; // Genre, ComboBox3
    QCheckBox* CheckBox5 = nullptr; // Year, Edit9
    QCheckBox* CheckBox6 = nullptr; // Track, ComboBox4
    QCheckBox* CheckBox7 = nullptr; // Comment, Edit10
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn31 = nullptr;
    QPushButton* BitBtn40 = nullptr; // "Dal&ší akce", opens actionsMenu_
    QMenu* actionsMenu_ = nullptr;
};

} // namespace korvan::ui
