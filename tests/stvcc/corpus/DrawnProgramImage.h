#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Result.h"
#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/cfg/GraphChecks.h"
#include "stvcc/cfg/structure/LowerChain.h"
#include "stvcc/linear/BinaryEmitter.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/linear/VariableIndexingPass.h"
#include "tests/stvcc/corpus/CorpusImages.h"

// The device image of a program whose chains came back from an editor document as flat steps
// with drawn edges.
namespace stvcc::testing {

inline cfg::ParamTexts valueTexts(const ast::ParamMap& params) {
    cfg::ParamTexts texts;
    for (const auto& [name, value] : params) texts.emplace(name, adapters::cfgValueText(value, true));
    return texts;
}

// The image of a program read back from an editor document: the compile road's passes, pruning,
// graph checks and back end, with every chain lowered alone, from its drawn edges when it has
// them, as the printer and the program images lower chains.
inline Result<std::vector<std::uint8_t>, std::string> drawnProgramImage(const ast::Program& program,
                                                                          const schema::Schema& schema) {
    using Out = Result<std::vector<std::uint8_t>, std::string>;
    const passes::AstPassResult checked = passes::runAstPasses(program, schema);
    if (!checked.succeeded()) return Out("AST passes: " + diagnosticsText(checked.diagnostics));
    ast::Program pruned = checked.program;
    adapters::transformers::UnusedDeclarationsPass().prune(pruned, schema, {}, {});
    cfg::Graph graph = adapters::CfgLowering().lower(pruned);
    std::size_t next = 0;
    for (const auto& page : pruned.pages) {
        for (const auto& chain : page.chains) {
            auto lowered = adapters::lowerChain(chain, &schema);
            if (!lowered.isOk()) return Out("chain '" + chain.name + "': " + lowered.error());
            // The drawn graph's own texts serve structuring (lists without sigils); the back end
            // reads the texts the graph lowering writes, made from the steps the nodes stand for.
            for (cfg::Node& node : lowered.value().graph.nodes) node.params = valueTexts(lowered.value().stepsById.at(node.id).params);
            lowered.value().graph.trigger.params = valueTexts(chain.trigger.params);
            cfg::ChainGraph& target = graph.chains.at(next++);
            lowered.value().graph.pageId = target.pageId;
            lowered.value().graph.pageName = target.pageName;
            target = std::move(lowered.value().graph);
        }
    }
    const Diagnostics found = adapters::validators::runGraphChecks(graph, schema, checked.symbols);
    if (hasErrors(found)) return Out("graph checks: " + diagnosticsText(found));
    linear::CompiledScripts scripts =
        StampingScriptCompiler()
            .compileScripts(graph, adapters::VariableIndexingPass().build(graph, &schema), {})
            .images;
    auto linear = adapters::Linearizer(&schema, &scripts).linearize(graph, checked.symbols);
    if (!linear.isOk()) return Out("linearizer: " + diagnosticsText(linear.error()));
    auto image = adapters::BinaryEmitter().emit(linear.value());
    if (!image.isOk()) return Out("emitter: " + diagnosticsText(image.error()));
    return Out::ok(std::move(image.value()));
}

}  // namespace stvcc::testing
