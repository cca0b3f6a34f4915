#pragma once
// What every tag-writing page does around a run over its check list: the files as the list shows
// them, the run options from the settings and the busy indicator, and the report at the end.

#include "shell/Settings.h"
#include "tagedit/BatchTags.h"

#include <vector>

class QWidget;

namespace korvan::ui {

class FileCheckList;
class IBusyIndicator;
class IPlatform;

// Every listed file with its tick, by its path in the current directory.
std::vector<BatchFile> ListedFiles(const FileCheckList& list);

// The "change attributes", "edit ID3v2 too" and journal settings, the journal naming the run by action (the
// page and button in words); progress goes to the busy bar and the window breathes between files.
BatchRunOptions WindowRunOptions(const Settings& settings, IBusyIndicator& busy, const char* action);

// When the journal stopped a run: the message naming the journal and why (done: files changed before).
void ReportJournalStop(QWidget* parent, IPlatform& platform, const JournalStop& stop, int done);

// ReportWriteErrors: when files could not be written, the error activity line and the message
// counting them.
void ReportWriteErrors(QWidget* parent, IPlatform& platform, IBusyIndicator& busy, int count);

// The end of a batch run: the message of a stopped run (ReportJournalStop for the journal), then
// ReportWriteErrors.
void ReportBatchEnd(QWidget* parent, IPlatform& platform, IBusyIndicator& busy, const BatchReport& report);

} // namespace korvan::ui
