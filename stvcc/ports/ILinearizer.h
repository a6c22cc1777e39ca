// ILinearizer: the port that turns a graph into a linear program.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/LinearProgram.h"

namespace stvcc::ports {

// Graph to linear program. What the device format cannot hold faithfully comes back as error
// diagnostics instead of a program.
class ILinearizer {
public:
    virtual ~ILinearizer() = default;
    virtual Result<linear::LinearProgram, Diagnostics> linearize(const cfg::Graph& graph, const SymbolTable& symbols) = 0;
};

}  // namespace stvcc::ports
