#include "tagedit/ui/BatchRun.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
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

BatchRunOptions WindowRunOptions(const Settings& settings, IBusyIndicator& busy)
{
    BatchRunOptions options;
    options.changeAttributes = settings.changeAttributesAutomatically;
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
    busy.SetActivity(QString());
}

void ReportBatchEnd(QWidget* parent, IPlatform& platform, IBusyIndicator& busy, const BatchReport& report)
{
    if (report.Stopped())
        platform.ShowMessage(parent, FromUtf8(BatchErrorText(report)));
    ReportWriteErrors(parent, platform, busy, static_cast<int>(report.failed.size()));
}

} // namespace korvan::ui
