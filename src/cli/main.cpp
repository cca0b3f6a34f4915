/*
 * Runs the command line on the standard streams, showing progress only when stderr is a terminal.
 */
#include "cli/Commands.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const int code = korvan::cli::RunCli(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    std::cout.flush();
    return code;
}
