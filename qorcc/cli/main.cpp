// The qorcc executable's entry: runs qorcc on the process's arguments and standard streams.
#include <csignal>
#include <iostream>

#include "qorcc/cli/QorccMain.h"

int main(int argc, char** argv) {
    // A write past the file-size limit then fails with EFBIG, which the build reports in its
    // document and cleans up after, instead of ending the process part way through.
    std::signal(SIGXFSZ, SIG_IGN);
    return qorcc::cli::runQorcc(argc, argv, std::cout, std::cerr);
}
