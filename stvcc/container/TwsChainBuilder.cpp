// One chain of the diagram as a program chain: its trigger, its steps, branches, jumps and labels.
#include "stvcc/container/TwsChainBuilder.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "stvcc/container/SlotReader.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsNameLookups.h"
#include "stvcc/container/TwsStepBuilder.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// Turns a chain of diagram objects, joined by numbered lines, into a flat list of steps.
// buildChain fills the trigger from the head object, notes which objects each line enters, and
// builds the steps while resolving their output lines to step indices. A second pass turns those
// indices into branches, jumps or added returns, and labels are set last, once all targets are
// known. Step indices count from 0 after the head and name the labels, so step 3 is "step_3" even
// where an added return has shifted its place in the list.
std::string stepLabel(std::int32_t index) {
    return "step_" + std::to_string(index);
}

// A branch that ends its path: a list with a single return step, as opposed to a label to jump to.
ast::Branch returnBranch() {
    ast::Step step;
    step.blockName = "return";
    return std::vector<ast::Step>{step};
}

}  // namespace

// The schema of the reader state wins; without one, the built-in schema stands in. The result can
// be null, so callers must test it.
const schema::Schema* TwsChainBuilder::resultSchema() {
    if (m_state.schema != nullptr) {
        return m_state.schema;
    }
    // Loaded once and shared by later calls. A failed load is remembered as null too, so it is not
    // tried again, but each later call reports the error anew.
    static const std::unique_ptr<const schema::Schema> canonical = []() -> std::unique_ptr<const schema::Schema> {
        try {
            auto loaded = SchemaLoader().loadBuiltIn();
            if (loaded.isOk()) {
                return std::make_unique<const schema::Schema>(std::move(loaded.value()));
            }
        } catch (const nlohmann::json::exception&) {
        }
        return nullptr;
    }();
    if (!canonical) {
        emitError(m_state, "Cannot load canonical result-branch schema");
    }
    return canonical.get();
}

void TwsChainBuilder::setTriggerParams(ast::Chain& chain, const Json& head) {
    // A reference into the chain, so its name must be set before this call.
    const std::string& trigger = chain.name;
    SlotReader slots(m_state, head);
    if (!slots.placeable()) {
        emitError(m_state, "Trigger '" + trigger +
                               "': parametersVarIds has an unreadable slot before a readable one, so its parameters "
                               "cannot be placed");
    }
    const std::size_t n = slots.size();
    ast::ParamMap& params = chain.trigger.params;
    const auto paramName = [&](std::string_view text) -> const ast::ParamName& { return m_state.paramNames(text); };
    // A list slot yields its bare number; the others go through the general value reading.
    const auto value = [&](std::size_t i) -> ast::Value {
        if (slots.category(i) == "list") {
            return slots.id(i);
        }
        return slots.value(i);
    };
    // The first slots take the given names, and the rest are numbered by slot index minus shift,
    // where 1 or less gives the bare prefix. names must hold at least as many entries as fixed
    // says. The signed type keeps the subtraction from wrapping.
    const auto variadic = [&](std::size_t fixed, const std::vector<std::string>& names, const std::string& prefix,
                              std::int64_t shift) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i < fixed) {
                params[paramName(names[i])] = value(i);
            } else {
                const std::int64_t number = static_cast<std::int64_t>(i) - shift;
                params[paramName(number <= 1 ? prefix : prefix + "_" + std::to_string(number))] = value(i);
            }
        }
    };
    if (trigger == "TimerExpired") {
        if (n >= 1) {
            params[paramName("timer_id")] = value(0);
        }
    } else if (trigger == "IncomingCommand") {
        // Slot 1 is "arg", slot i >= 2 is "arg_<i>".
        variadic(1, {"command"}, "arg", 0);
    } else if (trigger == "IncomingEvent") {
        // Slot 3 is "arg", as 3 - 2 is 1, and slot 4 is "arg_2".
        variadic(3, {"group", "project", "eventName"}, "arg", 2);
    } else if (trigger == "IncomingCall") {
        variadic(1, {"authorized_numbers"}, "phone", 0);
    } else if (trigger == "IncomingSMS") {
        // Slot 2 is "phone" and slot 3 is "phone_2".
        variadic(2, {"sms_filter", "authorized_numbers"}, "phone", 1);
    } else if (trigger == "MakePhotoEvent") {
        if (n >= 1) {
            const std::int32_t port = slots.id(0);
            // The number indexes SERIAL_PORTS directly, so the range test has to come first.
            if (port >= 0 && port <= 2) {
                params[paramName("port")] = std::string(SERIAL_PORTS[static_cast<std::size_t>(port)]);
            } else {
                emitError(m_state, "MakePhotoEvent: invalid port " + std::to_string(port));
            }
        }
    } else if (trigger == "GetParameter") {
        // Both slots are needed, so any other count sets neither parameter.
        if (n == 2) {
            params[paramName("parameter")] = slots.ref(0);
            params[paramName("target")] = slots.ref(1);
        } else {
            emitError(m_state, "GetParameter requires a signal reference and a destination variable");
        }
    }
}

ast::Chain TwsChainBuilder::buildChain(const TwsChainInfo& info, const Json& objects) {
    ast::Chain chain;
    chain.name = info.triggerName;
    chain.trigger.event = TwsNameLookups(m_state).triggerNameToEvent(info.triggerName);
    setTriggerParams(chain, objects.at(static_cast<std::size_t>(info.headIndex)));

    // Maps an object's index in the document to its step index. The loop starts at 1 because
    // position 0 does not become a step, so the object at position p is step p - 1.
    std::map<std::int32_t, std::int32_t> stepOf;
    std::map<std::int64_t, std::vector<std::int32_t>> objectsOnLine;
    for (std::size_t p = 1; p < info.objectIndices.size(); ++p) {
        const std::int32_t index = info.objectIndices[p];
        stepOf.emplace(index, static_cast<std::int32_t>(p - 1));
        for (const std::int64_t line : twsInputLines(objects.at(static_cast<std::size_t>(index)))) {
            objectsOnLine[line].push_back(index);
        }
    }
    // The step a line leads to, or -1 when no object of this chain takes it as input. If several
    // do, the first in chain order wins. front() needs no check, as a list exists only once
    // something has been pushed into it.
    const auto successor = [&](std::int32_t line) {
        const auto found = objectsOnLine.find(line);
        return found == objectsOnLine.end() ? -1 : stepOf.at(found->second.front());
    };

    // next and nextFalse are step indices, not object indices, with -1 for an output that leads
    // nowhere.
    struct Built {
        ast::Step step;
        std::int32_t next = -1;
        std::int32_t nextFalse = -1;
        bool condition = false;
        bool resultAction = false;
    };
    std::vector<Built> built;
    std::set<std::int32_t> jumpedTo;  // step indices some branch or jump leads to
    TwsStepBuilder steps(m_state);
    for (std::size_t p = 1; p < info.objectIndices.size(); ++p) {
        const auto k = static_cast<std::int32_t>(p - 1);
        const Json& object = objects.at(static_cast<std::size_t>(info.objectIndices[p]));
        Built entry;
        entry.step = steps.buildStep(object);
        entry.next = successor(twsIntMember(object, "outputLineIndex", -1));
        entry.nextFalse = successor(twsIntMember(object, "outputLineIndexFalse", -1));
        const std::string action = twsTextMember(object, "actionName");
        entry.condition = action == "Condition" || action == "ConditionWithTimeout";
        // Other actions can split as well: one whose block has an else branch in the schema takes
        // one of two ways by its result.
        if (!entry.condition) {
            const schema::Schema* schema = resultSchema();
            if (schema != nullptr) {
                const auto block = schema->blocks.find(entry.step.blockName);
                entry.resultAction = block != schema->blocks.end() && block->second.hasElseBranch;
            }
        }
        if (entry.condition || entry.resultAction) {
            // Both outputs count as jumps even when one leads to the very next step, because they
            // are written as labels. An unconnected output adds -1, which does no harm: only
            // indices from 1 up are looked up.
            jumpedTo.insert({entry.next, entry.nextFalse});
        } else if (entry.next != k + 1) {
            // A plain step that leads to its neighbour just runs on, so only other targets are
            // noted.
            jumpedTo.insert(entry.next);
        }
        built.push_back(std::move(entry));
    }

    // A dangling output ends its path in the diagram. Left as it is, the step would run on into
    // the next step of the list, and when that step is where another branch jumps to it belongs to
    // another path: the chain then ends here instead.
    const auto runsIntoOtherPath = [&](std::int32_t k) { return jumpedTo.count(k + 1) != 0; };
    // A connected output becomes a label and a dangling one a return if the next step belongs to
    // another path. Otherwise the branch stays empty, as it does for the last step, which has
    // nothing to run into.
    const auto labelOrEnd = [&](std::int32_t target, std::int32_t k) -> ast::OptionalBranch {
        if (target >= 0) {
            return ast::Branch(stepLabel(target));
        }
        if (runsIntoOtherPath(k)) {
            return returnBranch();
        }
        return std::nullopt;
    };
    std::vector<std::int32_t> diagramStepOf;  // per entry of chain.steps; -1 for an added end
    // A separate pass, because a later step can jump back to an earlier one: jumpedTo must be
    // complete before it can be asked about any step.
    for (std::size_t i = 0; i < built.size(); ++i) {
        const auto k = static_cast<std::int32_t>(i);
        Built& entry = built[i];
        ast::StepFields& fields = entry.step.fields;
        bool endAfter = false;
        if (entry.condition) {
            fields.thenBranch = labelOrEnd(entry.next, k);
            fields.elseBranch = labelOrEnd(entry.nextFalse, k);
        } else if (entry.resultAction) {
            // Both branches are filled here in every case. If only the true output is connected,
            // say to step 4, the false branch goes to "step_4" too; if only the false one is, the
            // true branch returns.
            fields.thenBranch = entry.next >= 0 ? ast::Branch(stepLabel(entry.next)) : returnBranch();
            fields.elseBranch = entry.nextFalse >= 0 ? ast::Branch(stepLabel(entry.nextFalse))
                                : entry.next >= 0    ? ast::Branch(stepLabel(entry.next))
                                                     : returnBranch();
        } else if (entry.next >= 0 && entry.next != k + 1) {
            fields.gotoTarget = stepLabel(entry.next);
        } else if (entry.next < 0 && runsIntoOtherPath(k)) {
            // A plain step has no branch to put the return in, so it becomes a step of its own. If
            // step 2 dangles and step 0 jumps to step 3, the return lands between steps 2 and 3.
            endAfter = true;
        }
        chain.steps.push_back(std::move(entry.step));
        diagramStepOf.push_back(k);
        if (endAfter) {
            ast::Step end;
            end.blockName = "return";
            chain.steps.push_back(std::move(end));
            diagramStepOf.push_back(-1);
        }
    }

    std::set<std::string> targets;
    for (const ast::Step& step : chain.steps) {
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            // Only branches that hold a text name a label; the return lists do not.
            if (branch->has_value() && std::holds_alternative<std::string>(**branch)) {
                targets.insert(std::get<std::string>(**branch));
            }
        }
        if (step.fields.gotoTarget) {
            targets.insert(*step.fields.gotoTarget);
        }
    }
    for (std::size_t i = 0; i < chain.steps.size(); ++i) {
        if (diagramStepOf[i] < 0) {
            continue;
        }
        // The label comes from the diagram index, not from the position i, since added returns
        // shift positions. Steps nothing leads to get no label.
        const std::string label = stepLabel(diagramStepOf[i]);
        if (targets.count(label) != 0) {
            chain.steps[i].fields.label = label;
        }
    }
    return chain;
}

}  // namespace stvcc::adapters
