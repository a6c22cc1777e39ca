#include "stvcc/adapters/editor/EditorGraphDocument.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorJson.h"

namespace stvcc::adapters::editor {
namespace {

constexpr double INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr double INT32_HIGH = std::numeric_limits<std::int32_t>::max();

bool isInt32(double number) { return number >= INT32_LOW && number <= INT32_HIGH; }

}  // namespace

ast::Value zeroValueOf(ast::VarType type) {
    switch (type) {
        case ast::VarType::String: return std::string();
        case ast::VarType::Float: return 0.0f;
        default: return std::int32_t{0};
    }
}

std::int32_t readInt32Key(const Json& value, const std::string& path) {
    const auto number = truncatedNumber(value);
    if (!number) throw DocumentShapeError(path, "must be a number");
    if (!isInt32(*number)) throw DocumentShapeError(path, "is outside the 32-bit integer range");
    return static_cast<std::int32_t>(*number);
}

ast::Value numberToValue(const Json& number, NumberField field) {
    const double value = number.get<double>();
    const bool writtenAsFloat = number.is_number_float();
    if (field == NumberField::FloatOnly || (field == NumberField::Either && writtenAsFloat)) {
        return static_cast<float>(value);
    }
    if (value == std::trunc(value) && isInt32(value)) return static_cast<std::int32_t>(value);
    return static_cast<float>(value);
}

ast::Value scalarFromJson(const Json& value, NumberField field) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return numberToValue(value, field);
    if (value.is_boolean()) return std::int32_t{value.get<bool>() ? 1 : 0};
    return std::int32_t{0};
}

ast::Value jsonToAstValue(const Json& value, ast::VarType type) {
    return scalarFromJson(value, type == ast::VarType::Float ? NumberField::FloatOnly : NumberField::Either);
}

std::string referenceNameOfNumber(const Json& number, ListNumberNames names) {
    const bool anySize = names == ListNumberNames::AnyIntegerText;
    // A JSON integer is named exactly, also beyond what a double holds.
    if (anySize && number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
    if (anySize && number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
    const double value = number.get<double>();
    const bool integral = value == std::trunc(value);
    if (integral && isInt32(value)) return std::to_string(static_cast<std::int32_t>(value));
    // Fixed notation of the largest double needs a little over 300 characters.
    char buffer[400];
    const int decimals = integral && anySize ? 0 : 6;
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

std::optional<ast::Value> parameterValueFromJson(const Json& value, ListNumberNames names, NumberField field) {
    if (value.is_string() || value.is_boolean() || value.is_number()) return scalarFromJson(value, field);
    if (value.is_array()) {
        std::vector<ast::Ref> refs;
        for (const auto& element : value) {
            if (element.is_string()) refs.push_back({ast::RefKind::Global, element.get<std::string>()});
            if (element.is_number()) refs.push_back({ast::RefKind::Global, referenceNameOfNumber(element, names)});
        }
        return ast::Value{std::move(refs)};
    }
    return std::nullopt;
}

void refuseNestedLists(const Json& blockValue, const std::string& path) {
    if (!blockValue.is_object()) return;
    for (const auto& [name, member] : blockValue.items()) {
        if (!member.is_array()) continue;
        for (std::size_t i = 0; i < member.size(); ++i) {
            if (member[i].is_structured()) {
                throw DocumentShapeError(elementPath(memberPath(path, name), i), "must not be an array or an object");
            }
        }
    }
}

void readBlockValue(const Json& value, ast::ParamMap& params, ListNumberNames names, const NumberFieldOf& fields) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (auto parameter = parameterValueFromJson(member, names, fields(key))) params[key] = std::move(*parameter);
        }
        return;
    }
    if (value.is_array() || value.is_null()) return;
    if (auto parameter = parameterValueFromJson(value, names, fields("value"))) params["value"] = std::move(*parameter);
}

void readTriggerParams(const Json& trigger, ast::ParamMap& params, const NumberFieldOf& fields) {
    for (const auto& [key, member] : trigger.items()) {
        if (key == "event" || key == "x-ui" || key == "referenceHints") continue;
        if (member.is_array()) continue;
        // Unlike a block's value, a trigger holds no lists, so the naming rule plays no part.
        if (auto parameter = parameterValueFromJson(member, ListNumberNames::AnyIntegerText, fields(key))) {
            params[key] = std::move(*parameter);
        }
    }
}

ast::UiMetadata readPlacement(const Json& xui, const std::string& path) {
    requireObject(xui, path);
    ast::UiMetadata placement;
    placement.id = stringOr(xui, "id", path);
    const Json* position = findMember(xui, "position");
    if (position != nullptr && position->is_object()) {
        const std::string positionPath = memberPath(path, "position");
        for (auto [key, target] : {std::pair{"x", &placement.x}, std::pair{"y", &placement.y}}) {
            const Json* coordinate = findMember(*position, key);
            if (coordinate == nullptr) continue;
            if (!coordinate->is_number()) throw DocumentShapeError(memberPath(positionPath, key), "must be a number");
            *target = coordinate->get<double>();
        }
    }
    return placement;
}

void forEachListElement(const Json& list, const std::string& path,
                        const std::function<void(const Json&, const std::string&)>& visit) {
    if (list.is_array()) {
        for (std::size_t i = 0; i < list.size(); ++i) visit(list[i], elementPath(path, i));
    } else if (list.is_object()) {
        for (const auto& [key, member] : list.items()) visit(member, memberPath(path, key));
    } else if (!list.is_null()) {
        visit(list, path);
    }
}

bool readMetaDeclarations(const Json& meta, const std::string& path, ast::Program& program,
                          std::vector<Diagnostic>& diagnostics) {
    if (const Json* vars = findMember(meta, "vars")) {
        forEachListElement(*vars, memberPath(path, "vars"), [&](const Json& element, const std::string& at) {
            requireObject(element, at);
            ast::VarDecl var;
            var.name = stringOr(element, "name", at);
            var.sourceName = optionalString(element, "sourceName", at);
            var.type = stringToVarType(stringOr(element, "type", at));
            const Json* init = findMember(element, "init");
            var.init = init != nullptr ? jsonToAstValue(*init, var.type) : zeroValueOf(var.type);
            program.vars.push_back(std::move(var));
        });
    }
    if (const Json* consts = findMember(meta, "consts")) {
        forEachListElement(*consts, memberPath(path, "consts"), [&](const Json& element, const std::string& at) {
            requireObject(element, at);
            ast::ConstDecl constant;
            constant.name = stringOr(element, "name", at);
            constant.sourceName = optionalString(element, "sourceName", at);
            constant.type = stringToVarType(stringOr(element, "type", at));
            const Json* value = findMember(element, "value");
            if (value == nullptr) throw DocumentShapeError(at, "'value' is required");
            constant.value = jsonToAstValue(*value, constant.type);
            program.consts.push_back(std::move(constant));
        });
    }
    if (const Json* scripts = findMember(meta, "scripts")) {
        forEachListElement(*scripts, memberPath(path, "scripts"), [&](const Json& element, const std::string& at) {
            requireObject(element, at);
            ast::ScriptDecl script;
            script.name = stringOr(element, "name", at);
            script.sourceName = optionalString(element, "sourceName", at);
            script.code = stringOr(element, "source", at);
            script.filePath = optionalString(element, "filePath", at);
            program.scripts.push_back(std::move(script));
        });
    }
    if (const Json* includes = findMember(meta, "pawnIncludes")) {
        forEachListElement(*includes, memberPath(path, "pawnIncludes"), [&](const Json& element, const std::string& at) {
            if (!element.is_string()) throw DocumentShapeError(at, "must be a string");
            program.pawnIncludes.push_back(element.get<std::string>());
        });
    }
    if (const Json* config = findMember(meta, "config")) {
        program.config = configFromJson(*config, diagnostics);
        if (!program.config) return false;
    }
    return true;
}

}  // namespace stvcc::adapters::editor
