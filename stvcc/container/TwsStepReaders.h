// The table of step readers: for each configurator action, how its slots become parameters.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "stvcc/container/TwsStepReading.h"

namespace stvcc::adapters {

using TwsStepReader = std::function<void(TwsStepReading&)>;

// Every action with parameters of its own; an action without a reader (Finish, SavePoint and the
// ones no configurator version knows) keeps a step without parameters.
const std::map<std::string, TwsStepReader>& stepReaders();

}  // namespace stvcc::adapters
