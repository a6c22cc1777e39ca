// A chain's steps in flat mode: blocks, goto steps and anchors carrying labels.
#include <optional>
#include <set>
#include <variant>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorGraphWriting.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/adapters/editor/FlatSteps.h"

namespace stvcc::adapters::editor {
namespace {

// One element of a flat step list: a block step (with its branches), a goto step or an anchor
// carrying a label.
struct FlatElement {
    enum class Kind { Block, Goto, Anchor };
    Kind kind = Kind::Block;
    const ast::Step* step = nullptr;  // a block step's
    std::string target;               // a goto step's
    std::optional<std::string> label;
    std::string idPath;
};

std::string gotoBlockTarget(const ast::Step& step) {
    auto label = step.params.find("label");
    if (label != step.params.end()) {
        if (const auto* text = std::get_if<std::string>(&label->second)) return *text;
    }
    return step.fields.gotoTarget.value_or(std::string());
}

FlatElement gotoElement(std::string target, std::string idPath) {
    return {FlatElement::Kind::Goto, nullptr, std::move(target), std::nullopt, std::move(idPath)};
}

FlatElement anchorElement(std::string label, std::string idPath) {
    return {FlatElement::Kind::Anchor, nullptr, {}, std::move(label), std::move(idPath)};
}

// The elements one step becomes: a goto step for a jump, else its block step followed by the
// goto of its own jump.
void appendStepElements(const ast::Step& step, const std::string& idPath, std::vector<FlatElement>& elements) {
    const bool jumpOnly = step.blockName == "goto" || (step.blockName == "nop" && !step.isConditional());
    if (jumpOnly) {
        FlatElement jump = gotoElement(step.blockName == "goto" ? gotoBlockTarget(step) : *step.fields.gotoTarget, idPath);
        jump.label = step.fields.label;
        elements.push_back(std::move(jump));
        return;
    }
    elements.push_back({FlatElement::Kind::Block, &step, {}, step.fields.label, idPath});
    // The lowering ignores the jump of a step with branches; written as a goto step it would be taken.
    if (step.fields.gotoTarget && step.blockName != "nop" && !step.isConditional()) {
        elements.push_back(gotoElement(*step.fields.gotoTarget, idPath + "-g"));
    }
}

// A step list as flat elements: labels of label-only steps move onto the next element, or onto an
// anchor where that element has a label of its own. Step i gets the id path `prefix` + i.
std::vector<FlatElement> flatElements(const std::vector<ast::Step>& steps, const std::string& prefix) {
    std::vector<FlatElement> result;
    std::optional<std::string> pendingLabel;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        const std::string idPath = prefix + std::to_string(i);
        if (isLabelOnlyStep(step)) {
            if (!step.fields.label) continue;
            if (pendingLabel) result.push_back(anchorElement(*pendingLabel, idPath + "_anchor"));
            pendingLabel = step.fields.label;
            continue;
        }
        const std::size_t first = result.size();
        if (pendingLabel && step.fields.label) result.push_back(anchorElement(*pendingLabel, idPath + "_anchor"));
        appendStepElements(step, idPath, result);
        if (pendingLabel && !step.fields.label) result[first].label = std::move(pendingLabel);
        pendingLabel.reset();
    }
    if (pendingLabel) result.push_back(anchorElement(*pendingLabel, prefix + "anchor"));
    return result;
}

// The elements a branch becomes: its own list, or one goto step for a branch that only jumps.
std::vector<FlatElement> branchElements(const ast::Branch& branch, const std::string& idPath) {
    if (const auto* nested = std::get_if<std::vector<ast::Step>>(&branch)) return flatElements(*nested, idPath);
    std::vector<FlatElement> jump;
    jump.push_back(gotoElement(std::get<std::string>(branch), idPath));
    return jump;
}

// Writes flat step lists straight to text; the constants written as literals get no reference hints.
class FlatStepsWriter {
public:
    FlatStepsWriter(json::JsonWriter& out, const std::set<std::string>& inlinedConsts)
        : m_out(out), m_inlined(inlinedConsts) {}

    void writeElements(const std::vector<FlatElement>& elements, const std::string& pageName,
                       const std::string& chainName) {
        m_out.beginArray();
        for (const FlatElement& element : elements) writeElement(element, pageName, chainName);
        m_out.endArray();
    }

private:
    void writeElement(const FlatElement& element, const std::string& pageName, const std::string& chainName) {
        m_out.beginObject();
        m_out.key("block");
        const ast::Step* step = element.step;
        if (element.kind == FlatElement::Kind::Block) {
            writeBlock(m_out, *step, m_inlined);
            if (step->fields.elseBranch) {
                m_out.key("else");
                writeElements(branchElements(*step->fields.elseBranch, element.idPath + "-e"), pageName, chainName);
            }
        } else if (element.kind == FlatElement::Kind::Goto) {
            writeGotoBlock(m_out, element.target);
        } else {
            m_out.beginObject();
            m_out.key("name");
            m_out.string("nop");
            m_out.endObject();
        }
        if (element.label) {
            m_out.key("label");
            m_out.string(*element.label);
        }
        if (step != nullptr && step->fields.thenBranch) {
            m_out.key("then");
            writeElements(branchElements(*step->fields.thenBranch, element.idPath + "-t"), pageName, chainName);
        }
        m_out.key("x-ui");
        if (step != nullptr && step->ui) {
            writeXui(m_out, step->ui->id, &*step->ui);
        } else {
            writeXui(m_out, makeUiNodeId(pageName, chainName, element.idPath), nullptr);
        }
        m_out.endObject();
    }

    json::JsonWriter& m_out;
    const std::set<std::string>& m_inlined;
};

}  // namespace

void writeFlatSteps(json::JsonWriter& out, const std::vector<ast::Step>& steps, const std::string& pageName,
                    const std::string& chainName, const std::set<std::string>& inlinedConsts) {
    std::vector<FlatElement> elements = flatElements(steps, "");
    if (elements.empty() && !steps.empty()) {
        // Nothing but nops without labels: they give the chain its entry on the device, which a
        // chain read back without any step lacks. The first is kept.
        elements.push_back({FlatElement::Kind::Block, &steps.front(), {}, std::nullopt, "0"});
    }
    FlatStepsWriter(out, inlinedConsts).writeElements(elements, pageName, chainName);
}

std::string EditorGraphConverter::buildFlatGraph(const ast::Program& program,
                                                 std::vector<Diagnostic>& diagnostics) const {
    return writeEditorGraph(program, diagnostics, [](const ChainWriting& chain) {
        chain.out.key("name");
        chain.out.string(chain.chain.name);
        chain.out.key("steps");
        writeFlatSteps(chain.out, chain.chain.steps, chain.pageName, chain.chain.name, chain.inlinedConsts);
    }, expectedBytes(EditorGraphMode::Flat));
}

}  // namespace stvcc::adapters::editor
