/*
 * Builds the whole CLI11 command tree, with each command group registering either on the app or on
 * the catalog group. It then either prints a shell completion script or parses argv. During
 * parsing, the chosen subcommand's callback runs the command and leaves its exit code in ctx. Help
 * and version requests go through app.exit, and any other parse error returns the usage code.
 */
#include "cli/Commands.h"
#include "cli/Completion.h"
#include "cli/HelpFormat.h"
#include "cli/TextEscape.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace korvan::cli {

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    CLI::App app{"korvan2-cli: ID3v1 tags, MPEG audio properties, checksums and catalogs of MP3 files",
                 "korvan2-cli"};
    app.set_version_flag("--version", std::string("korvan2-cli ") + KORVAN_VERSION);
    // Exactly one subcommand must be named; none, or two side by side, is a parse error.
    app.require_subcommand(1);
    // -q and -v are the program's, given before or after the command's name.
    app.fallthrough(true);
    // Subcommands made after this inherit the formatter.
    app.formatter(MakeHelpFormatter());

    // The callbacks capture ctx by reference and fill its exitCode, so it must live until parse
    // returns.
    CliContext ctx{out, err, errIsTerminal, kExitOk};
    ctx.commandLine = ShellQuotedCommandLine(argc, argv);
    CLI::Option* quiet =
        app.add_flag("-q,--quiet", ctx.quiet, "Say nothing on stderr but failures and texts that do not fit");
    app.add_flag("-v,--verbose", ctx.verbose, "Also name on stderr every file a writing command wrote")
        ->excludes(quiet);
    AddInfoCommand(app, ctx);
    AddChecksumCommands(app, ctx);
    AddTagCommands(app, ctx);
    AddRenameCommand(app, ctx);
    AddFillReplaceCommands(app, ctx);
    AddPlaylistCommand(app, ctx);
    AddSearchCommands(app, ctx);
    AddDupesCommand(app, ctx);
    AddUndoCommand(app, ctx);
    AddCharsetCommand(app, ctx);
    CLI::App* catalog =
        app.add_subcommand("catalog", "Show, extend, search, summarise, export, prune, compare, update, "
                                      "verify and merge catalogs of MP3 files");
    catalog->require_subcommand(1);
    AddCatalogShowCommand(*catalog, ctx);
    AddCatalogAddCommand(*catalog, ctx);
    AddCatalogDeleteCommand(*catalog, ctx);
    AddCatalogCompareCommands(*catalog, ctx);
    AddCatalogReportCommands(*catalog, ctx);
    AddCatalogUpdateCommands(*catalog, ctx);

    // Not in --help: the shells' completion scripts, made from the command tree they describe.
    if (argc == 3 && std::string_view(argv[1]) == "--completion") {
        const std::optional<std::string> script = CompletionScript(app, argv[2]);
        if (!script) {
            err << "korvan2-cli: --completion takes bash, zsh or fish\n";
            return kExitUsage;
        }
        out << *script;
        return kExitOk;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        app.exit(e, out, err);
        // Any other parse error is printed by app.exit, but the status returned is the usage code
        // 2 rather than CLI11's own.
        return kExitUsage;
    }
    return ctx.exitCode;
}

} // namespace korvan::cli
