#pragma once
// Page 1 of the main window, "Hromadná úprava": chosen tag fields set to the same values in every
// checked file, tags removed from every checked file, and the "&Playlist" button.

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvan {
class TAudioInfo;
}

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class FileCheckList;
class TForm5;

class BatchEditPage : public QWidget {
    Q_OBJECT
public:
    // workingInfo is the main window's MainAudioInfo; list is ListView1 with its buttons, which
    // the page takes into its layout.
    BatchEditPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo, const TForm5& settings,
                   FileCheckList& list, QWidget* parent = nullptr);

    // Opens the playlist window; unset, "&Playlist" does nothing.
    void SetPlaylistOpener(std::function<void()> opener) { openPlaylist_ = std::move(opener); }

    // After the main window refilled the check lists.
    void FileListsRefreshed();
    void UpdateBatchEditButtons();

    void BitBtn3Click(); // "&Uložit"
    void BitBtn7Click(); // "O&dstranit"

private:
    QWidget* BuildFieldGroup();
    QWidget* BuildButtons();
    void FieldTicked(int field);
    void ListChecksChanged();
    void ListNoneChecked();
    void Edit9Change();
    template <typename Run>
    void RunBatch(const QString& activity, Run run);

    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const TForm5& settings_;
    FileCheckList& list_;
    std::function<void()> openPlaylist_;

    QCheckBox* CheckBox[7] = {};  // CheckBox1 .. CheckBox7
    QWidget* Editor[7] = {};      // Edit6, Edit7, Edit8, ComboBox3, Edit9, ComboBox4, Edit10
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
};

} // namespace korvan::ui
