// Output natives for test scripts: their declarations and the call that registers them.
#pragma once
// Output natives for scripts run in tests; each writes one line to the machine's output.
#include "tests/stvcc/pawn/run/AbstractMachine.h"

namespace pawnrun {

// Their declarations, for the top of a test script.
inline constexpr const char* PRINT_NATIVES =
    "native printi(value);\n"       // the value in decimal
    "native printc(character);\n"   // one character, written as UTF-8
    "native prints(const text[]);\n";   // a packed or unpacked string

void addPrintNatives(AbstractMachine& machine);

}  // namespace pawnrun
