// One diagram object as one step: its block, then its parameters by the action's step reader.
#include "stvcc/container/TwsStepBuilder.h"

#include <limits>
#include <optional>
#include <utility>

#include "stvcc/container/SlotReader.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsNameLookups.h"
#include "stvcc/container/TwsStepReaders.h"
#include "stvcc/schema/InlineIntegerChecks.h"

namespace stvcc::adapters {

using Json = nlohmann::json;

// The block name is set first, so every early way out still returns a step that names its block.
ast::Step TwsStepBuilder::buildStep(const Json& object) {
    ast::Step step;
    const std::string action = twsTextMember(object, "actionName");
    step.blockName = TwsNameLookups(m_state).actionNameToBlockId(action);
    if (action == "InitCan" && !checkSelfReception(object)) {
        return step;
    }
    const SlotReader slots(m_state, object);
    // The error is added, but the reader below still runs with the slots as they are.
    if (!slots.placeable()) {
        emitError(m_state, "Action '" + action +
                               "': parametersVarIds has an unreadable slot before a readable one, so its parameters "
                               "cannot be placed");
    }
    const auto reader = stepReaders().find(action);
    // An action without a reader keeps only its block name, and no diagnostic is added here.
    if (reader != stepReaders().end()) {
        TwsStepReading reading(m_state, action, slots, step);
        reader->second(reading);
    }
    return step;
}

// With fewer than four ids the slot is not given, so there is nothing to check and the step is
// read as usual.
bool TwsStepBuilder::checkSelfReception(const Json& object) {
    if (!object.contains("parametersVarIds") || !object["parametersVarIds"].is_array() ||
        object["parametersVarIds"].size() < 4) {
        return true;
    }
    // Missing categories become an empty array, which fails the size test below and so is reported
    // like a wrong category.
    const Json& categories =
        object.contains("parametersVarCategories") ? object["parametersVarCategories"] : Json::array();
    if (!categories.is_array() || categories.size() < 4 || categories[3] != Json("list")) {
        emitError(m_state, "Action 'InitCan': self_reception requires the list category");
        return false;
    }
    // Stays null without a schema, without its "init_can" block or without the field; all three
    // end in the same error.
    const schema::ParamDef* field = nullptr;
    if (m_state.schema != nullptr) {
        const auto block = m_state.schema->blocks.find("init_can");
        if (block != m_state.schema->blocks.end()) {
            const auto found = block->second.fields.find("self_reception");
            field = found != block->second.fields.end() ? &found->second : nullptr;
        }
    }
    if (field == nullptr) {
        emitError(m_state, "Action 'InitCan': schema does not define self_reception");
        return false;
    }
    // An integer as the container's document types it, within 32 bits; anything else is none.
    const Json& given = object["parametersVarIds"][3];
    std::optional<std::int32_t> integer;
    // The library's `is_number_integer` is also true for unsigned numbers, so the two kinds are
    // kept apart and each is compared in its own type before the cast. 2147483648 gives no integer
    // instead of wrapping to a negative one, and -5 takes the second branch. Text, booleans and
    // 1.0 give none.
    if (given.is_number_unsigned() && given.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()) {
        integer = static_cast<std::int32_t>(given.get<std::uint64_t>());
    } else if (given.is_number_integer() && !given.is_number_unsigned() &&
               std::in_range<std::int32_t>(given.get<std::int64_t>())) {
        integer = static_cast<std::int32_t>(given.get<std::int64_t>());
    }
    // The schema check gets the missing integer too, along with the diagnostics, and its verdict
    // decides whether the other parameters are read.
    return schema::validateInlineInteger(integer, *field, "InitCan.self_reception", m_state.diagnostics);
}

}  // namespace stvcc::adapters
