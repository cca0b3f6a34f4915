/*
 * Tests the command line's front end and its small text helpers. Whole commands run in process
 * through RunCliInProcess, which checks exit codes, help texts for every command and the generated
 * shell completion scripts. The helper tests call WrapText, TerminalProgress, HasControls and
 * AppendJsonString directly, with string streams standing in for the terminal. The last two
 * compare their output with a plain expectation or with the JSON library's output at every
 * position of a 40-byte text. That length covers two 16-byte blocks and a rest.
 */
#include "cli/CliRunner.h"
#include "cli/HelpFormat.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvan::test;
using korvan::cli::kExitOk;
using korvan::cli::kExitUsage;

// No arguments and an unknown command are both usage errors (kExitUsage). --help succeeds and
// writes its usage text to stdout.
TEST(Cli, HelpSucceedsAndUsageErrorsExitWithTwo)
{
    EXPECT_EQ(RunCliInProcess({}).code, kExitUsage);
    EXPECT_EQ(RunCliInProcess({"no-such-command"}).code, kExitUsage);
    const CliResult help = RunCliInProcess({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("Usage"), std::string::npos);
}

// Every command's help: English (plain ASCII), no line beyond 80 columns, no parser syntax such as
// the "{}" of a flag that takes its value after "=".
TEST(Cli, EveryHelpIsEnglishAndFitsEightyColumns)
{
    // Each entry is a path in the command tree. The first, empty one makes a bare "--help" for the
    // top level.
    const std::vector<std::vector<std::string>> commands = {{},
                                                            {"info"},
                                                            {"crc"},
                                                            {"compare"},
                                                            {"tag"},
                                                            {"tag", "set"},
                                                            {"tag", "remove"},
                                                            {"rename"},
                                                            {"fill"},
                                                            {"replace"},
                                                            {"playlist"},
                                                            {"search"},
                                                            {"list"},
                                                            {"dupes"},
                                                            {"catalog"},
                                                            {"catalog", "show"},
                                                            {"catalog", "add"},
                                                            {"catalog", "delete"},
                                                            {"catalog", "compare"},
                                                            {"catalog", "dupes"},
                                                            {"catalog", "find"},
                                                            {"catalog", "stats"},
                                                            {"catalog", "export"},
                                                            {"catalog", "update"},
                                                            {"catalog", "verify"},
                                                            {"catalog", "merge"}};
    // args is taken by value, so appending "--help" leaves the table unchanged.
    for (std::vector<std::string> args : commands) {
        args.push_back("--help");
        const CliResult help = RunCliInProcess(args);
        // Only the first word is traced, so for a subcommand the failing line streamed with each
        // check identifies the exact help.
        SCOPED_TRACE(args.front());
        EXPECT_EQ(help.code, kExitOk);
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);) {
            // kHelpWidth is the width limit that the help is formatted to.
            EXPECT_LE(line.size(), korvan::cli::kHelpWidth) << line;
            for (const char c : line)
                EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << line;
            EXPECT_EQ(line.find("{}"), std::string::npos) << line;
        }
    }
}

// The scripts are made from the command tree: an option added to a command is offered at once.
TEST(Cli, CompletionScriptsCoverTheCommandTree)
{
    // Each of the three shells must accept the request and mention these strings, which come from
    // different levels of the command tree.
    for (const char* shell : {"bash", "zsh", "fish"}) {
        const CliResult r = RunCliInProcess({"--completion", shell});
        SCOPED_TRACE(shell);
        EXPECT_EQ(r.code, kExitOk);
        for (const char* part : {"make-writable", "catalog export", "Classic Rock", "kvk"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    const CliResult bash = RunCliInProcess({"--completion", "bash"});
    // The bash script keeps each command's options on one line keyed '_ rename'. Cutting from that
    // key to the line's end gives only rename's list, so an option of another command cannot
    // satisfy the check.
    const std::size_t rename = bash.out.find("['_ rename']=");
    ASSERT_NE(rename, std::string::npos);
    const std::string renameOptions = bash.out.substr(rename, bash.out.find('\n', rename) - rename);
    // The leading space makes the match start at a word boundary in the list.
    EXPECT_NE(renameOptions.find(" --make-writable"), std::string::npos) << renameOptions;
    // A shell without a generator is a usage error.
    EXPECT_EQ(RunCliInProcess({"--completion", "tcsh"}).code, kExitUsage);
}

// WrapText breaks only at spaces so that no line goes past width. The indent goes only before
// continuation lines, as the second row shows ("  three"). A word longer than the width gets a
// line of its own and is not split. A newline inside a sentence becomes a space, while a newline
// after a full stop is kept.
TEST(HelpFormat, WrapsAtWordsAndBreaksParagraphsOnlyAfterASentence)
{
    const struct {
        const char* text;
        std::size_t width, indent;
        const char* wrapped;
    } cases[] = {
        {"one two three", 7, 0, "one two\nthree"},
        {"one two three", 7, 2, "one two\n  three"},
        {"a word-longer-than-the-width b", 6, 0, "a\nword-longer-than-the-width\nb"},
        {"held in\nthe middle", 40, 0, "held in the middle"},
        {"A sentence.\nExit status: 0", 40, 0, "A sentence.\nExit status: 0"},
        {"\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88", 13, 0,
         "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88"}, // letters, not bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(korvan::cli::WrapText(c.text, c.width, c.indent), c.wrapped) << c.text;
}

// The third CliContext field is true here, so progress is drawn as if stderr were a terminal. Show
// prints "\r<n> %" only for a new percent within 0..100: -1, the repeated 50, and 101 and 102
// print nothing. Message first blanks the line with spaces and a carriage return, then writes the
// prefixed text and a newline. Positions set through Hooks() reach the same line.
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
    // The final "\r      \r" comes from the destructor at the end of the inner block.
    EXPECT_EQ(err.str(), "\r0 %\r50 %\r      \rkorvan2-cli: catalog.kvk: waiting\n\r60 %\r      \r");

    std::ostringstream pipeErr;
    // With false in the context nothing is drawn: not Show, not a step through Options(false,
    // false), and not Clear. stdout is never touched either way.
    korvan::cli::CliContext pipe{out, pipeErr, false};
    korvan::cli::TerminalProgress quiet(pipe);
    quiet.Show(50);
    quiet.Options(false, false).progress.Step(70);
    quiet.Clear();
    EXPECT_EQ(pipeErr.str(), ""); // nothing but messages when stderr is no terminal
    EXPECT_EQ(out.str(), "");
}

// HasControls must find a control byte whether it falls in one of the 16-byte blocks or in the
// 8-byte rest.
TEST(TextEscape, ControlsAreFoundAtEveryPositionOfLongTexts)
{
    // Sixteen bytes at a time: a control in any block or in the rest counts, and the bytes beside
    // the control range (space, 0x80 and above) do not.
    for (const char control : {'\0', '\t', '\x1F', '\x7F'}) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, ' ');
            // The 0xE8 byte sits 7 places further on, modulo 40, so it never takes the control's
            // slot. Each text then holds both a high byte and, later, a control.
            text[(at + 7) % 40] = '\xE8';
            EXPECT_FALSE(korvan::cli::HasControls(text));
            text[at] = control;
            EXPECT_TRUE(korvan::cli::HasControls(text)) << at << " " << int(control);
        }
    }
}

// AppendJsonString must produce exactly what JsonLine gives for nlohmann::ordered_json of the same
// text. The specials cover escapes, a NUL, the top of the control range, a well-formed two-byte
// sequence and a lone high byte.
TEST(JsonText, StringsAreWrittenAsTheJsonLibraryWritesThemAtEveryPosition)
{
    // Plain runs go sixteen bytes at a time: whatever block a special byte falls in, the text is
    // the library's, and a malformed byte becomes U+FFFD.
    const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1F", "\xC4\x8D", "\xE8"};
    for (const std::string& special : specials) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, 'a');
            // A two-byte special makes the text 41 bytes long, shifting the block boundaries after
            // it by one.
            text.replace(at, 1, special);
            std::string ours;
            korvan::cli::AppendJsonString(ours, text);
            const std::string line = korvan::cli::JsonLine(nlohmann::ordered_json(text));
            EXPECT_EQ(ours, line) << at << " " << int(special[0]);
        }
    }
}
