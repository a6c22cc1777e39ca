// The catalogue steps: configurator actions that become steps by their slot layout alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stvcc/container/TwsStepReading.h"

namespace stvcc::adapters {

enum class SlotKind : std::uint8_t {
    Reference = 0,  // the slot as a reference
    Operand = 1,    // the slot as a value (a literal where the variable stands for one)
    Enum = 2,       // the name of the value with the slot's number in `enumType`
    Points = 3,     // calibration points: a run of constant references, x/y pairs
};

struct Slot {
    const char* name;
    SlotKind kind;
    const char* enumType = nullptr;
};

// The configurator actions that become steps by their slot layout alone.
const std::map<std::string, std::vector<Slot>>& catalogLayouts();

// Fills the step of a catalogue action from its slots after checking their count against the
// layout.
void fillCatalogStep(TwsStepReading& reading);

}  // namespace stvcc::adapters
