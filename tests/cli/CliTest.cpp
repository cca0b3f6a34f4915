#include "cli/CliRunner.h"

#include <gtest/gtest.h>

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
