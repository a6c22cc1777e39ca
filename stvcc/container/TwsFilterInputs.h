// The check of the filter blocks' input lines: how many they have, and that commands drive them.
#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// Reports every filter object of the "diagramObjects" value whose input lines are too few, too
// many, or come from no command.
void validateFilterInputs(TwsReaderState& state, const nlohmann::json& objects);

}  // namespace stvcc::adapters
