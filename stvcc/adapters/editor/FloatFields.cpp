#include "stvcc/adapters/editor/FloatFields.h"

#include <algorithm>
#include <variant>

namespace stvcc::adapters::editor {

const schema::ParamDef* blockFieldDef(const schema::Schema& schema, const std::string& block, const std::string& field) {
    const auto def = schema.blocks.find(block);
    if (def == schema.blocks.end()) return nullptr;
    const auto param = def->second.fields.find(field);
    return param == def->second.fields.end() ? nullptr : &param->second;
}

const schema::ParamDef* triggerFieldDef(const schema::Schema& schema, const std::string& event,
                                        const std::string& field) {
    const auto def = schema.triggers.find(event);
    if (def == schema.triggers.end()) return nullptr;
    if (const auto param = def->second.fields.find(field); param != def->second.fields.end()) return &param->second;
    const auto& variadic = def->second.variadicField;
    if (variadic && schema::getVariadicIndex(field, variadic->prefix) >= 1) return &variadic->param;
    return nullptr;
}

bool takesFloatOnly(const schema::ParamDef* def) {
    if (def == nullptr) return false;
    if (def->type == "float") return true;
    const auto accepts = [def](const char* kind) {
        return std::find(def->accepts.begin(), def->accepts.end(), kind) != def->accepts.end();
    };
    return def->type == "value" && accepts("float") && !accepts("int");
}

void restoreFloatFields(const schema::Schema& schema, const std::string& blockName, const nlohmann::json& blockValue,
                        ast::ParamMap& params) {
    const auto restore = [&](const std::string& name, const nlohmann::json& member) {
        if (!member.is_number()) return;
        const auto param = params.find(name);
        if (param == params.end() || !std::holds_alternative<std::int32_t>(param->second)) return;
        if (takesFloatOnly(blockFieldDef(schema, blockName, name))) param->second = static_cast<float>(member.get<double>());
    };
    if (blockValue.is_object()) {
        for (const auto& [name, member] : blockValue.items()) restore(name, member);
    } else {
        restore("value", blockValue);
    }
}

}  // namespace stvcc::adapters::editor
