#include "cli/CliRunner.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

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
    quiet.Options(false, false).progress.Step(70);
    quiet.Clear();
    EXPECT_EQ(pipeErr.str(), ""); // nothing but messages when stderr is no terminal
    EXPECT_EQ(out.str(), "");
}

TEST(TextEscape, ControlsAreFoundAtEveryPositionOfLongTexts)
{
    // Sixteen bytes at a time: a control in any block or in the rest counts, and the bytes beside
    // the control range (space, 0x80 and above) do not.
    for (const char control : {'\0', '\t', '\x1F', '\x7F'}) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, ' ');
            text[(at + 7) % 40] = '\xE8';
            EXPECT_FALSE(korvan::cli::HasControls(text));
            text[at] = control;
            EXPECT_TRUE(korvan::cli::HasControls(text)) << at << " " << int(control);
        }
    }
}

TEST(JsonText, StringsAreWrittenAsTheJsonLibraryWritesThemAtEveryPosition)
{
    // Plain runs go sixteen bytes at a time: whatever block a special byte falls in, the text is
    // the library's, and a malformed byte becomes U+FFFD.
    const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1F", "\xC4\x8D", "\xE8"};
    for (const std::string& special : specials) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, 'a');
            text.replace(at, 1, special);
            std::string ours;
            korvan::cli::AppendJsonString(ours, text);
            const std::string line = korvan::cli::JsonLine(nlohmann::ordered_json(text));
            EXPECT_EQ(ours, line) << at << " " << int(special[0]);
        }
    }
}
