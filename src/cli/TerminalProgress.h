#pragma once
// What every command shares on the terminal: the "korvan2-cli: " message line and the percentage
// on stderr while a run goes through many files.

#include "cli/Commands.h"
#include "shell/Progress.h"
#include "tagedit/BatchTags.h"
#include "tagedit/WriteAccess.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace korvan::cli {

// Starts a message line on stderr with the program's name; the caller writes the rest and the
// line feed.
inline std::ostream& Complain(CliContext& ctx)
{
    return ctx.err << "korvan2-cli: ";
}

// Starts a notice line: one that tells how a run went without anything having failed ("no
// duplicate files found"). -q silences it.
inline std::ostream& Notice(CliContext& ctx)
{
    static std::ostream silent(nullptr);
    return ctx.quiet ? silent : Complain(ctx);
}

// A percentage (0..100) on stderr while a run goes on, only when stderr is a terminal; cleared
// again before any message is written and when the run ends.
class TerminalProgress {
public:
    explicit TerminalProgress(CliContext& ctx) : ctx_(ctx) {}
    ~TerminalProgress() { Clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(int position)
    {
        if (!ctx_.errIsTerminal || ctx_.quiet || position < 0 || position > 100 || position == shown_)
            return;
        shown_ = position;
        ctx_.err << '\r' << position << " %" << std::flush;
    }
    // A message line of its own; the percentage comes back with the next position.
    void Message(const std::string& text)
    {
        Clear();
        Complain(ctx_) << text << '\n' << std::flush;
    }
    void Clear()
    {
        if (shown_ >= 0)
            ctx_.err << "\r      \r" << std::flush;
        shown_ = -1;
    }

    // Hooks that show the positions; they refer to this object, which must outlive them.
    ProgressHooks Hooks()
    {
        ProgressHooks hooks;
        if (ctx_.errIsTerminal && !ctx_.quiet)
            hooks.setPosition = [this](int position) { Show(position); };
        return hooks;
    }
    // journal: record the run in the journal (unless --no-journal), under the command line.
    BatchRunOptions Options(bool makeWritable, bool journal)
    {
        BatchRunOptions run;
        run.changeAttributes = makeWritable;
        run.progress = Hooks();
        run.journal.enabled = journal;
        run.journalHeader.source = "cli";
        run.journalHeader.action = ctx_.commandLine;
        return run;
    }

private:
    CliContext& ctx_;
    int shown_ = -1;
};

} // namespace korvan::cli
