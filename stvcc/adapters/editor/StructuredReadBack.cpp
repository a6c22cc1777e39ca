// Reading a chain's structured step list back as the import would, for the write's own check.
#include "stvcc/adapters/editor/StructuredReadBack.h"

#include <string_view>
#include <utility>

#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/StepImport.h"

namespace stvcc::adapters::editor {
namespace {

// Thrown where the import would report an error.
struct Refused {};

constexpr std::string_view QUOTING_MARK = "x-format:";

// Returns a reference, hence the static strings for the kinds that have no step of their own. Any
// other kind reads the name through `element.step`, which must then be set; callers sort out loops
// before asking.
const std::string& blockName(const StepElement& element) {
    static const std::string GOTO = "goto";
    static const std::string BREAK = "break";
    static const std::string CONTINUE = "continue";
    static const std::string NOP = "nop";
    switch (element.kind) {
        case StepElement::Kind::Goto: return GOTO;
        case StepElement::Kind::Break: return BREAK;
        case StepElement::Kind::Continue: return CONTINUE;
        case StepElement::Kind::Anchor: return NOP;
        default: return element.step->blockName;
    }
}

// Whether the document keeps a parameter: a value that is none is written as null, and a quoting
// mark takes the place of a parameter of its own name; the import drops both.
bool paramReadsBack(const ast::ParamMap& params, std::string_view name, const ast::Value& value) {
    if (value.valueless_by_exception()) return false;
    if (!name.starts_with(QUOTING_MARK)) return true;
    // A parameter named "x-format:" plus some name is dropped when that name is a quoted text
    // parameter and is present with a string value. If it is absent or holds another type, the
    // marked parameter is kept like any other.
    const std::string_view quoted = name.substr(QUOTING_MARK.size());
    const auto text = params.find(quoted);
    return !(isQuotedTextParam(quoted) && text != params.end() && std::holds_alternative<std::string>(text->second));
}

// Copies the name and the parameters that survive the document. Label, jump and branches are left
// out on purpose: the callers set them from the element, which may differ from the stored step.
ast::Step blockStep(const ast::Step& written) {
    ast::Step step;
    step.blockName = written.blockName;
    for (const auto& [name, value] : written.params) {
        if (paramReadsBack(written.params, name.str(), value)) step.params.try_emplace(name, value);
    }
    return step;
}

// The labels of a loop whose body is read.
struct LoopLabels {
    // `header` and `end` are reserved before the body is read. `continueAt` stays empty until a
    // continue in a do-while needs it, and `endUsed` records whether a break asked for the end
    // label.
    std::string header;
    std::string end;
    std::string continueAt;
    bool doWhile = false;
    bool endUsed = false;
};

// Lowers elements to labelled steps and gotos. The label tracker and loop counter are shared by
// all nesting levels, so generated names stay unique in the chain.
class ReadBack {
public:
    // Must run over the whole list before reading starts. If an element already carries "_loop_1",
    // the first loop's header becomes "_loop_1_2" instead of repeating it. Labels on loop elements
    // are passed over, as lowerLoop does not read them.
    void seed(const StepElements& elements) {
        for (const StepElement& element : elements) {
            if (element.kind != StepElement::Kind::Loop && element.label) m_tracker.used.insert(*element.label);
            seed(element.thenList);
            seed(element.elseList);
            seed(element.body);
        }
    }

    void list(const StepElements& elements, std::vector<ast::Step>& out, LoopLabels* loop, int depth) {
        // Branches and loop bodies each add one level; the chain's own list is level 0.
        if (depth > MAX_STEP_NESTING) throw Refused{};
        // The end label of a loop just read waits for the next step this list adds.
        std::string pending;
        for (const StepElement& element : elements) {
            if (element.kind == StepElement::Kind::Loop) {
                placePending(out, pending);
                lowerLoop(element, out, pending, depth);
            } else {
                readBlock(element, out, loop, pending, depth);
            }
        }
        // A loop that ends the list has no following step, so its end label gets a "nop" here. In
        // a loop body this puts it before the jump back that lowerLoop appends.
        placePending(out, pending);
    }

private:
    static void placePending(std::vector<ast::Step>& out, std::string& pending) {
        if (pending.empty()) return;
        out.push_back(labelledStep("nop", std::move(pending)));
        // A moved-from string has no guaranteed content, so it is emptied explicitly; otherwise
        // the label could be placed twice.
        pending.clear();
    }

    std::string continueTarget(LoopLabels& loop) {
        if (!loop.doWhile) return loop.header;
        // Reserved at the first continue and shared by later ones. In a do-while the continue must
        // reach the condition, for example "_loop_1_cond", as jumping to the header would skip the
        // test.
        if (loop.continueAt.empty()) loop.continueAt = m_tracker.reserve(loop.header + "_cond");
        return loop.continueAt;
    }

    void readBlock(const StepElement& element, std::vector<ast::Step>& out, LoopLabels* loop, std::string& pending,
                   int depth) {
        const std::string& name = blockName(element);
        if (name.empty()) throw Refused{};
        // Decided by name, so a plain block called "break" or "continue" is treated like the
        // dedicated kinds. Outside a loop either one refuses the list.
        if (name == "break" || name == "continue") {
            if (loop == nullptr) throw Refused{};
            placePending(out, pending);
            if (name == "break") {
                out.push_back(jumpStep(loop->end));
                loop->endUsed = true;
            } else {
                out.push_back(jumpStep(continueTarget(*loop)));
            }
            return;
        }
        if (element.kind == StepElement::Kind::Goto) {
            ast::Step step = jumpStep(element.target);
            if (element.label) step.fields.label = *element.label;
            placePending(out, pending);
            out.push_back(std::move(step));
            return;
        }
        ast::Step step = element.kind == StepElement::Kind::Block ? blockStep(*element.step) : ast::Step();
        step.blockName = name;
        if (element.label) step.fields.label = *element.label;
        placePending(out, pending);
        // The flags, not the lists, decide: a branch that is present but empty becomes a branch
        // with no steps, which differs from having none.
        if (element.hasThen) step.fields.thenBranch = branch(element.thenList, loop, depth);
        if (element.hasElse) step.fields.elseBranch = branch(element.elseList, loop, depth);
        out.push_back(std::move(step));
    }

    // A branch that is a lone jump becomes a branch given as a label.
    ast::Branch branch(const StepElements& elements, LoopLabels* loop, int depth) {
        // Loops are excluded first because blockName would read their step.
        if (elements.size() == 1 && elements.front().kind != StepElement::Kind::Loop) {
            const StepElement& element = elements.front();
            const std::string& name = blockName(element);
            // A goto with a label of its own stays a step, since a bare branch target has nowhere
            // to carry that label.
            if (element.kind == StepElement::Kind::Goto && !element.label) return ast::Branch{element.target};
            if (loop != nullptr && name == "break") {
                loop->endUsed = true;
                return ast::Branch{loop->end};
            }
            if (loop != nullptr && name == "continue") return ast::Branch{continueTarget(*loop)};
        }
        std::vector<ast::Step> nested;
        list(elements, nested, loop, depth + 1);
        return ast::Branch{std::move(nested)};
    }

    void lowerLoop(const StepElement& element, std::vector<ast::Step>& out, std::string& pending, int depth) {
        const std::string_view kind = element.loopKind;
        LoopLabels record;
        // Numbered before the body is read, so an outer loop is "_loop_1" and the loop inside it
        // "_loop_2".
        record.header = m_tracker.reserve("_loop_" + std::to_string(++m_counter));
        record.end = m_tracker.reserve(record.header + "_end");
        record.doWhile = kind == "do_while";
        const std::string& header = record.header;
        std::vector<ast::Step> body;
        // The body comes first in every form, since reading it fills in `endUsed` and
        // `continueAt`, which are used below.
        if (element.hasBody) list(element.body, body, &record, depth + 1);

        if (kind == "while") {
            // The test carries the header label and holds the body as its then branch, closed by a
            // jump back to the header. When the test fails, control runs on to the step after it.
            ast::Step test = blockStep(*element.step);
            test.fields.label = header;
            body.push_back(jumpStep(header));
            test.fields.thenBranch = ast::Branch{std::move(body)};
            out.push_back(std::move(test));
        } else if (kind == "do_while") {
            // The body comes first under the header label, then the test, whose then branch is the
            // header itself.
            appendWithHeaderLabel(out, std::move(body), header);
            ast::Step test = blockStep(*element.step);
            test.fields.thenBranch = ast::Branch{header};
            if (!record.continueAt.empty()) test.fields.label = record.continueAt;
            out.push_back(std::move(test));
        } else {
            appendWithHeaderLabel(out, std::move(body), header);
            closeEndlessLoop(out, header);
        }
        // The caller placed any earlier pending label before this call, so none is overwritten.
        // Without a break the end label is not placed.
        if (record.endUsed) pending = record.end;
    }

    LabelTracker m_tracker;
    int m_counter = 0;
};

}  // namespace

bool readBackStructuredSteps(const StepElements& elements, std::vector<ast::Step>& out) {
    // A new reader per call starts the loop numbers at 1 for each chain.
    ReadBack reader;
    reader.seed(elements);
    try {
        reader.list(elements, out, nullptr, 0);
    } catch (const Refused&) {
        // `out` may already hold the steps read before the refusal, so its content is of no use
        // after false.
        return false;
    }
    return true;
}

}  // namespace stvcc::adapters::editor
