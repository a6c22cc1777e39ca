#pragma once

#include <string>
#include <unordered_map>

#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// One chain as a graph of its own, with a flat copy of every step its nodes stand for.
struct LoweredChain {
    cfg::ChainGraph graph;
    // Node id to the step it was made from, with empty control-flow fields and no spans.
    std::unordered_map<std::string, ast::Step> stepsById;
};

// Lowers one chain alone: from its explicit editor edges when it has any (node ids are the
// steps' editor ids, which must all be present and distinct), otherwise from its steps through
// the graph lowering, after the structure rules when a schema is given. Never throws; the error
// is the message of the first problem. The edges road writes its trace lines to `trace`.
Result<LoweredChain, std::string> lowerChain(const ast::Chain& chain, const schema::Schema* schema,
                                             const cfg::FlowTrace& trace = {});

}  // namespace stvcc::adapters
