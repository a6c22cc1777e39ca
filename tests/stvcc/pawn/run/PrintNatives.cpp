// The printi, printc and prints natives that test scripts print their results through.
#include "tests/stvcc/pawn/run/PrintNatives.h"

namespace pawnrun {

// Registers three natives that append text to the machine's output and return 0. They share a
// lambda that demands exactly one argument: with any other count it reports a failure to the
// machine and yields nothing, so the native leaves the output as it was.
void addPrintNatives(AbstractMachine& machine) {
    auto one = [](AbstractMachine& vm, std::span<const Cell> args) -> std::optional<Cell> {
        if (args.size() != 1) {
            vm.fail("expects one argument, got " + std::to_string(args.size()));
            return std::nullopt;
        }
        return args[0];
    };
    machine.registerNative("printi", [one](AbstractMachine& vm, std::span<const Cell> args) -> Cell {
        if (std::optional<Cell> value = one(vm, args))
            vm.output() += std::to_string(*value) + "\n";
        return 0;
    });
    machine.registerNative("printc", [one](AbstractMachine& vm, std::span<const Cell> args) -> Cell {
        if (std::optional<Cell> value = one(vm, args))
            vm.output() += AbstractMachine::utf8(*value) + "\n";
        return 0;
    });
    machine.registerNative("prints", [one](AbstractMachine& vm, std::span<const Cell> args) -> Cell {
        // The cell is an address in the machine's memory here, so a failed read ends in a failure
        // message instead of a printed line.
        std::optional<Cell> address = one(vm, args);
        if (!address)
            return 0;
        if (std::optional<std::string> text = vm.readString(*address))
            vm.output() += *text + "\n";
        else
            vm.fail("string outside memory");
        return 0;
    });
}

}  // namespace pawnrun
