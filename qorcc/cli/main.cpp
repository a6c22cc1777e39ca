#include <iostream>

#include "qorcc/cli/QorccMain.h"

int main(int argc, char** argv) {
    return qorcc::cli::runQorcc(argc, argv, std::cout, std::cerr);
}
