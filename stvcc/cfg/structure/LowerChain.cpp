// One chain lowered alone, from its editor edges or from its steps after the rules its caller gives.
#include "stvcc/cfg/structure/LowerChain.h"

#include <exception>
#include <utility>

#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/structure/CfgFromEdges.h"

namespace stvcc::adapters {
namespace {

using Outcome = Result<LoweredChain, std::string>;

// The unresolved-label warning of the graph lowering: a chain with a jump to nowhere has no graph.
constexpr std::int32_t UNRESOLVED_LABEL = 1004;

Outcome fromEdges(const ast::Chain& chain, const cfg::FlowTrace& trace) {
    LoweredChain lowered;
    lowered.graph = std::move(CfgFromEdges::build(chain, 0, 0, "", "", trace).graph);
    for (const ast::Step& step : chain.steps) {
        if (!step.ui || !lowered.stepsById.emplace(step.ui->id, &step).second) {
            return Outcome::fail("explicit CFG requires unique action identities");
        }
    }
    return Outcome::ok(std::move(lowered));
}

Outcome fromSteps(const ast::Chain& chain, const ChainRules& rules) {
    if (rules) {
        for (const Diagnostic& diagnostic : rules(chain)) {
            if (diagnostic.severity == Severity::Error) return Outcome::fail(diagnostic.message);
        }
    }
    CfgLowering::LoneChain lowering = CfgLowering().lowerLoneChain(chain);
    for (const Diagnostic& diagnostic : lowering.diagnostics) {
        if (diagnostic.severity == Severity::Error || codeNumber(diagnostic.code) == UNRESOLVED_LABEL) {
            return Outcome::fail(diagnostic.message);
        }
    }
    LoweredChain lowered;
    lowered.graph = std::move(lowering.graph);
    lowered.stepsById = std::move(lowering.nodeToStep);
    return Outcome::ok(std::move(lowered));
}

}  // namespace

ast::Step flatStep(const ast::Step& step) {
    ast::Step copy;
    copy.blockName = step.blockName;
    copy.params = step.params;
    copy.ui = step.ui;
    copy.regionEnd = step.regionEnd;
    return copy;
}

Result<LoweredChain, std::string> lowerChain(const ast::Chain& chain, const ChainRules& rules,
                                             const cfg::FlowTrace& trace) {
    try {
        return chain.edges.empty() ? fromSteps(chain, rules) : fromEdges(chain, trace);
    } catch (const std::bad_alloc&) {
        throw;  // the run's, not the chain's
    } catch (const std::exception& error) {
        return Outcome::fail(error.what());
    }
}

}  // namespace stvcc::adapters
