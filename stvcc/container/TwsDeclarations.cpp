// Container variables as the program's scripts, globals and constants.
#include "stvcc/container/TwsDeclarations.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsValues.h"
#include "stvcc/container/TwsVarNames.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// A global without "value" reads its own name as a number.
std::optional<ast::Value> numberFromName(const std::string& name) {
    // For an empty name strtoll would stop at its start, which is also its end, and the test below
    // would take it for the number 0.
    if (name.empty()) {
        return std::nullopt;
    }
    // strtoll reports overflow through errno but does not clear it on success, so a value left by
    // an earlier call would be mistaken for an overflow.
    errno = 0;
    char* end = nullptr;
    const long long integer = std::strtoll(name.c_str(), &end, 10);
    // The whole name must be used up: "12" is a number, "12a" is not. A whole number too large for
    // long long goes on to be read as a double.
    if (end == name.c_str() + name.size() && errno != ERANGE) {
        // Only the low 32 bits are kept, so "4294967297" becomes 1.
        return ast::Value(static_cast<std::int32_t>(static_cast<std::uint32_t>(integer)));
    }
    errno = 0;
    end = nullptr;
    const double number = std::strtod(name.c_str(), &end);
    if (end == name.c_str() + name.size()) {
        return ast::Value(narrowToFloat(number));
    }
    return std::nullopt;
}

}  // namespace

std::vector<ast::ScriptDecl> TwsDeclarations::buildScripts(const Json& vars) {
    std::vector<ast::ScriptDecl> scripts;
    // Holds the container names, before scriptNames replaces any of them. The first script of a
    // name is kept; later ones are reported and left out, and the loop goes on so that each repeat
    // gets its own error.
    std::set<std::string> seen;
    const std::size_t count = twsListSize(vars);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        if (twsTextMember(entry, "type") != "script") {
            continue;
        }
        const std::string name = twsTextMember(entry, "name");
        if (!seen.insert(name).second) {
            // Two scripts under one program name would leave only one of them in the image.
            emitError(m_state,
                      "Script '" + name + "' appears more than once in the container; only one script may have a name");
            continue;
        }
        ast::ScriptDecl script;
        const auto named = m_state.scriptNames.find(name);
        script.name = named != m_state.scriptNames.end() ? named->second : name;
        // sourceName is filled only when the program name differs from the container's.
        if (script.name != name) {
            script.sourceName = name;
        }
        script.code = twsTextMember(entry, "value");
        scripts.push_back(std::move(script));
    }
    return scripts;
}

std::vector<ast::VarDecl> TwsDeclarations::buildVars() const {
    std::vector<ast::VarDecl> globals;
    for (const Json& entry : m_state.globalEntries) {
        const std::string type = twsTextMember(entry, "type");
        const std::string name = twsTextMember(entry, "name");
        // Globals that were turned into literals need no declaration, so autoLiteralGlobals must
        // be complete before this runs.
        if (type == "script" || m_state.autoLiteralGlobals.count(name) != 0) {
            continue;
        }
        ast::VarDecl global;
        global.name = TwsVarNames(m_state).twcGlobalName(name);
        if (global.name != name) {
            global.sourceName = name;
        }
        std::optional<Json> source;
        // A "value" member wins even when it is null; the name is tried only when the member is
        // absent. The test also guards the const operator[], which must not be used with a missing
        // key.
        if (entry.contains("value")) {
            source = entry["value"];
        } else if (const auto fromName = numberFromName(name)) {
            // The number is put back into JSON so that it passes through the same twsIntValue or
            // twsFloatValue as a written value: an int global named "5" without "value" is read
            // from the JSON number 5.
            source = std::holds_alternative<std::int32_t>(*fromName) ? Json(std::get<std::int32_t>(*fromName))
                                                                     : Json(std::get<float>(*fromName));
        }
        if (type == "int") {
            global.type = ast::VarType::Int;
            global.init = twsIntValue(source.value_or(Json()));
        } else if (type == "float") {
            global.type = ast::VarType::Float;
            global.init = twsFloatValue(source.value_or(Json()));
        } else if (type == "string") {
            global.type = ast::VarType::String;
            // A string global never takes its text from its name: without "value" it starts empty,
            // and a "value" that is no string raises a TwsDocumentError.
            global.init = twsTextMember(entry, "value");
        } else {
            // An unknown type is declared as Int, and its value is not carried over.
            global.type = ast::VarType::Int;
        }
        globals.push_back(std::move(global));
    }
    return globals;
}

std::vector<ast::ConstDecl> TwsDeclarations::buildConsts() const {
    std::vector<ast::ConstDecl> consts;
    // p is the key into constNamesByPosition, so it has to count the entries that are skipped as
    // well.
    for (std::size_t p = 0; p < m_state.constEntries.size(); ++p) {
        const Json& entry = m_state.constEntries[p];
        const std::string type = twsTextMember(entry, "type");
        const std::string name = twsTextMember(entry, "name");
        if (type == "script") {
            continue;
        }
        // A self-named string constant is dropped only if it is neither in keptConsts nor sharing
        // its raw name; either one is enough to have it declared.
        if (m_state.selfNamedStringConsts.count(name) != 0 && m_state.keptConsts.count(name) == 0 &&
            !TwsVarNames(m_state).sharesRawName(name)) {
            continue;
        }
        if (schema::isMandatoryConst(m_state.schema, name)) {
            continue;
        }
        ast::ConstDecl constant;
        const auto named = m_state.constNamesByPosition.find(static_cast<std::int32_t>(p));
        // Looked up by position, not by name, so two entries with the same container name can
        // still receive different program names.
        constant.name = named != m_state.constNamesByPosition.end() ? named->second : name;
        constant.sourceName = name;
        const Json value = entry.contains("value") ? entry["value"] : Json();
        if (type == "int") {
            constant.type = ast::VarType::Int;
            constant.value = twsIntValue(value);
        } else if (type == "float") {
            constant.type = ast::VarType::Float;
            // Numbers are narrowed directly and strings go through twsFloatValue; a missing value,
            // null, a boolean or a list gives 0.
            if (value.is_number()) {
                constant.value = narrowToFloat(value.get<double>());
            } else if (value.is_string()) {
                constant.value = twsFloatValue(value);
            } else {
                constant.value = 0.0F;
            }
        } else if (type == "string") {
            constant.type = ast::VarType::String;
            const std::string text = twsTextMember(entry, "value");
            // A text that equals the name of a mandatory constant is replaced by an empty one;
            // other texts are kept as they are.
            constant.value = schema::isMandatoryConst(m_state.schema, text) ? std::string() : text;
        } else {
            // An unknown type becomes the Int constant 0, whatever its value was.
            constant.type = ast::VarType::Int;
            constant.value = std::int32_t{0};
        }
        consts.push_back(std::move(constant));
    }
    return consts;
}

}  // namespace stvcc::adapters
