#include <optional>
#include <variant>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorGraphWriting.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/FlatSteps.h"

namespace stvcc::adapters::editor {
namespace {

Json branchToFlatJson(const ast::Branch& branch, const std::string& pageName, const std::string& chainName,
                      const std::string& idPath) {
    if (const auto* nested = std::get_if<std::vector<ast::Step>>(&branch)) {
        return convertStepsToFlatJson(*nested, pageName, chainName, idPath);
    }
    if (const auto* label = std::get_if<std::string>(&branch)) {
        return Json::array({makeGotoStepJson(*label, pageName, chainName, idPath)});
    }
    return Json::array();
}

std::string gotoBlockTarget(const ast::Step& step) {
    auto label = step.params.find("label");
    if (label != step.params.end()) {
        if (const auto* text = std::get_if<std::string>(&label->second)) return *text;
    }
    return step.fields.gotoTarget.value_or(std::string());
}

Json blockStepJson(const ast::Step& step, const std::string& pageName, const std::string& chainName,
                   const std::string& idPath) {
    Json element{{"block", makeBlockJson(step)}};
    if (step.fields.thenBranch) {
        element["then"] = branchToFlatJson(*step.fields.thenBranch, pageName, chainName, idPath + "-t");
    }
    if (step.fields.elseBranch) {
        element["else"] = branchToFlatJson(*step.fields.elseBranch, pageName, chainName, idPath + "-e");
    }
    if (step.fields.label) element["label"] = *step.fields.label;
    element["x-ui"] = step.ui ? makeXuiFromMeta(*step.ui) : makeXuiObj(makeUiNodeId(pageName, chainName, idPath));
    return element;
}

// The elements one step becomes: a goto step for a jump, else its block step followed by the
// goto of its own jump.
std::vector<Json> stepElements(const ast::Step& step, const std::string& pageName, const std::string& chainName,
                               const std::string& idPath) {
    const bool jumpOnly = step.blockName == "goto" || (step.blockName == "nop" && !step.isConditional());
    if (jumpOnly) {
        const std::string target = step.blockName == "goto" ? gotoBlockTarget(step) : *step.fields.gotoTarget;
        Json jump = makeGotoStepJson(target, pageName, chainName, idPath);
        if (step.fields.label) jump["label"] = *step.fields.label;
        return {std::move(jump)};
    }
    std::vector<Json> elements{blockStepJson(step, pageName, chainName, idPath)};
    // The lowering ignores the jump of a step with branches; written as a goto step it would be taken.
    if (step.fields.gotoTarget && step.blockName != "nop" && !step.isConditional()) {
        elements.push_back(makeGotoStepJson(*step.fields.gotoTarget, pageName, chainName, idPath + "-g"));
    }
    return elements;
}

}  // namespace

Json convertStepsToFlatJson(const std::vector<ast::Step>& steps, const std::string& pageName,
                            const std::string& chainName, const std::string& prefix) {
    Json result = Json::array();
    // The label of a label-only step waits for the next element of the same list.
    std::optional<std::string> pendingLabel;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        const std::string idPath = prefix + std::to_string(i);
        if (isLabelOnlyStep(step)) {
            if (!step.fields.label) continue;
            if (pendingLabel) result.push_back(makeAnchorStepJson(*pendingLabel, pageName, chainName, idPath + "_anchor"));
            pendingLabel = step.fields.label;
            continue;
        }
        std::vector<Json> elements = stepElements(step, pageName, chainName, idPath);
        if (pendingLabel) {
            if (elements.front().contains("label")) {
                result.push_back(makeAnchorStepJson(*pendingLabel, pageName, chainName, idPath + "_anchor"));
            } else {
                elements.front()["label"] = *pendingLabel;
            }
            pendingLabel.reset();
        }
        for (auto& element : elements) result.push_back(std::move(element));
    }
    if (pendingLabel) result.push_back(makeAnchorStepJson(*pendingLabel, pageName, chainName, prefix + "anchor"));
    return result;
}

std::string EditorGraphConverter::buildFlatGraph(const ast::Program& program,
                                                 std::vector<Diagnostic>& diagnostics) const {
    return writeEditorGraph(program, diagnostics,
                            [](Json& chainJson, const ast::Chain& chain, std::size_t, std::size_t, const std::string& pageName) {
                                chainJson["steps"] = convertStepsToFlatJson(chain.steps, pageName, chain.name, "");
                            });
}

}  // namespace stvcc::adapters::editor
