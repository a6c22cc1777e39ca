// The qorcc executable's entry: runs qorcc on the process's arguments and standard streams.
#include <iostream>

#include "qorcc/cli/QorccMain.h"

int main(int argc, char** argv) {
    return qorcc::cli::runQorcc(argc, argv, std::cout, std::cerr);
}
