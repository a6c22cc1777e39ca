// Structuring a chain graph: successor slots, raw tree, simplification and the proof that it matches.
#include "stvcc/cfg/structure/StructureFlow.h"

#include <stdexcept>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/FlowBuilder.h"
#include "stvcc/cfg/structure/FlowSimplification.h"
#include "stvcc/cfg/structure/VerifyStructuredFlow.h"

namespace stvcc::cfg {

// Indexes the chain graph, reads it into successor slots, builds and simplifies a tree from them,
// and returns the tree only after it has been read back into the same slots. The build and the
// proof share one index and one set of slots.
Result<StructuredFlow, FlowError> structureFlow(const ChainGraph& graph, const std::set<std::string>& conditionals) {
    using Outcome = Result<StructuredFlow, FlowError>;
    try {
        const ChainIndex index(graph);
        const SuccessorSlots slots = successors(index, conditionals);
        StructuredFlow flow = simplify(buildFlow(index, slots), FlowKind::BreakRegion, "");
        Result<bool, std::string> proof = verifyStructuredFlow(index, slots, flow);
        if (proof.isError()) return Outcome::fail({0, std::move(proof.error())});
        return Outcome::ok(std::move(flow));
    } catch (const IrreducibleFlow& error) {
        return Outcome::fail({1, error.what()});
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so without this earlier handler running out
        // of memory would become an error of kind 0.
        throw;  // the run's, not the chain's
    } catch (const std::exception& error) {
        return Outcome::fail({0, error.what()});
    }
}

}  // namespace stvcc::cfg
