#pragma once
// "Aktualizovat..." and "Ověřit" of the catalog tab: both work on the disk of the record selected
// in the list, in a folder the user chooses (where the disk is now). The update reads the disk,
// shows the report of what changed and rewrites the disk's records only after "&Proveď"; the check
// reads every recorded file again and lists those missing, unreadable or changed, and never writes.

#include <QString>

namespace korvan::ui {

class CatalogPage;
class CatalogReportWindow;
class IBusyIndicator;
class IPlatform;

// The folder the previous run chose, offered to the next one.
struct DiskFolderMemory {
    QString last;
};

void UpdateSelectedDisk(CatalogPage& page, IPlatform& platform, IBusyIndicator& busy,
                        CatalogReportWindow& report, DiskFolderMemory& folder);
void VerifySelectedDisk(CatalogPage& page, IPlatform& platform, CatalogReportWindow& report,
                        DiskFolderMemory& folder);

} // namespace korvan::ui
