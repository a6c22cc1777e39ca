// CfgFromEdges: builds a chain graph from a chain's explicit editor edges.
#pragma once

#include <cstddef>
#include <string>

#include "stvcc/ast/Program.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/FlowTrace.h"

namespace stvcc::adapters {

// Turns a chain drawn in the editor, with its explicit edge list, into a chain graph: the steps
// become nodes under their editor ids, the wires become edges, default wires out of "if" and
// "wait_until" get their Then and Else slots by a fixed inference rule, and a wire back into
// the trigger leads to the entry. Never fails: what it cannot use is skipped. Writes
// "[CFG:EDGES] " and "[CFG:INFER] " trace lines to `trace`.
class CfgFromEdges {
public:
    struct Result {
        cfg::ChainGraph graph;
    };

    // The two indices take no part in the result.
    static Result build(const ast::Chain& chain, std::size_t pageIndex, std::size_t chainIndex,
                        const std::string& pageId, const std::string& pageName, const cfg::FlowTrace& trace = {});
};

}  // namespace stvcc::adapters
