// callFunction: runs one function of a loaded image in the test abstract machine.
#pragma once
// The instruction loop of the abstract machine.
#include <cstdint>
#include <vector>

namespace pawnrun {

class AbstractMachine;
struct Argument;
struct Outcome;

// Calls the function at code offset `entry` the way the host calls into a script: arrays on
// the heap, the arguments last to first, their size in bytes and a return to code offset 0,
// where the program exit point (halt 0) stands; then runs until a halt or a fault. Registers,
// stack and heap start afresh; the data keeps what earlier runs left.
Outcome callFunction(AbstractMachine& machine, std::uint32_t entry, const std::vector<Argument>& args,
                     std::uint64_t stepLimit);

}  // namespace pawnrun
