#pragma once
// Two actions of page 1's menu "Dal&ší akce", on the checked files of ListView1, each through the
// preview window and the journal: "Opravit kódování..." reads tag text written in another code page
// and stores it as Windows-1250 (the user picks the code page of files the detection cannot tell),
// and "Očíslovat stopy" numbers the tracks in name order from a chosen start.

#include "shell/Settings.h"

#include <QObject>

class QAction;

namespace korvan {
class TAudioInfo;
}

namespace korvan::ui {

class BatchEditPage;
class IBusyIndicator;
class IPlatform;
class TForm2;
class TrackStartDialog;

class CharsetActions : public QObject {
    Q_OBJECT
public:
    // Adds the actions to page's menu; workingInfo is the main window's MainAudioInfo, preview the
    // program's one preview window.
    CharsetActions(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                   const Settings& settings, BatchEditPage& page, TForm2& preview);

    // "Opravit kódování...": detect, let the user choose where the detection cannot tell, preview,
    // write.
    void FixCharset();
    // "Očíslovat stopy": ask the start number, preview, write; a run past 255 is refused whole.
    void NumberTracks();

signals:
    // Tags were written: the single-file tab shows its file from disk again, so it does not hold
    // (and save back) the text as it was.
    void TagsWritten();

private:
    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    BatchEditPage& page_;
    TForm2& preview_;
    QAction* fixCharset_ = nullptr;
    QAction* numberTracks_ = nullptr;
    TrackStartDialog* startDialog_ = nullptr; // made at the first run, kept with its number
};

} // namespace korvan::ui
