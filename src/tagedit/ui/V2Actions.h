#pragma once
// The ID3v2 actions of page 1's menu "Dal&ší akce": "Doplnit ID3v1 z ID3v2" (the ID3v1 fields
// filled from each checked file's ID3v2 tag) and "Vytvořit ID3v2 z ID3v1" (an ID3v2 tag with
// UTF-8 text written from the ID3v1 values, so other readers show Czech letters right). Each plans
// on the checked files, shows the plan in the preview and runs only after "&Proveď".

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

class V2Actions : public QObject {
    Q_OBJECT
public:
    // Adds the actions to page's menu; workingInfo is the main window's MainAudioInfo, preview the
    // program's one preview window.
    V2Actions(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo, const Settings& settings,
              TForm2& preview, BatchEditPage& page);

    void FillFromId3v2();
    void CreateId3v2();

private:
    IPlatform& platform_;
    IBusyIndicator& busy_;
    TAudioInfo& info_;
    const Settings& settings_;
    TForm2& preview_;
    BatchEditPage& page_;
};

} // namespace korvan::ui
