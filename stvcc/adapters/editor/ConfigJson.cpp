// Writing and reading the configuration section of the editor documents.
#include "stvcc/adapters/editor/ConfigJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include "stvcc/FloatLiteral.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ScriptId.h"
#include "stvcc/config/ValueRules.h"

namespace stvcc::adapters::editor {
namespace {

// Converts a configuration between its JSON object and an ast::ConfigDecl. Reading starts in
// configFromJson, which runs readConfig and the readers below it; the first failed check throws,
// and the caller gets one diagnostic and no declaration, so a half-read configuration never gets
// out. The readers pass along the path of the value at hand so that the message can name it.
// Writing starts in writeConfig, which emits members in byte order of their names. Both directions
// must agree on the member names and on which of them are required.
constexpr int SHAPE = 511;
constexpr int BAD_IDENTITY = 642;
constexpr int BAD_ID = 667;
constexpr int BAD_ROM = 668;
constexpr int BAD_SYMBOL = 669;
constexpr int BAD_SIZE = 670;

// These two limits also make the narrowing casts in readParamId, readRomKey and the reservedRom
// loop lossless.
constexpr std::uint64_t MAX_PARAM_ID = 4294967295ULL;
constexpr std::uint64_t MAX_ROM_KEY = 32;

// Thrown by the reader's checks and caught only by configFromJson.
struct ConfigJsonError {
    DiagnosticCode code;
    std::string message;
};

// The path is relative to the configuration: empty for the object itself, otherwise starting with
// a dot. ".params[0].id" is reported as "meta.config.params[0].id: ...".
[[noreturn]] void fail(int code, const std::string& path, const std::string& text) {
    throw ConfigJsonError{diagCode(code), "meta.config" + path + ": " + text};
}

[[noreturn]] void shape(const std::string& path, const std::string& text) { fail(SHAPE, path, text); }

// Besides refusing unknown names, this is the check that the value is an object at all. Callers
// run it before they look up optional members with find.
void onlyKeys(const json::Value& value, std::initializer_list<std::string_view> allowed, const std::string& path) {
    if (!value.isObject()) shape(path, "must be an object");
    for (const json::Member& member : value.sortedMembers()) {
        bool known = false;
        for (auto name : allowed) known = known || member.key == name;
        if (!known) shape(path, "unknown field '" + std::string(member.key) + "'");
    }
}

json::Value field(const json::Value& value, const std::string& name, const std::string& path) {
    if (value.isObject()) {
        if (const std::optional<json::Value> found = value.find(name)) return *found;
    }
    // A value that is not an object ends here as well. The message carries the path of the
    // enclosing object and quotes the missing name; since shape never returns, no return statement
    // follows.
    shape(path, "'" + name + "' is required");
}

// Integers as the JSON library types them: written without fraction or exponent, within 64 bits.
std::optional<json::Number> integerOf(const json::Value& value) {
    if (!value.isNumber()) return std::nullopt;
    const json::Number number = value.number();
    if (!number.isInteger()) return std::nullopt;
    return number;
}

// Two kinds of failure keep separate codes: a value that is no integer is a SHAPE error, while an
// integer outside 1..max gets the code the caller passed. Zero is therefore always out of range.
std::uint64_t requireInteger(const json::Value& value, std::uint64_t max, int code, const std::string& path) {
    const std::optional<json::Number> number = integerOf(value);
    if (!number) shape(path, "must be an integer");
    const bool isUnsigned = number->type == json::Number::Type::Unsigned;
    // Only the member matching the number's type is read. In the signed branch the test against 1
    // comes first, so the cast to unsigned sees positive values only.
    const bool inRange = isUnsigned ? number->unsignedValue >= 1 && number->unsignedValue <= max
                                    : number->signedValue >= 1 && static_cast<std::uint64_t>(number->signedValue) <= max;
    if (!inRange) fail(code, path, "is outside 1.." + std::to_string(max));
    return isUnsigned ? number->unsignedValue : static_cast<std::uint64_t>(number->signedValue);
}

std::uint32_t readParamId(const json::Value& object, const std::string& path) {
    return static_cast<std::uint32_t>(requireInteger(field(object, "id", path), MAX_PARAM_ID, BAD_ID, path + ".id"));
}

std::uint8_t readRomKey(const json::Value& object, const std::string& path) {
    return static_cast<std::uint8_t>(requireInteger(field(object, "rom", path), MAX_ROM_KEY, BAD_ROM, path + ".rom"));
}

std::int32_t readInt32(const json::Value& value, const std::string& path) {
    const std::optional<json::Number> number = integerOf(value);
    constexpr std::int64_t LOWEST = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t HIGHEST = std::numeric_limits<std::int32_t>::max();
    // The test of number comes first because the optional is empty for anything but an integer.
    // Each representation is compared in its own signedness, so 2147483648 is refused either way
    // instead of wrapping to a negative value.
    const bool fits = number && (number->type == json::Number::Type::Unsigned
                                     ? number->unsignedValue <= static_cast<std::uint64_t>(HIGHEST)
                                     : number->signedValue >= LOWEST && number->signedValue <= HIGHEST);
    if (!fits) shape(path, "must be a 32-bit integer");
    return static_cast<std::int32_t>(number->type == json::Number::Type::Unsigned
                                         ? static_cast<std::int64_t>(number->unsignedValue)
                                         : number->signedValue);
}

float readFloat32(const json::Value& value, const std::string& path) {
    if (!value.isNumber()) shape(path, "must be a number");
    std::optional<float> result = finiteFloat32(value.number().toDouble());
    if (!result) shape(path, "must be a finite float32");
    // Negative zero compares equal to 0.0f, so the assignment changes nothing but its sign.
    if (*result == 0.0f) *result = 0.0f;  // no negative zero
    return *result;
}

std::string readString(const json::Value& value, const std::string& path) {
    if (!value.isString()) shape(path, "must be a string");
    return std::string(value.string());
}

// The elements of an optional array: none when it is absent.
std::vector<json::Value> optionalArray(const json::Value& config, const std::string& key) {
    // Relies on readConfig having already checked, through onlyKeys, that config is an object.
    const std::optional<json::Value> found = config.find(key);
    if (!found) return {};
    if (!found->isArray()) shape("." + key, "must be an array");
    return {found->elements().begin(), found->elements().end()};
}

// The type is read before the default, size, values and limits because it decides how each of them
// is read and whether it may appear. The first problem throws, so the order of the checks also
// decides which error is reported when there are several.
ast::ParamDecl readParam(const json::Value& object, const std::string& path) {
    onlyKeys(object,
             {"id", "rom", "type", "symbol", "default", "size", "values", "min", "max", "step", "label", "hint",
              "group", "unit", "widget"},
             path);
    ast::ParamDecl param;
    param.id = readParamId(object, path);
    param.rom = readRomKey(object, path);

    const std::string typeName = readString(field(object, "type", path), path + ".type");
    const auto type = config::paramTypeFromName(typeName);
    if (!type) fail(BAD_IDENTITY, path + ".type", "unknown type '" + typeName + "'");
    param.type = *type;
    // Calls fail, which throws, so the code after a call to this runs only for a member that fits
    // the type. The document's own type name is used in the message.
    auto doesNotBelong = [&](const std::string& key) {
        fail(BAD_IDENTITY, path + "." + key, "does not belong to a " + typeName + " parameter");
    };

    param.symbol = readString(field(object, "symbol", path), path + ".symbol");
    if (!config::isTwcIdentifier(param.symbol)) {
        fail(BAD_SYMBOL, path + ".symbol", "'" + param.symbol + "' is not a TWC identifier");
    }

    const json::Value defaultValue = field(object, "default", path);
    const std::string defaultPath = path + ".default";
    switch (param.type) {
        case ast::ParamType::Bool:
            if (!defaultValue.isBoolean()) shape(defaultPath, "must be true or false");
            // A boolean is kept as the integer 1 or 0; writeValue uses the parameter's type to
            // turn it back into true or false.
            param.defaultValue = std::int32_t{defaultValue.boolean() ? 1 : 0};
            break;
        case ast::ParamType::String: param.defaultValue = readString(defaultValue, defaultPath); break;
        case ast::ParamType::Float: param.defaultValue = readFloat32(defaultValue, defaultPath); break;
        // Enum shares the integer path: its default is the numeric value of an option, not the
        // option's label or index.
        case ast::ParamType::Int:
        case ast::ParamType::Enum: param.defaultValue = readInt32(defaultValue, defaultPath); break;
    }

    if (const std::optional<json::Value> size = object.find("size")) {
        if (param.type != ast::ParamType::String) doesNotBelong("size");
        const std::optional<json::Number> number = integerOf(*size);
        if (!number) shape(path + ".size", "must be an integer");
        // The bound of 255 keeps the later cast to uint8_t lossless. Integers such as -4 or 300
        // leave small false and are reported as BAD_SIZE, while a value that is no integer has
        // already failed as SHAPE.
        const bool small = number->type == json::Number::Type::Unsigned && number->unsignedValue <= 255;
        if (!small || !config::isStringSize(number->unsignedValue)) fail(BAD_SIZE, path + ".size", "must be 4, 8, 12 or 16");
        param.size = static_cast<std::uint8_t>(number->unsignedValue);
    } else if (param.type == ast::ParamType::String) {
        // A string parameter has to state its size, and there is no fallback. A missing size is a
        // SHAPE error, whereas a size on another type is BAD_IDENTITY.
        shape(path, "'size' is required for a string parameter");
    }

    if (const std::optional<json::Value> values = object.find("values")) {
        if (param.type != ast::ParamType::Enum) doesNotBelong("values");
        if (!values->isArray()) shape(path + ".values", "must be an array");
        std::size_t j = 0;
        // Options are kept in document order. The index advances while the path is built, so the
        // first entry is reported as values[0]. An empty array passes, but an enum without the
        // member does not.
        for (const json::Value entry : values->elements()) {
            const std::string entryPath = path + ".values[" + std::to_string(j++) + "]";
            onlyKeys(entry, {"value", "label"}, entryPath);
            ast::EnumOption option;
            option.value = readInt32(field(entry, "value", entryPath), entryPath + ".value");
            option.label = readString(field(entry, "label", entryPath), entryPath + ".label");
            param.values.push_back(std::move(option));
        }
    } else if (param.type == ast::ParamType::Enum) {
        shape(path, "'values' is required for an enum parameter");
    }

    // Each key is paired with a pointer to the member it fills, so the three limits share one set
    // of rules. An absent limit leaves its member unset, and one on a bool, string or enum
    // parameter is refused.
    for (auto [key, target] : {std::pair{"min", &param.min}, std::pair{"max", &param.max}, std::pair{"step", &param.step}}) {
        const std::optional<json::Value> limit = object.find(key);
        if (!limit) continue;
        if (param.type != ast::ParamType::Int && param.type != ast::ParamType::Float) doesNotBelong(key);
        const std::string limitPath = path + "." + key;
        // The limit takes the parameter's type, not the spelling in the document: a max written as
        // 1 is stored as the float 1.0 for a float parameter and as an int32 for an int one.
        if (param.type == ast::ParamType::Float) {
            *target = ast::Value{readFloat32(*limit, limitPath)};
        } else {
            *target = ast::Value{readInt32(*limit, limitPath)};
        }
    }

    // These texts are allowed on every parameter type. An absent one stays unset, which is
    // distinct from an empty string: the writer omits the first and writes the second.
    for (auto [key, target] : {std::pair{"label", &param.label}, std::pair{"hint", &param.hint},
                               std::pair{"group", &param.group}, std::pair{"unit", &param.unit},
                               std::pair{"widget", &param.widget}}) {
        if (const std::optional<json::Value> text = object.find(key)) *target = readString(*text, path + "." + key);
    }
    return param;
}

ast::ConfigDecl readConfig(const json::Value& config) {
    // Has to come first: the later lookups through optionalArray call find directly on config.
    onlyKeys(config, {"scriptId", "params", "tombstones", "reservedRom"}, "");
    ast::ConfigDecl decl;

    const std::string scriptIdText = readString(field(config, "scriptId", ""), ".scriptId");
    const auto scriptId = config::parseScriptId(scriptIdText);
    // An unparsable id and an all-zero one end in the same error. The empty case is tested first
    // so that the dereference is valid.
    if (!scriptId || config::isZeroScriptId(*scriptId)) {
        fail(BAD_IDENTITY, ".scriptId", "'" + scriptIdText + "' is not a non-zero UUID");
    }
    decl.scriptId = *scriptId;

    const std::vector<json::Value> params = optionalArray(config, "params");
    for (std::size_t i = 0; i < params.size(); ++i) {
        decl.params.push_back(readParam(params[i], ".params[" + std::to_string(i) + "]"));
    }

    // A tombstone consists of an id and a ROM key, and both go through the same readers as a
    // parameter's, so the same ranges and error codes apply.
    const std::vector<json::Value> tombstones = optionalArray(config, "tombstones");
    for (std::size_t j = 0; j < tombstones.size(); ++j) {
        const std::string path = ".tombstones[" + std::to_string(j) + "]";
        onlyKeys(tombstones[j], {"id", "rom"}, path);
        ast::Tombstone tombstone;
        tombstone.id = readParamId(tombstones[j], path);
        tombstone.rom = readRomKey(tombstones[j], path);
        decl.tombstones.push_back(tombstone);
    }

    const std::vector<json::Value> reserved = optionalArray(config, "reservedRom");
    // The set does two jobs: a failed insert reveals a duplicate, and iteration gives ascending
    // order. A document with [7, 3] therefore yields 3, 7, and is written back that way.
    std::set<std::uint8_t> keys;
    for (std::size_t k = 0; k < reserved.size(); ++k) {
        const std::string path = ".reservedRom[" + std::to_string(k) + "]";
        const auto key = static_cast<std::uint8_t>(requireInteger(reserved[k], MAX_ROM_KEY, BAD_ROM, path));
        if (!keys.insert(key).second) fail(BAD_ROM, path, "ROM key is reserved twice");
    }
    decl.reservedRom.assign(keys.begin(), keys.end());
    return decl;
}

// A float goes out as the double its shortest text spells, so 0.1 reads 0.1 in the document.
void writeFloat(json::JsonWriter& out, float value) {
    const std::string text = formatFloatLiteral(value);
    if (text.empty()) {  // no JSON number for inf or NaN
        out.null();
        return;
    }
    double shortest = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), shortest);
    // The parsed double is used only if the whole text was consumed and it narrows to the very
    // same float. Widening 0.1f directly would print as about 0.10000000149, so that is left as
    // the fallback, which is exact but longer.
    if (error == std::errc() && end == text.data() + text.size() && static_cast<float>(shortest) == value) {
        out.number(shortest);
    } else {
        out.number(static_cast<double>(value));
    }
}

// The alternative held by the value picks the JSON kind. The type matters only for integers, where
// it separates a bool from a number.
void writeValue(json::JsonWriter& out, ast::ParamType type, const ast::Value& value) {
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        if (type == ast::ParamType::Bool) {
            out.boolean(*integer != 0);
        } else {
            out.integer(*integer);
        }
    } else if (const auto* number = std::get_if<float>(&value)) {
        writeFloat(out, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        out.string(*text);
    } else {
        out.null();
    }
}

void writeOptionalValue(json::JsonWriter& out, const char* key, ast::ParamType type, const std::optional<ast::Value>& value) {
    // An unset value leaves out the key as well instead of writing null, matching the reader,
    // which takes a missing limit as unset.
    if (!value) return;
    out.key(key);
    writeValue(out, type, *value);
}

void writeOptionalText(json::JsonWriter& out, const char* key, const std::optional<std::string>& text) {
    if (!text) return;
    out.key(key);
    out.string(*text);
}

// The members in byte order of their names.
void writeParam(json::JsonWriter& out, const ast::ParamDecl& param) {
    // A new member has to be placed at its sorted position here and also be added to the onlyKeys
    // list in readParam, or the reader will refuse the documents written.
    out.beginObject();
    out.key("default");
    writeValue(out, param.type, param.defaultValue);
    writeOptionalText(out, "group", param.group);
    writeOptionalText(out, "hint", param.hint);
    out.key("id");
    out.unsignedInteger(param.id);
    writeOptionalText(out, "label", param.label);
    writeOptionalValue(out, "max", param.type, param.max);
    writeOptionalValue(out, "min", param.type, param.min);
    out.key("rom");
    out.unsignedInteger(param.rom);
    // Depends on the member being set, not on the type. The reader demands a size for strings and
    // refuses it elsewhere, so the declaration has to follow the same rule for the document to
    // read back.
    if (param.size) {
        out.key("size");
        out.unsignedInteger(*param.size);
    }
    writeOptionalValue(out, "step", param.type, param.step);
    out.key("symbol");
    out.string(param.symbol);
    out.key("type");
    out.string(config::paramTypeName(param.type));
    writeOptionalText(out, "unit", param.unit);
    // An enum always gets its list, even an empty one: the reader requires it.
    if (param.type == ast::ParamType::Enum || !param.values.empty()) {
        out.key("values");
        out.beginArray();
        for (const auto& option : param.values) {
            out.beginObject();
            // The label comes before the value here too, to keep the byte order of names inside
            // each option.
            out.key("label");
            out.string(option.label);
            out.key("value");
            out.integer(option.value);
            out.endObject();
        }
        out.endArray();
    }
    writeOptionalText(out, "widget", param.widget);
    out.endObject();
}

}  // namespace

void writeConfig(json::JsonWriter& out, const ast::ConfigDecl& config) {
    out.beginObject();
    // Written even when there are no parameters, unlike reservedRom and tombstones, which are left
    // out when empty. The reader takes an absent list and an empty one alike.
    out.key("params");
    out.beginArray();
    for (const auto& param : config.params) writeParam(out, param);
    out.endArray();
    if (!config.reservedRom.empty()) {
        out.key("reservedRom");
        out.beginArray();
        // The keys go out in the order the declaration holds them; the ascending order comes from
        // the reader, not from a sort here.
        for (const std::uint8_t key : config.reservedRom) out.unsignedInteger(key);
        out.endArray();
    }
    out.key("scriptId");
    out.string(config::formatScriptId(config.scriptId));
    if (!config.tombstones.empty()) {
        out.key("tombstones");
        out.beginArray();
        for (const auto& tombstone : config.tombstones) {
            out.beginObject();
            out.key("id");
            out.unsignedInteger(tombstone.id);
            out.key("rom");
            out.unsignedInteger(tombstone.rom);
            out.endObject();
        }
        out.endArray();
    }
    out.endObject();
}

// Adds at most one diagnostic per call and leaves those already in the list alone. Only
// ConfigJsonError is turned into a diagnostic; other exceptions, such as a failed allocation, pass
// on to the caller.
std::optional<ast::ConfigDecl> configFromJson(const json::Value& config, std::vector<Diagnostic>& diagnostics) {
    try {
        return readConfig(config);
    } catch (const ConfigJsonError& error) {
        diagnostics.emplace_back(Severity::Error, error.code, error.message, DiagnosticCategory::Editor);
        return std::nullopt;
    }
}

}  // namespace stvcc::adapters::editor
