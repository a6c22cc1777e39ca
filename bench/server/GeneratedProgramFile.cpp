// Writes a generated benchmark program of N chains (pages of 20) to standard output, so the
// server benchmark scripts send the server and the compiler the same text the in-process
// benchmarks use:
//   stvcc_generated_program <chains> [--branching] [--without-scripts]
// --branching: chains of nested branches among plain steps instead of every kind of statement;
// --without-scripts: no script declaration and no configuration section (the same program as a
// compile that neither compiles scripts nor lowers a configuration section sees it).
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "tests/stvcc/twc/GeneratedProgram.h"

int main(int argc, char** argv) {
    using stvcc::twc::testing::ChainShape;
    stvcc::twc::testing::GeneratedProgramOptions options;
    options.chainsPerPage = 20;
    int chains = 0;
    bool usable = argc >= 2;
    for (int i = 1; i < argc && usable; ++i) {
        const std::string_view argument = argv[i];
        if (i == 1) {
            chains = std::atoi(argv[i]);
        } else if (argument == "--branching") {
            options.shape = ChainShape::Branching;
        } else if (argument == "--without-scripts") {
            options.scriptsAndConfig = false;
        } else {
            usable = false;
        }
    }
    if (!usable || chains <= 0) {
        std::cerr << "usage: stvcc_generated_program <chains> [--branching] [--without-scripts]\n";
        return 2;
    }
    std::cout << stvcc::twc::testing::generatedProgram(chains, options);
    return 0;
}
