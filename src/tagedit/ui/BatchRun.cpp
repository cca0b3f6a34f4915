/*
 * Turns the page's check list and settings into a batch run's inputs and shows its end messages.
 * ListedFiles and WindowRunOptions feed a run; ReportBatchEnd picks between the journal stop
 * message and the generic stop text, then always adds the write-failure count.
 */
#include "tagedit/ui/BatchRun.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/TagMessages.h"
#include "tagedit/WriteAccess.h"
#include "tagedit/ui/FileCheckList.h"

namespace korvan::ui {

std::vector<BatchFile> ListedFiles(const FileCheckList& list)
{
    std::vector<BatchFile> files;
    files.reserve(static_cast<std::size_t>(list.Count()));
    for (int row = 0; row < list.Count(); ++row)
        files.push_back({ToPath(PathInCurrentDirectory(list.ItemText(row))), list.ItemChecked(row)});
    return files;
}

BatchRunOptions WindowRunOptions(const Settings& settings, IBusyIndicator& busy, const char* action)
{
    BatchRunOptions options;
    options.changeAttributes = settings.changeAttributesAutomatically;
    options.alsoV2 = settings.alsoId3v2;
    options.journal.enabled = settings.writeJournal;
    options.journalHeader.source = "window";
    options.journalHeader.action = action;
    // Both callbacks hold busy by reference, so the indicator must outlive every use of these
    // options.
    options.progress.setPosition = [&busy](int position) { busy.SetProgress(position); };
    options.progress.processEvents = [&busy] { busy.ProcessMessages(); };
    return options;
}

void ReportWriteErrors(QWidget* parent, IPlatform& platform, IBusyIndicator& busy, int count)
{
    if (count <= 0)
        return;
    busy.SetActivity(QString::fromUtf8(kWriteErrorActivity));
    platform.ShowMessage(parent, FromUtf8(ReportWriteErrorsText(count)));
    // The error activity line is cleared once the message call returns.
    busy.SetActivity(QString());
}

void ReportJournalStop(QWidget* parent, IPlatform& platform, const JournalStop& stop, int done)
{
    if (!stop)
        return;
    // The later text is chosen when at least one file was already changed before the journal
    // stopped the run.
    const char* head = done > 0 ? kJournalFailedLaterText : kJournalFailedText;
    platform.ShowMessage(parent, QString::fromUtf8(head) + FromPath(stop.path) + QStringLiteral(": ") +
                                     QString::fromLocal8Bit(stop.error.message()));
}

void ReportBatchEnd(QWidget* parent, IPlatform& platform, IBusyIndicator& busy, const BatchReport& report)
{
    // A journal stop takes precedence over the generic stop text; the write-failure count is
    // reported in either case.
    if (report.journal)
        ReportJournalStop(parent, platform, report.journal, report.done);
    else if (report.Stopped())
        platform.ShowMessage(parent, FromUtf8(BatchErrorText(report)));
    ReportWriteErrors(parent, platform, busy, static_cast<int>(report.failed.size()));
}

} // namespace korvan::ui
