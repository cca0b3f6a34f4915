#pragma once
// Pictures of the main window with each tab in front, for the README and for checking the layout
// by eye. The program makes them when started with KORVAN_SCREENSHOTS naming a folder
// (scripts/screenshots.sh does this under a virtual X server), then ends.

#include <QString>
#include <QStringList>

class QWidget;

namespace korvan::ui {

// The file name of tab `index` with the given caption: "<index>-<caption as ASCII words>.png".
QString TabImageName(int index, const QString& caption);

// Brings each tab of the window's TabbedNotebook1 to the front in turn and saves the window as a
// PNG into folder (created when missing). Returns false, with the reason in error, when a tab's
// page is not shown or an image cannot be made or written; written lists the files saved.
bool SaveTabImages(QWidget& window, const QString& folder, QStringList& written, QString& error);

} // namespace korvan::ui
