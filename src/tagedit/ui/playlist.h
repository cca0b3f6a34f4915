#pragma once
// The playlist window (TForm11, "Vytvoření playlistu..."): writes an M3U or PLS playlist of every
// MP3 file of the current directory. Opened by page 1's "&Playlist"; created once and reused, so
// its choices and the typed name stay from one opening to the next. Before writing, the entries are
// checked as the players read them; the URI form is suggested when names need it.

#include "tagedit/PlaylistUpdate.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvan {
struct PlaylistDraft;
}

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
    void UpdateUriHint();

private:
    QGroupBox* BuildGroup(QGroupBox*& group, const char* name, const char* caption, QRadioButton*& first,
                          const char* firstName, const char* firstCaption, QRadioButton*& second,
                          const char* secondName, const char* secondCaption);
    // Asks whether to write a playlist some of whose entries a player would not open; true when
    // none fails or the user says to write it anyway.
    bool ConfirmFailingEntries(const PlaylistDraft& draft);

    IPlatform& platform_;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // M3U
    QRadioButton* RadioButton2 = nullptr; // PLS
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton3 = nullptr; // relative
    QRadioButton* RadioButton4 = nullptr; // absolute
    QRadioButton* RadioButton5 = nullptr; // file URI
    QLabel* Label2 = nullptr;             // the hint towards the URI form
    bool namesWantUri_ = false;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// After a run that renamed files: the playlists of their folders follow (the preview showed the
// lines); those that could not be written are named in one message. With the run's journal batch,
// the run's journal options decide whether the rewrites are journaled.
void UpdatePlaylistsAfterRun(QWidget* parent, IPlatform& platform, const std::vector<PlaylistRename>& done,
                             const BatchRunOptions& run);

} // namespace korvan::ui
