// Values, placement, triggers and declarations of the editor documents.
#include "stvcc/adapters/editor/EditorJson.h"

#include <variant>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"

namespace stvcc::adapters::editor {
namespace {

Json scalarToJson(const ast::ScalarValue& scalar) {
    return std::visit(
        [](const auto& held) -> Json {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, ast::Ref>) {
                return held.name;
            } else if constexpr (std::is_same_v<Held, float>) {
                return static_cast<double>(held);
            } else {
                return held;
            }
        },
        scalar);
}

}  // namespace

bool isQuotedTextParam(std::string_view name) { return name == "text" || name == "message" || name == "smsText"; }

Json astValueToJson(const ast::Value& value) {
    if (value.valueless_by_exception()) return nullptr;
    return std::visit(
        [](const auto& held) -> Json {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::vector<ast::Ref>>) {
                Json names = Json::array();
                for (const auto& ref : held) names.push_back(ref.name);
                return names;
            } else if constexpr (std::is_same_v<Held, std::vector<ast::ScalarValue>>) {
                Json items = Json::array();
                for (const auto& item : held) items.push_back(scalarToJson(item));
                return items;
            } else {
                return scalarToJson(held);
            }
        },
        value);
}

Json paramValuesToJson(const ast::ParamMap& params) {
    Json object = Json::object();
    for (const auto& [name, value] : params) object[name] = astValueToJson(value);
    return object;
}

Json paramsToJson(const ast::ParamMap& params) {
    Json object = paramValuesToJson(params);
    for (const auto& [name, value] : params) {
        if (std::holds_alternative<std::string>(value) && isQuotedTextParam(name)) {
            object["x-format:" + name] = Json{{"quoted", true}};
        }
    }
    return object;
}

bool isLabelOnlyStep(const ast::Step& step) {
    return step.blockName == "nop" && !step.isConditional() && !step.fields.gotoTarget;
}

bool isReservedTriggerKey(std::string_view name) {
    return name == "event" || name == "x-ui" || name == "referenceHints";
}

void reportReservedTriggerParams(const ast::Trigger& trigger, const std::string& chainName,
                                 std::vector<Diagnostic>& diagnostics) {
    for (const auto& [name, value] : trigger.params) {
        if (!isReservedTriggerKey(name.str())) continue;
        diagnostics.emplace_back(Severity::Error, RESERVED_TRIGGER_PARAM_CODE,
                                 "Trigger parameter '" + name + "' of chain '" + chainName +
                                     "' has a name the editor graph reserves; it is left out",
                                 DiagnosticCategory::Editor);
    }
}

std::string triggerEditorId(const ast::Trigger& trigger, const std::string& pageName, const std::string& chainName) {
    return trigger.ui ? trigger.ui->id : makeUiNodeId(pageName, chainName, "trigger");
}

Json buildMetaJson(const ast::Program& program) {
    return buildMetaJson(program, ast_utils::collectInlinedLiteralConsts(program));
}

Json buildMetaJson(const ast::Program& program, const std::set<std::string>& inlined) {
    Json meta = Json::object();
    if (!program.vars.empty()) {
        Json vars = Json::array();
        for (const auto& var : program.vars) {
            Json object{{"name", var.name}, {"type", ast::varTypeText(var.type)}};
            if (var.sourceName) object["sourceName"] = *var.sourceName;
            if (var.init) object["init"] = astValueToJson(*var.init);
            vars.push_back(std::move(object));
        }
        meta["vars"] = std::move(vars);
    }
    Json consts = Json::array();
    for (const auto& constant : program.consts) {
        if (inlined.count(constant.name) != 0) continue;
        Json object{{"name", constant.name}, {"type", ast::varTypeText(constant.type)},
                    {"value", astValueToJson(constant.value)}};
        if (constant.sourceName) object["sourceName"] = *constant.sourceName;
        consts.push_back(std::move(object));
    }
    if (!consts.empty()) meta["consts"] = std::move(consts);
    if (!program.scripts.empty()) {
        Json scripts = Json::array();
        for (const auto& script : program.scripts) {
            Json object{{"name", script.name}, {"source", script.code}};
            if (script.sourceName) object["sourceName"] = *script.sourceName;
            if (script.filePath) object["filePath"] = *script.filePath;
            scripts.push_back(std::move(object));
        }
        meta["scripts"] = std::move(scripts);
    }
    if (!program.pawnIncludes.empty()) meta["pawnIncludes"] = program.pawnIncludes;
    if (program.config) meta["config"] = configToJson(*program.config);
    return meta;
}

ast::VarType stringToVarType(std::string_view name) {
    if (name == "float") return ast::VarType::Float;
    if (name == "string") return ast::VarType::String;
    if (name == "script") return ast::VarType::Script;
    return ast::VarType::Int;
}

std::string dumpDocument(const Json& document) {
    return document.dump(-1, ' ', false, Json::error_handler_t::strict);
}

}  // namespace stvcc::adapters::editor
