// Step elements of an editor graph read into steps: blocks, branches, jumps and lowered loops.
#include "stvcc/adapters/editor/StepImport.h"

#include <utility>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FloatFields.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "stvcc/schema/InlineIntegerChecks.h"

namespace stvcc::adapters::editor {
namespace {

// Suffix of the label a do-while puts on its condition step when a continue needs one, as the
// program-text parser names it.
constexpr const char* CONTINUE_SUFFIX = "_cond";

// For problems that are reported while reading goes on; those that end the import are thrown as
// DocumentShapeError.
Diagnostic stepError(std::string message) {
    return Diagnostic(Severity::Error, EDITOR_SHAPE_CODE, std::move(message), DiagnosticCategory::Editor);
}

// A step that does nothing itself and serves to carry a label or a jump.
ast::Step nopStep() {
    ast::Step step;
    step.blockName = "nop";
    return step;
}

// The block name of an element's "block", or nothing when the element has no object there.
std::optional<std::string> blockNameOf(const json::Value& element) {
    const std::optional<json::Value> block = findMember(element, "block");
    if (!block || !block->isObject()) return std::nullopt;
    const std::optional<json::Value> name = block->find("name");
    // A missing name gives an empty string and a name of another type gives nothing;
    // branchShortcut turns neither into a label.
    if (!name) return std::string();
    if (!name->isString()) return std::nullopt;
    return std::string(name->string());
}

// Reads one chain's step lists; one reader per call of convertEditorStepsImpl.
class StepReader {
public:
    // Everything is held by reference, so the arguments must outlive the reader. The counter and
    // the tracker are advanced for the caller, which lets names stay distinct over several calls
    // that share them.
    StepReader(std::vector<Diagnostic>& diagnostics, int& counter, LabelTracker& tracker,
               const std::vector<std::string>& anchors, const schema::Schema& schema, BlockNumberFields& numberFields)
        : m_diagnostics(diagnostics),
          m_counter(counter),
          m_tracker(tracker),
          m_anchors(anchors),
          m_schema(schema),
          m_numberFields(numberFields) {}

    // Appends the steps of one list to out. Branches and loop bodies come back here with depth +
    // 1, while loop is the innermost loop around the list, or null outside of one.
    void readList(const json::Value& elements, std::vector<ast::Step>& out, FromEditorLoopCtx* loop,
                  const JsonPath& path, int depth) {
        // Tested before any element is read, so the recursion is bounded whatever the document
        // holds.
        if (depth > MAX_STEP_NESTING) {
            throw DocumentShapeError(path.text(), "step lists nest deeper than " + std::to_string(MAX_STEP_NESTING) + " levels");
        }
        // The end label of a loop just read waits for the next step this list adds.
        std::string pending;
        forEachListElement(elements, path, [&](const json::Value& element, const JsonPath& at) {
            readElement(element, out, loop, pending, at, depth);
        });
        // Reached with a label left over when a loop was the last to add to the list: no step
        // follows to mark the place after it, so one is added. A loop "_loop_1" with a break at
        // the end of a list thus leaves a step labelled "_loop_1_end" behind it.
        if (pending.empty()) return;
        // With no block to carry it the label is not placed, and the error reports this.
        if (m_anchors.empty()) {
            m_diagnostics.emplace_back(Severity::Error, NO_ANCHOR_CODE, "No valid no-op anchor block for terminal break target",
                                       DiagnosticCategory::Editor);
            return;
        }
        // The first anchor is the one used; the warning below tells when it is something other
        // than a nop.
        const std::string& anchor = m_anchors.front();
        out.push_back(labelledStep(anchor, pending));
        if (anchor != "nop") {
            m_diagnostics.emplace_back(Severity::Warning, ANCHOR_FALLBACK_CODE,
                                       "Nop unavailable for terminal break anchor, using fallback: " + anchor,
                                       DiagnosticCategory::Editor);
        }
    }

private:
    // Puts a waiting end label on a step of its own ahead of the step about to be added, which may
    // already have a label. Must be called before that step is pushed, or the label would mark the
    // place after it.
    static void placePending(std::vector<ast::Step>& out, std::string& pending, const std::string& block = "nop") {
        if (pending.empty()) return;
        out.push_back(labelledStep(block, std::move(pending)));
        // A moved-from string has no certain content, and emptiness is what says that nothing
        // waits.
        pending.clear();
    }

    // Where a continue of the loop goes: a do-while tests its condition first, so it gets a
    // label on the condition step when the document names none.
    std::string continueTarget(FromEditorLoopCtx& loop) {
        // For the other kinds the header is the place to repeat from: the condition step of a
        // while, the start of the body of an endless loop.
        if (loop.kind != "do_while") return loop.headerLabel;
        // Reserved at the first continue and kept in the record, so further ones share it. For
        // header "_loop_1" it is "_loop_1_cond", or a suffixed form if that is taken. lowerLoop
        // reads the record after the body and puts the label on the condition step.
        if (loop.continueLabel.empty()) loop.continueLabel = m_tracker.reserve(loop.headerLabel + CONTINUE_SUFFIX);
        return loop.continueLabel;
    }

    void readElement(const json::Value& element, std::vector<ast::Step>& out, FromEditorLoopCtx* loop,
                     std::string& pending, const JsonPath& path, int depth) {
        if (!element.isObject()) {
            m_diagnostics.push_back(stepError("Unknown step type in EditorGraph"));
            return;
        }
        const ElementMembers members(element);
        // An element with both a block and a loop is read as a block.
        if (members.block) {
            readBlockElement(members, *members.block, out, loop, pending, path, depth);
        } else if (const std::optional<json::Value>& loopJson = members.loop) {
            // The label of the previous loop has to be placed before this one is lowered, because
            // lowerLoop may store its own end label in pending. Here the carrier is the first
            // anchor when there is one.
            placePending(out, pending, m_anchors.empty() ? std::string("nop") : m_anchors.front());
            lowerLoop(*loopJson, out, pending, path.member("loop"), depth);
        } else {
            m_diagnostics.push_back(stepError("Unknown step type in EditorGraph"));
        }
    }

    void readBlockElement(const ElementMembers& element, const json::Value& block, std::vector<ast::Step>& out,
                          FromEditorLoopCtx* loop, std::string& pending, const JsonPath& path, int depth) {
        const JsonPath blockPath = path.member("block");
        requireObject(block, blockPath);
        const std::string name = stringOr(block, "name", blockPath);
        if (name.empty()) {
            m_diagnostics.push_back(stepError("Block step has empty or missing block.name"));
            return;
        }
        if (name == "break" || name == "continue") {
            if (loop == nullptr) {
                // Nothing to leave or repeat: the jump has no target, so it cannot be kept.
                m_diagnostics.push_back(stepError(name == "break" ? "Break step outside any loop in EditorGraph"
                                                                  : "Continue step outside any loop in EditorGraph"));
                return;
            }
            // The jump step built below has no label, yet a waiting label still gets its own step
            // before it.
            placePending(out, pending);
            if (name == "break") {
                out.push_back(jumpStep(loop->endLabel));
                // Tells lowerLoop that the end label has a jump to it and must be placed even if
                // the document did not name it.
                loop->endLabelUsed = true;
            } else {
                out.push_back(jumpStep(continueTarget(*loop)));
            }
            return;
        }
        if (name == "goto") {
            // A goto becomes a nop with a jump target. Without an object under "value" it stays a
            // plain nop, still able to carry its label.
            ast::Step step = nopStep();
            if (auto label = element.labelText(path)) {
                // The document's own label is recorded as it stands and not passed through
                // reserve, which could rename it and break the jumps that name it.
                m_tracker.used.insert(*label);
                step.fields.label = std::move(*label);
                step.ui = element.placement(path);
            }
            const std::optional<json::Value> value = block.find("value");
            if (value && value->isObject()) {
                step.fields.gotoTarget = optionalString(*value, "target", blockPath.member("value"));
            }
            placePending(out, pending);
            out.push_back(std::move(step));
            return;
        }

        ast::Step step;
        step.blockName = name;
        // Block, value and hints are read before the branches, so their diagnostics come ahead of
        // those from nested steps.
        readParameters(block, name, step.params, blockPath);
        if (auto label = element.labelText(path)) {
            m_tracker.used.insert(*label);
            step.fields.label = std::move(*label);
        }
        // Placed in this list before the step itself is pushed; the branches below are lists with
        // waiting labels of their own.
        placePending(out, pending);
        if (element.thenBranch) {
            step.fields.thenBranch = readBranch(*element.thenBranch, loop, path.member("then"), depth);
        }
        if (element.elseBranch) {
            step.fields.elseBranch = readBranch(*element.elseBranch, loop, path.member("else"), depth);
        }
        step.ui = element.placement(path);
        out.push_back(std::move(step));
    }

    // A block's (or a loop condition's) "value" and "referenceHints"; each number as the block's
    // field for it takes numbers.
    void readParameters(const json::Value& block, const std::string& name, ast::ParamMap& params,
                        const JsonPath& blockPath) {
        if (const std::optional<json::Value> value = block.find("value")) {
            const JsonPath valuePath = blockPath.member("value");
            // Adds diagnostics for refused values but does not stop the reading that follows.
            validateInlineValues(name, *value, m_schema, m_diagnostics, valuePath);
            readBlockValue(*value, params, ListNumberNames::AnyIntegerText, m_numberFields.of(name), valuePath);
        }
        // Must come after the values: a hint turns a string already in params into a reference,
        // and hints for missing parameters are ignored.
        readHints(block, params, blockPath);
    }

    // A branch that is a lone jump becomes a branch given as a label; anything else a nested list.
    ast::Branch readBranch(const json::Value& value, FromEditorLoopCtx* loop, const JsonPath& path, int depth) {
        // An object or null passes here and is left to the list reader; a string, number or
        // boolean is refused.
        if (!value.isArray() && !value.isObject() && !value.isNull()) {
            throw DocumentShapeError(path.text(), "must be an array");
        }
        // For example, a "then" holding one unlabelled goto to x becomes the branch label x, with
        // no nested step.
        if (auto label = branchShortcut(value, loop)) return ast::Branch{std::move(*label)};
        std::vector<ast::Step> nested;
        // The loop is handed on unchanged, so a break inside an if leaves the loop around the if.
        readList(value, nested, loop, path, depth + 1);
        return ast::Branch{std::move(nested)};
    }

    std::optional<std::string> branchShortcut(const json::Value& value, FromEditorLoopCtx* loop) {
        // Exactly one element is needed, since a label can stand for one jump and nothing else.
        if (!value.isArray() || value.size() != 1) return std::nullopt;
        const json::Value element = *value.elements().begin();
        if (!element.isObject()) return std::nullopt;
        const auto name = blockNameOf(element);
        if (!name) return std::nullopt;
        // A goto with a label of its own is read as a nested list, since a branch label would lose
        // it. The block can be dereferenced below because blockNameOf found an object there.
        if (*name == "goto" && !element.find("label")) {
            std::optional<json::Value> target = findMember(*element.find("block"), "value");
            target = target ? findMember(*target, "target") : std::nullopt;
            if (!target || !target->isString()) return std::nullopt;
            return std::string(target->string());
        }
        // Outside a loop, a break or continue goes on to the list reader, which reports it.
        if (loop == nullptr) return std::nullopt;
        if (*name == "break") {
            // The same mark as for a break in a list: without it the branch could name an end
            // label that no step carries.
            loop->endLabelUsed = true;
            return loop->endLabel;
        }
        if (*name == "continue") return continueTarget(*loop);
        return std::nullopt;
    }

    // Reads the body with this loop's record as the innermost loop, so its breaks and continues
    // refer to this loop and not to one further out. A missing body gives an empty list.
    std::vector<ast::Step> readBody(const json::Value& loopJson, FromEditorLoopCtx& record, const JsonPath& path,
                                    int depth) {
        std::vector<ast::Step> body;
        if (const std::optional<json::Value> bodyJson = loopJson.find("body")) {
            readList(*bodyJson, body, &record, path.member("body"), depth + 1);
        }
        return body;
    }

    ast::Step conditionStep(const json::Value& condition, const JsonPath& path) {
        requireObject(condition, path);
        ast::Step step;
        step.blockName = stringOr(condition, "name", path);
        readParameters(condition, step.blockName, step.params, path);
        return step;
    }

    // Lowers a loop to labelled steps and jumps. The header and end labels are reserved before the
    // body is read, because jumps inside need them and nested loops must get different names. An
    // end label that is needed is left in pending, for the caller's list to place behind the loop.
    void lowerLoop(const json::Value& loopJson, std::vector<ast::Step>& out, std::string& pending,
                   const JsonPath& path, int depth) {
        requireObject(loopJson, path);
        const std::string kind = stringOr(loopJson, "kind", path);
        if (kind.empty()) {
            m_diagnostics.push_back(stepError("Loop step has empty or missing loop.kind"));
            return;
        }
        if (kind != "while" && kind != "do_while" && kind != "infinite") {
            m_diagnostics.push_back(stepError("Unknown loop.kind: " + kind));
            return;
        }
        const std::optional<json::Value> conditionJson = loopJson.find("condition");
        // A missing condition reads as an empty object.
        const json::Value condition = conditionJson ? *conditionJson : json::emptyObject();
        const JsonPath conditionPath = path.member("condition");

        FromEditorLoopCtx record;
        if (auto header = optionalString(loopJson, "headerLabel", path)) {
            // A name already in use comes back with a suffix. The jumps are built from the record
            // and not from the document's text, so they follow the changed name.
            record.headerLabel = m_tracker.reserve(*header);
        } else {
            // The counter moves only for loops without a header name: from 0, the first such loop
            // asks for "_loop_1" and the next for "_loop_2".
            record.headerLabel = m_tracker.reserve("_loop_" + std::to_string(++m_counter));
        }
        const auto endLabel = optionalString(loopJson, "endLabel", path);
        // The default is built on the reserved header, so a header renamed to "a_2" gives
        // "a_2_end".
        record.endLabel = m_tracker.reserve(endLabel ? *endLabel : record.headerLabel + "_end");
        if (auto continueLabel = optionalString(loopJson, "continueLabel", path)) {
            record.continueLabel = m_tracker.reserve(*continueLabel);
        }
        record.kind = kind;
        const std::string& header = record.headerLabel;

        // A while becomes its condition step, labelled with the header, whose then branch is the
        // body followed by a jump to the header. When the condition fails, control goes on to the
        // step after it, so no jump to the end label is needed.
        if (kind == "while") {
            if (!condition.isObject() || (!condition.find("name") && !condition.find("left"))) {
                m_diagnostics.push_back(stepError("While loop condition has no name or left operand"));
                return;
            }
            ast::Step test = conditionStep(condition, conditionPath);
            test.fields.label = header;
            std::vector<ast::Step> body = readBody(loopJson, record, path, depth);
            body.push_back(jumpStep(header));
            test.fields.thenBranch = ast::Branch{std::move(body)};
            out.push_back(std::move(test));
        } else if (kind == "do_while") {
            // The body comes first with the header label at its start; the condition step after it
            // has the header label as its then branch and so repeats the body while it holds.
            appendWithHeaderLabel(out, readBody(loopJson, record, path, depth), header);
            ast::Step test = conditionStep(condition, conditionPath);
            test.fields.thenBranch = ast::Branch{header};
            // Has to come after readBody, since a continue in the body may have been what reserved
            // this label.
            if (!record.continueLabel.empty()) test.fields.label = record.continueLabel;
            out.push_back(std::move(test));
        } else {
            appendWithHeaderLabel(out, readBody(loopJson, record, path, depth), header);
            // Relies on the call before it, which leaves at least one step in out even for an
            // empty body.
            closeEndlessLoop(out, header);
        }
        // An end label that the document did not name and no break used gets no step. The caller
        // placed any earlier waiting label before this loop, so nothing is overwritten.
        if (endLabel || record.endLabelUsed) pending = record.endLabel;
    }

    std::vector<Diagnostic>& m_diagnostics;
    // The number last used for a generated loop name; it belongs to the caller and runs on between
    // lists.
    int& m_counter;
    LabelTracker& m_tracker;
    // May be empty; where it is not, the first entry is the block that carries end labels.
    const std::vector<std::string>& m_anchors;
    const schema::Schema& m_schema;
    BlockNumberFields& m_numberFields;
};

}  // namespace

ast::Step labelledStep(std::string block, std::string label) {
    ast::Step step;
    step.blockName = std::move(block);
    step.fields.label = std::move(label);
    return step;
}

ast::Step jumpStep(std::string target) {
    ast::Step step = nopStep();
    step.fields.gotoTarget = std::move(target);
    return step;
}

// Appends the body so that a jump to header arrives at its start. The first step takes the label
// if it has none; otherwise, or for an empty body, a nop carries it. A body starting with a step
// labelled x becomes a nop labelled header, then x and the rest.
void appendWithHeaderLabel(std::vector<ast::Step>& out, std::vector<ast::Step> body, const std::string& header) {
    if (body.empty() || body.front().fields.label) {
        out.push_back(labelledStep("nop", header));
    } else {
        body.front().fields.label = header;
    }
    for (auto& step : body) out.push_back(std::move(step));
}

// Adds the jump back to header at the end of out, which must not be empty.
void closeEndlessLoop(std::vector<ast::Step>& out, const std::string& header) {
    // On the last step when it can take a jump; a return ends the chain and takes none, as in
    // program text.
    ast::Step& last = out.back();
    // These get a separate jump step: an existing target would otherwise be overwritten, and a
    // conditional already chooses where to go. The push may move the steps, so last must not be
    // used after it.
    if (last.blockName == "nop" || last.fields.gotoTarget || last.isConditional()) {
        out.push_back(jumpStep(header));
    } else if (last.blockName != "return") {
        last.fields.gotoTarget = header;
    }
}

// Returns the name if it is free, else the first free one of name_2, name_3 and so on, and marks
// the result as used. The suffix is remembered per name: with x taken, one call gives x_2 and the
// next starts at x_3. A candidate that is itself in use, such as a document label x_2, is skipped.
std::string LabelTracker::reserve(const std::string& name) {
    if (used.insert(name).second) return name;
    std::uint64_t& suffix = m_lastSuffix[name];
    // A new entry starts at 0; raising it to 1 makes the increment below begin at 2.
    if (suffix < 1) suffix = 1;
    for (;;) {
        std::string candidate = name + "_" + std::to_string(++suffix);
        if (used.insert(candidate).second) return candidate;
    }
}

// Collects the labels of block elements at every depth. It has to run before the steps are read,
// so that a generated name cannot take a label that stands further on in the document.
void seedDocumentLabels(const json::Value& elements, LabelTracker& tracker) {
    // An explicit stack: a document may nest deeper than the import later accepts.
    std::vector<json::Value> pending{elements};
    while (!pending.empty()) {
        // Copied before the pop, because visit pushes onto the same vector.
        const json::Value list = pending.back();
        pending.pop_back();
        const auto visit = [&](const json::Value& element) {
            if (!element.isObject()) return;
            const ElementMembers members(element);
            const std::optional<json::Value>& label = members.label;
            // A loop's own label names are not collected: lowerLoop reserves them itself and would
            // find them taken and rename them.
            if (label && label->isString() && members.block) tracker.used.emplace(label->string());
            if (members.thenBranch) pending.push_back(*members.thenBranch);
            if (members.elseBranch) pending.push_back(*members.elseBranch);
            const std::optional<json::Value>& loop = members.loop;
            if (const std::optional<json::Value> body = loop ? findMember(*loop, "body") : std::nullopt) {
                pending.push_back(*body);
            }
        };
        // Elements as the document walks a list; a single value holds no labels to seed.
        if (list.isArray()) {
            for (const json::Value element : list.elements()) visit(element);
        } else if (list.isObject()) {
            for (const json::Member& member : list.sortedMembers()) visit(member.value);
        }
    }
}

void convertEditorStepsImpl(const json::Value& elements, std::vector<ast::Step>& out, std::vector<Diagnostic>& diagnostics,
                            int& counter, LabelTracker& tracker, FromEditorLoopCtx* loop,
                            const std::vector<std::string>& anchors, const schema::Schema& schema, const JsonPath& path,
                            BlockNumberFields* numberFields) {
    std::optional<BlockNumberFields> own;
    // Without a cache from the caller, one is made for this call. It lives in own, which outlasts
    // the reader that refers to it.
    if (numberFields == nullptr) numberFields = &own.emplace(schema);
    StepReader(diagnostics, counter, tracker, anchors, schema, *numberFields).readList(elements, out, loop, path, 0);
}

// Picks out the known members in one pass and ignores the others. If a name came twice, the later
// value would stay.
ElementMembers::ElementMembers(const json::Value& element) {
    for (const json::Member member : element.members()) {
        if (member.key == "block") block = member.value;
        else if (member.key == "loop") loop = member.value;
        else if (member.key == "label") label = member.value;
        else if (member.key == "then") thenBranch = member.value;
        else if (member.key == "else") elseBranch = member.value;
        else if (member.key == "x-ui") xui = member.value;
    }
}

// Nothing for a missing label; a label that is not a string ends the import with its path.
std::optional<std::string> ElementMembers::labelText(const JsonPath& path) const {
    if (!label) return std::nullopt;
    if (!label->isString()) throw DocumentShapeError(path.member("label").text(), "must be a string");
    return std::string(label->string());
}

std::optional<ast::UiMetadata> ElementMembers::placement(const JsonPath& path) const {
    if (!xui) return std::nullopt;
    return readPlacement(*xui, path.member("x-ui"));
}

NumberFieldOf BlockNumberFields::of(const std::string& block) {
    // Finds the entry of an earlier call for the same block or makes a new one, so answers are
    // shared between steps of one block.
    const auto at = m_blocks.try_emplace(block, Block{&m_schema, nullptr, {}}).first;
    Block* const entry = &at->second;
    // Points at the map's own key and not at the argument, which may be gone when the function is
    // called. The function is valid only as long as this entry stays where it is.
    entry->name = &at->first;
    // One pointer: small enough for the function to hold without an allocation of its own.
    return [entry](const std::string& field) {
        // Each field is looked up in the schema once per block; after that the stored answer is
        // returned.
        if (const auto known = entry->fields.find(field); known != entry->fields.end()) return known->second;
        const NumberField answer = numberFieldOf(blockFieldDef(*entry->schema, *entry->name, field));
        entry->fields.emplace(field, answer);
        return answer;
    };
}

// The same reading as ElementMembers::placement, for an element whose members have not been picked
// out.
std::optional<ast::UiMetadata> parseXui(const json::Value& element, const JsonPath& path) {
    const std::optional<json::Value> xui = findMember(element, "x-ui");
    if (!xui) return std::nullopt;
    return readPlacement(*xui, path.member("x-ui"));
}

void validateInlineValues(const std::string& block, const json::Value& value, const schema::Schema& schema,
                          std::vector<Diagnostic>& diagnostics, const JsonPath& path) {
    // The check names a refused value by the path it is given and the field's name after a dot:
    // given none, the place is spelled out only for what it refuses.
    const std::size_t before = diagnostics.size();
    // Appends to diagnostics that may already hold entries from elsewhere; the count taken before
    // marks where this call's begin, and earlier ones must keep their paths.
    schema::validateInlineBlockValues(block, value, schema, diagnostics, std::string());
    if (diagnostics.size() == before) return;
    const std::string prefix = path.text();
    for (std::size_t at = before; at < diagnostics.size(); ++at) {
        // A diagnostic without a path is left so and does not get the block's place.
        if (!diagnostics[at].path.empty()) diagnostics[at].path.insert(0, prefix);
    }
}

void readHints(const json::Value& source, ast::ParamMap& params, const JsonPath& path) {
    // Read from the root, the hints name a refused one by its place below the source's; the
    // source's place is spelled out only then.
    try {
        readReferenceHints(source, params);
    } catch (const DocumentShapeError& error) {
        std::string where = path.text();
        // The dot goes in only after a non-empty place, so a source at the root gives no path with
        // a leading dot.
        if (!where.empty()) where += '.';
        where += error.path();
        throw DocumentShapeError(std::move(where), error.what());
    }
}

}  // namespace stvcc::adapters::editor
