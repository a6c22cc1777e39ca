#include "stvcc/cli/Driver.h"

int main(int argc, char** argv) {
    return stvccMain(argc, argv);
}
