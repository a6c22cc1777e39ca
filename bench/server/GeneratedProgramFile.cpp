// Writes the generated benchmark program of N chains (pages of 20) to standard output, so the
// server benchmark script sends the server and the compiler the same text the in-process
// benchmarks use: stvcc_generated_program <chains>
#include <cstdlib>
#include <iostream>

#include "tests/stvcc/twc/GeneratedProgram.h"

int main(int argc, char** argv) {
    const int chains = argc == 2 ? std::atoi(argv[1]) : 0;
    if (chains <= 0) {
        std::cerr << "usage: stvcc_generated_program <chains>\n";
        return 2;
    }
    std::cout << stvcc::twc::testing::generatedProgram(chains, 20);
    return 0;
}
