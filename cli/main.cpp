// velquin-cli: one transaction of any family from the shell (see docs/cli.md).
#include <string>
#include <vector>

#include "cli/App.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return velquin::cli::run(args);
}
