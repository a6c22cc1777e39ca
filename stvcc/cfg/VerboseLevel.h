#pragma once

namespace stvcc::cfg {

// Process-wide trace level of the flow analyses (0 to 3); the driver sets it from -v, -vv, -vvv.
int& verboseLevel();

}  // namespace stvcc::cfg
