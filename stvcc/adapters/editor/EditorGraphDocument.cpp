// Reading rules of the editor-graph document: members, kinds and paths in messages.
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

std::int32_t readInt32Key(const json::Value& value, const JsonPath& path) {
    const auto number = truncatedNumber(value);
    if (!number) throw DocumentShapeError(path.text(), "must be a number");
    if (!isInt32(*number)) throw DocumentShapeError(path.text(), "is outside the 32-bit integer range");
    return static_cast<std::int32_t>(*number);
}

namespace {

// The path is made only for a refusal: a large graph has many numbers and few faults.
template <class PathOf>
ast::Value numberAt(const json::Value& number, NumberField field, const PathOf& pathOf) {
    const json::Number read = number.number();
    const double value = read.toDouble();
    const bool writtenAsFloat = !read.isInteger();
    if (field != NumberField::FloatOnly && !(field == NumberField::Either && writtenAsFloat) &&
        value == std::trunc(value) && isInt32(value)) {
        return static_cast<std::int32_t>(value);
    }
    // Read as infinity it would pass for a value until the print, which has no literal for it.
    const std::optional<float> narrowed = finiteFloat32(value);
    if (!narrowed) throw DocumentShapeError(pathOf(), "must be a finite float32");
    return *narrowed;
}

template <class PathOf>
ast::Value scalarAt(const json::Value& value, NumberField field, const PathOf& pathOf) {
    if (value.isString()) return std::string(value.string());
    if (value.isNumber()) return numberAt(value, field, pathOf);
    if (value.isBoolean()) return std::int32_t{value.boolean() ? 1 : 0};
    return std::int32_t{0};
}

}  // namespace

ast::Value numberToValue(const json::Value& number, NumberField field, const JsonPath& path) {
    return numberAt(number, field, [&path] { return path.text(); });
}

ast::Value scalarFromJson(const json::Value& value, NumberField field, const JsonPath& path) {
    return scalarAt(value, field, [&path] { return path.text(); });
}

ast::Value jsonToAstValue(const json::Value& value, ast::VarType type, const JsonPath& path) {
    return scalarFromJson(value, type == ast::VarType::Float ? NumberField::FloatOnly : NumberField::Either, path);
}

std::string referenceNameOfNumber(const json::Value& number, ListNumberNames names) {
    const bool anySize = names == ListNumberNames::AnyIntegerText;
    const json::Number read = number.number();
    // A JSON integer is named exactly, also beyond what a double holds.
    if (anySize && read.type == json::Number::Type::Unsigned) return std::to_string(read.unsignedValue);
    if (anySize && read.type == json::Number::Type::Signed) return std::to_string(read.signedValue);
    const double value = read.toDouble();
    const bool integral = value == std::trunc(value);
    if (integral && isInt32(value)) return std::to_string(static_cast<std::int32_t>(value));
    // Fixed notation of the largest double needs a little over 300 characters.
    char buffer[400];
    const int decimals = integral && anySize ? 0 : 6;
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

namespace {

// The path is made only for a refusal: a large graph has many parameters and few faults.
template <class PathOf>
std::optional<ast::Value> parameterValue(const json::Value& value, ListNumberNames names, NumberField field,
                                         const PathOf& pathOf) {
    if (value.isString() || value.isBoolean() || value.isNumber()) return scalarAt(value, field, pathOf);
    if (value.isArray()) {
        std::vector<ast::Ref> refs;
        refs.reserve(value.size());
        std::size_t index = 0;
        for (const json::Value element : value.elements()) {
            if (element.isString()) {
                refs.push_back({ast::RefKind::Global, std::string(element.string())});
            } else if (element.isNumber()) {
                refs.push_back({ast::RefKind::Global, referenceNameOfNumber(element, names)});
            } else {
                throw DocumentShapeError(elementPath(pathOf(), index), "must be a string or a number");
            }
            ++index;
        }
        return ast::Value{std::move(refs)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ast::Value> parameterValueFromJson(const json::Value& value, ListNumberNames names, NumberField field,
                                                 const JsonPath& path) {
    return parameterValue(value, names, field, [&path] { return path.text(); });
}

void readBlockValue(const json::Value& value, ast::ParamMap& params, ListNumberNames names, const NumberFieldOf& fields,
                    const JsonPath& path) {
    if (value.isObject()) {
        for (const json::Member& member : value.sortedMembers()) {
            std::string key(member.key);
            if (auto parameter = parameterValue(member.value, names, fields(key),
                                                [&] { return path.member(member.key).text(); })) {
                params[std::move(key)] = std::move(*parameter);
            }
        }
        return;
    }
    if (value.isArray() || value.isNull()) return;
    if (auto parameter = parameterValueFromJson(value, names, fields("value"), path)) params["value"] = std::move(*parameter);
}

void readTriggerParams(const json::Value& trigger, ast::ParamMap& params, const NumberFieldOf& fields,
                       const JsonPath& path) {
    for (const json::Member& member : trigger.sortedMembers()) {
        if (member.key == "event" || member.key == "x-ui" || member.key == "referenceHints") continue;
        if (member.value.isArray()) continue;
        // Unlike a block's value, a trigger holds no lists, so the naming rule plays no part.
        const std::string key(member.key);
        if (auto parameter = parameterValue(member.value, ListNumberNames::AnyIntegerText, fields(key),
                                            [&] { return path.member(member.key).text(); })) {
            params[key] = std::move(*parameter);
        }
    }
}

ast::UiMetadata readPlacement(const json::Value& xui, const JsonPath& path) {
    requireObject(xui, path);
    ast::UiMetadata placement;
    placement.id = stringOr(xui, "id", path);
    const std::optional<json::Value> position = xui.find("position");
    if (position && position->isObject()) {
        for (auto [key, target] : {std::pair{"x", &placement.x}, std::pair{"y", &placement.y}}) {
            const std::optional<json::Value> coordinate = position->find(key);
            if (!coordinate) continue;
            if (!coordinate->isNumber()) {
                throw DocumentShapeError(path.member("position").member(key).text(), "must be a number");
            }
            *target = numberValue(*coordinate);
        }
    }
    return placement;
}

bool readMetaDeclarations(const json::Value& meta, const JsonPath& path, ast::Program& program,
                          std::vector<Diagnostic>& diagnostics) {
    if (const std::optional<json::Value> vars = findMember(meta, "vars")) {
        forEachListElement(*vars, path.member("vars"), [&](const json::Value& element, const JsonPath& at) {
            requireObject(element, at);
            ast::VarDecl var;
            var.name = stringOr(element, "name", at);
            var.sourceName = optionalString(element, "sourceName", at);
            var.type = stringToVarType(stringOr(element, "type", at));
            const std::optional<json::Value> init = findMember(element, "init");
            var.init = init ? jsonToAstValue(*init, var.type, at.member("init")) : zeroValueOf(var.type);
            program.vars.push_back(std::move(var));
        });
    }
    if (const std::optional<json::Value> consts = findMember(meta, "consts")) {
        forEachListElement(*consts, path.member("consts"), [&](const json::Value& element, const JsonPath& at) {
            requireObject(element, at);
            ast::ConstDecl constant;
            constant.name = stringOr(element, "name", at);
            constant.sourceName = optionalString(element, "sourceName", at);
            constant.type = stringToVarType(stringOr(element, "type", at));
            const std::optional<json::Value> value = findMember(element, "value");
            if (!value) throw DocumentShapeError(at.text(), "'value' is required");
            constant.value = jsonToAstValue(*value, constant.type, at.member("value"));
            program.consts.push_back(std::move(constant));
        });
    }
    if (const std::optional<json::Value> scripts = findMember(meta, "scripts")) {
        forEachListElement(*scripts, path.member("scripts"), [&](const json::Value& element, const JsonPath& at) {
            requireObject(element, at);
            ast::ScriptDecl script;
            script.name = stringOr(element, "name", at);
            script.sourceName = optionalString(element, "sourceName", at);
            script.code = stringOr(element, "source", at);
            script.filePath = optionalString(element, "filePath", at);
            program.scripts.push_back(std::move(script));
        });
    }
    if (const std::optional<json::Value> includes = findMember(meta, "pawnIncludes")) {
        forEachListElement(*includes, path.member("pawnIncludes"), [&](const json::Value& element, const JsonPath& at) {
            if (!element.isString()) throw DocumentShapeError(at.text(), "must be a string");
            program.pawnIncludes.emplace_back(element.string());
        });
    }
    if (const std::optional<json::Value> config = findMember(meta, "config")) {
        program.config = configFromJson(*config, diagnostics);
        if (!program.config) return false;
    }
    return true;
}

}  // namespace stvcc::adapters::editor
