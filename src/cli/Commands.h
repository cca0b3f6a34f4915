#pragma once
// The command groups of korvan2-cli. Each Add* function registers its subcommands on the given
// CLI11 app; their callbacks write to the context's streams and set its exit code.

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace korvan::cli {

// Exit codes shared by all commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // something failed or differed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUnreadable = 3; // compare: a file could not be read

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; // progress bars go to stderr only when it is a terminal
    int exitCode = kExitOk;
    // The command line as typed (arguments shell-quoted where needed), for the journal.
    std::string commandLine = {};
    bool quiet = false;   // -q: stderr only for failures
    bool verbose = false; // -v: also a line for every file written
};

void AddInfoCommand(CLI::App& app, CliContext& ctx);
void AddChecksumCommands(CLI::App& app, CliContext& ctx); // crc, compare
void AddTagCommands(CLI::App& app, CliContext& ctx);      // tag set, tag remove
void AddTagFromV2Command(CLI::App& tag, CliContext& ctx); // tag from-v2, under the "tag" group
void AddTagToV2Command(CLI::App& tag, CliContext& ctx);   // tag to-v2, under tag
void AddSearchCommands(CLI::App& app, CliContext& ctx);   // search, list
void AddPlaylistCommand(CLI::App& app, CliContext& ctx);
void AddFillReplaceCommands(CLI::App& app, CliContext& ctx); // fill, replace
void AddDupesCommand(CLI::App& app, CliContext& ctx);
void AddRenameCommand(CLI::App& app, CliContext& ctx);  // rename (from tags)
void AddUndoCommand(CLI::App& app, CliContext& ctx);    // undo (a journaled batch)
void AddCharsetCommand(CLI::App& app, CliContext& ctx); // charset --detect, --convert
// Both register under the "catalog" group the caller created.
void AddCatalogShowCommand(CLI::App& catalog, CliContext& ctx);
void AddCatalogAddCommand(CLI::App& catalog, CliContext& ctx);
void AddCatalogReportCommands(CLI::App& catalog, CliContext& ctx); // find, stats, export
void AddCatalogDeleteCommand(CLI::App& catalog, CliContext& ctx);
void AddCatalogCompareCommands(CLI::App& catalog, CliContext& ctx); // compare, dupes
void AddCatalogUpdateCommands(CLI::App& catalog, CliContext& ctx);  // update, verify, merge

// The whole command line, in process; argv[0] is the program name.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

} // namespace korvan::cli
