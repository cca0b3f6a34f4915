#include "cli/CliRunner.h"
#include "cli/TerminalProgress.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvan::test;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;

TEST(Cli, HelpSucceedsAndUsageErrorsExitWithTwo)
{
    EXPECT_EQ(RunCliInProcess({}).code, kExitUsage);
    EXPECT_EQ(RunCliInProcess({"no-such-command"}).code, kExitUsage);
    const CliResult help = RunCliInProcess({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("Usage"), std::string::npos);
}

TEST(TerminalProgress, ShowsEachPercentOnceAndClearsTheLineBeforeAMessage)
{
    std::ostringstream out, err;
    korvan::cli::CliContext ctx{out, err, true};
    {
        korvan::cli::TerminalProgress progress(ctx);
        for (int position : {-1, 0, 50, 50, 101, 102})
            progress.Show(position);
        progress.Message("catalog.kvk: waiting");
        progress.Hooks().SetPosition(60);
    } // the line is cleared when the run ends
    EXPECT_EQ(err.str(), "\r0 %\r50 %\r      \rkorvan2-cli: catalog.kvk: waiting\n\r60 %\r      \r");

    std::ostringstream pipeErr;
    korvan::cli::CliContext pipe{out, pipeErr, false};
    korvan::cli::TerminalProgress quiet(pipe);
    quiet.Show(50);
    quiet.Options(false).progress.Step(70);
    quiet.Clear();
    EXPECT_EQ(pipeErr.str(), ""); // nothing but messages when stderr is no terminal
    EXPECT_EQ(out.str(), "");
}
