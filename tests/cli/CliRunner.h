#pragma once
// Runs korvan2-cli in process (RunCliInProcess) or as the built binary (RunCliBinary).

#include "cli/Commands.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace korvan::test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline CliResult RunCliInProcess(std::vector<std::string> args)
{
    std::vector<const char*> argv{"korvan2-cli"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    CliResult r;
    r.code = korvan::cli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the built binary through the shell; stderr is captured into a temporary file beside, and
// input, when given, goes to its standard input through a file beside it too.
inline CliResult RunCliBinary(const std::vector<std::string>& args, const std::string& errFile,
                              const std::string& input = {})
{
    std::string command = ShellQuote(KORVAN_CLI_BINARY);
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    command += " 2>" + ShellQuote(errFile);
    if (!input.empty()) {
        const std::string inFile = errFile + ".in";
        if (FILE* f = std::fopen(inFile.c_str(), "wb")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
        command += " <" + ShellQuote(inFile);
    }
    CliResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(errFile.c_str(), "rb")) {
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            r.err.append(buffer.data(), n);
        std::fclose(f);
    }
    return r;
}

// Points the journal of the commands (in process, or the binaries this process starts) at folder
// while it lives; the value before comes back afterwards.
class ScopedJournalDir {
public:
    explicit ScopedJournalDir(const std::filesystem::path& folder)
    {
        if (const char* old = std::getenv("KORVAN2_JOURNAL_DIR"))
            old_ = old;
        ::setenv("KORVAN2_JOURNAL_DIR", folder.c_str(), 1);
    }
    ~ScopedJournalDir()
    {
        if (old_.empty())
            ::unsetenv("KORVAN2_JOURNAL_DIR");
        else
            ::setenv("KORVAN2_JOURNAL_DIR", old_.c_str(), 1);
    }
    ScopedJournalDir(const ScopedJournalDir&) = delete;
    ScopedJournalDir& operator=(const ScopedJournalDir&) = delete;

private:
    std::string old_;
};

} // namespace korvan::test
