// The device image of a program read back from an editor document: drawn chains lowered from their edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Result.h"
#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/cfg/GraphChecks.h"
#include "stvcc/cfg/structure/LowerChain.h"
#include "stvcc/cli/road/ConfigSection.h"
#include "stvcc/linear/BinaryEmitter.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/linear/VariableIndexingPass.h"
#include "tests/stvcc/corpus/CorpusImages.h"

// The device image of a program whose chains came back from an editor document as flat steps
// with drawn edges.
namespace stvcc::testing {

inline cfg::ParamTexts valueTexts(const ast::ParamMap& params) {
    cfg::ParamTexts::Builder texts;
    for (const auto& [name, value] : params) texts.add(name, adapters::cfgValueText(value, true));
    return texts.build();
}

// A drawn chain behind the barrier a configured program puts in front of every chain: the
// barrier's steps lowered alone up to a marker step, whose incoming edges are led to the drawn
// chain's entry instead.
inline Result<cfg::ChainGraph, std::string> behindBarrier(const std::vector<ast::Step>& barrier, cfg::ChainGraph drawn) {
    using Out = Result<cfg::ChainGraph, std::string>;
    ast::Chain chain;
    chain.steps = barrier;
    ast::Step marker;
    marker.blockName = "nop";
    chain.steps.push_back(marker);
    auto lowered = adapters::lowerChain(chain, adapters::validators::chainStructureRules);
    if (!lowered.isOk()) return Out("barrier: " + lowered.error());
    cfg::ChainGraph graph = std::move(lowered.value().graph);
    if (graph.nodes.empty() || graph.nodes.back().blockName != "nop") return Out("barrier: no marker at its end");
    const std::string markerId = graph.nodes.back().id;
    graph.nodes.pop_back();
    for (cfg::Edge& edge : graph.edges) {
        if (edge.to == markerId) edge.to = drawn.entry;
    }
    graph.nodes.insert(graph.nodes.end(), drawn.nodes.begin(), drawn.nodes.end());
    graph.edges.insert(graph.edges.end(), drawn.edges.begin(), drawn.edges.end());
    graph.name = drawn.name;
    graph.trigger = drawn.trigger;
    return Out::ok(std::move(graph));
}

// The image of a program read back from an editor document: the compile road's passes, pruning,
// graph checks and back end, with every chain lowered alone, from its drawn edges when it has
// them, as the printer and the program images lower chains. A configured program is lowered
// without its drawn edges, which the lowering refuses, for its declarations, scripts and service
// page; its drawn chains then go behind the barrier.
inline Result<std::vector<std::uint8_t>, std::string> drawnProgramImage(const ast::Program& program,
                                                                          const schema::Schema& schema) {
    using Out = Result<std::vector<std::uint8_t>, std::string>;
    const passes::AstPassResult checked = passes::runAstPasses(program, schema);
    if (!checked.succeeded()) return Out("AST passes: " + diagnosticsText(checked.diagnostics));
    ast::Program resolved = checked.program;
    SymbolTable symbols = checked.symbols;
    if (program.config) {
        ast::Program undrawn = program;
        for (auto& page : undrawn.pages) {
            for (auto& chain : page.chains) chain.edges.clear();
        }
        auto lowered = lowerConfigSection(undrawn, schema, true);
        if (!lowered.isOk()) return Out("configuration: " + diagnosticsText(lowered.error()));
        resolved = std::move(lowered.value().program);
        symbols = std::move(lowered.value().symbols);
    }
    ast::Program pruned = resolved;
    adapters::transformers::UnusedDeclarationsPass().prune(pruned, schema, {}, {});
    cfg::Graph graph = adapters::CfgLowering().lower(pruned);
    std::size_t next = 0;
    for (std::size_t p = 0; p < pruned.pages.size(); ++p) {
        for (std::size_t c = 0; c < pruned.pages[p].chains.size(); ++c, ++next) {
            // The service page of a configured program comes from program text, not a drawing.
            if (p >= program.pages.size()) continue;
            ast::Chain chain = pruned.pages[p].chains[c];
            const std::size_t drawnSteps = program.pages[p].chains[c].steps.size();
            if (chain.steps.size() < drawnSteps) return Out("chain '" + chain.name + "' lost steps");
            const std::size_t barrierSteps = chain.steps.size() - drawnSteps;
            const std::vector<ast::Step> barrier(chain.steps.begin(), chain.steps.begin() + barrierSteps);
            chain.steps.erase(chain.steps.begin(), chain.steps.begin() + barrierSteps);
            chain.edges = program.pages[p].chains[c].edges;
            auto lowered = adapters::lowerChain(chain, adapters::validators::chainStructureRules);
            if (!lowered.isOk()) return Out("chain '" + chain.name + "': " + lowered.error());
            // The drawn graph's own texts serve structuring (lists without sigils); the back end
            // reads the texts the graph lowering writes, made from the steps the nodes stand for.
            for (cfg::Node& node : lowered.value().graph.nodes) node.params = valueTexts(lowered.value().stepsById.at(node.id)->params);
            lowered.value().graph.trigger.params = valueTexts(chain.trigger.params);
            if (!barrier.empty()) {
                auto behind = behindBarrier(barrier, std::move(lowered.value().graph));
                if (!behind.isOk()) return Out("chain '" + chain.name + "': " + behind.error());
                lowered.value().graph = std::move(behind.value());
            }
            cfg::ChainGraph& target = graph.chains.at(next);
            lowered.value().graph.pageId = target.pageId;
            lowered.value().graph.pageName = target.pageName;
            target = std::move(lowered.value().graph);
        }
    }
    const Diagnostics found = adapters::validators::runGraphChecks(graph, schema, symbols);
    if (hasErrors(found)) return Out("graph checks: " + diagnosticsText(found));
    linear::CompiledScripts scripts =
        StampingScriptCompiler()
            .compileScripts(graph, adapters::VariableIndexingPass().build(graph, &schema), {})
            .images;
    auto linear = adapters::Linearizer(&schema, &scripts).linearize(graph, symbols);
    if (!linear.isOk()) return Out("linearizer: " + diagnosticsText(linear.error()));
    auto image = adapters::BinaryEmitter().emit(linear.value());
    if (!image.isOk()) return Out("emitter: " + diagnosticsText(image.error()));
    return Out::ok(std::move(image.value()));
}

}  // namespace stvcc::testing
