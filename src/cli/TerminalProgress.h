#pragma once
// What the batch commands share on the terminal: the percentage on stderr while a run goes through
// many files, and the end-of-run failure message.

#include "cli/Commands.h"
#include "tagedit/BatchTags.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace korvan::cli {

// The end-of-run message with line feeds: a bare carriage return would make a terminal
// overwrite the first half of the message with the second.
inline std::string WriteErrorsForTerminal(int count)
{
    std::string text = ReportWriteErrorsText(count);
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// A percentage on stderr while a run goes through many files, only when stderr is a terminal;
// cleared again before any message is written.
struct TerminalProgress {
    CliContext& ctx;
    int shown = -1;

    BatchRunOptions Options(bool makeWritable)
    {
        BatchRunOptions run;
        run.changeAttributes = makeWritable;
        if (ctx.errIsTerminal)
            run.progress = [this](int position) {
                if (position != shown) {
                    shown = position;
                    ctx.err << '\r' << position << " %" << std::flush;
                }
            };
        return run;
    }
    void Clear()
    {
        if (shown >= 0)
            ctx.err << "\r      \r" << std::flush;
        shown = -1;
    }
};

} // namespace korvan::cli
