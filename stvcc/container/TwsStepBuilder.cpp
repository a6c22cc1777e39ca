// One diagram object as one step: its block, then its parameters by the action's step reader.
#include "stvcc/container/TwsStepBuilder.h"

#include "stvcc/container/SlotReader.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsNameLookups.h"
#include "stvcc/container/TwsStepReaders.h"
#include "stvcc/schema/InlineIntegerChecks.h"

namespace stvcc::adapters {

using Json = nlohmann::json;

ast::Step TwsStepBuilder::buildStep(const Json& object) {
    ast::Step step;
    const std::string action = twsTextMember(object, "actionName");
    step.blockName = TwsNameLookups(m_state).actionNameToBlockId(action);
    if (action == "InitCan" && !checkSelfReception(object)) {
        return step;
    }
    const SlotReader slots(m_state, object);
    if (!slots.placeable()) {
        emitError(m_state, "Action '" + action +
                               "': parametersVarIds has an unreadable slot before a readable one, so its parameters "
                               "cannot be placed");
    }
    const auto reader = stepReaders().find(action);
    if (reader != stepReaders().end()) {
        TwsStepReading reading(m_state, action, slots, step);
        reader->second(reading);
    }
    return step;
}

bool TwsStepBuilder::checkSelfReception(const Json& object) {
    if (!object.contains("parametersVarIds") || !object["parametersVarIds"].is_array() ||
        object["parametersVarIds"].size() < 4) {
        return true;
    }
    const Json& categories =
        object.contains("parametersVarCategories") ? object["parametersVarCategories"] : Json::array();
    if (!categories.is_array() || categories.size() < 4 || categories[3] != Json("list")) {
        emitError(m_state, "Action 'InitCan': self_reception requires the list category");
        return false;
    }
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
    return schema::validateInlineIntegerJson(object["parametersVarIds"][3], *field, "InitCan.self_reception",
                                             m_state.diagnostics);
}

}  // namespace stvcc::adapters
