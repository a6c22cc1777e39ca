// Generating the configuration scripts: the per-parameter lookup functions and the fixed parts around them.
#include "stvcc/scripts/ConfigScripts.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "stvcc/config/ValueRules.h"
#include "stvcc/scripts/ConfigScriptTexts.h"
#include "stvcc/scripts/ConfigValueText.h"

namespace stvcc::config {

namespace {

using ast::ParamDecl;
using ast::ParamType;

using Params = std::vector<const ParamDecl*>;
using Cases = std::vector<std::pair<std::string, std::string>>;

// cellmin has no decimal literal in Pawn: its negation does not fit a cell.
std::string cellText(std::int32_t value) {
    if (value == std::numeric_limits<std::int32_t>::min()) return "cellmin";
    return std::to_string(value);
}

std::string floatBoundText(const ast::Value& value) {
    const float bound = floatBound(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &bound, sizeof bits);
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text = "Float:0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += DIGITS[(bits >> shift) & 0xF];
    return text;
}

std::string allOf(const std::vector<std::string>& conditions) {
    if (conditions.empty()) return "return 1;";
    std::string text = "return ";
    for (std::size_t i = 0; i < conditions.size(); ++i) text += (i ? " && " : "") + conditions[i];
    return text + ";";
}

std::string intCheck(const ParamDecl& param) {
    switch (param.type) {
        case ParamType::Bool: return "return value == 0 || value == 1;";
        case ParamType::Int: {
            std::vector<std::string> conditions;
            if (param.min) conditions.push_back("value >= " + cellText(integerBound(*param.min)));
            if (param.max) conditions.push_back("value <= " + cellText(integerBound(*param.max)));
            if (param.step) {
                conditions.push_back("stvcfg_onIntStep(value, " + cellText(param.min ? integerBound(*param.min) : 0) +
                                     ", " + cellText(integerBound(*param.step)) + ")");
            }
            return conditions.empty() ? "" : allOf(conditions);
        }
        case ParamType::Enum: {
            std::string block = "{\n            switch (value) {\n";
            for (const ast::EnumOption& option : param.values) {
                block += "                case " + cellText(option.value) + ": return 1;\n";
            }
            return block + "            }\n            return 0;\n        }";
        }
        case ParamType::Float:
        case ParamType::String: return "";
    }
    return "";
}

std::string floatCheck(const ParamDecl& param) {
    if (param.type != ParamType::Float) return "";
    std::vector<std::string> conditions;
    if (param.min) conditions.push_back("value >= " + floatBoundText(*param.min));
    if (param.max) conditions.push_back("value <= " + floatBoundText(*param.max));
    if (param.step && param.min) {
        conditions.push_back("stvcfg_onFloatStep(value, " + floatBoundText(*param.min) + ", " +
                             floatBoundText(*param.step) + ")");
    }
    return conditions.empty() ? "" : allOf(conditions);
}

template <typename Statement>
Cases casesOf(const Params& params, Statement statement) {
    Cases cases;
    for (std::size_t position = 0; position < params.size(); ++position) {
        std::string text = statement(*params[position]);
        if (!text.empty()) cases.emplace_back(std::to_string(position), std::move(text));
    }
    return cases;
}

void putTable(std::string& out, const std::string& signature, const std::vector<std::string>& names,
              const Cases& cases, const std::string& fallback) {
    out += "stock " + signature + " {\n";
    if (cases.empty()) {
        // Without a switch the arguments go unused, and the compiler would say so.
        for (const std::string& name : names) out += "    #pragma unused " + name + "\n";
    } else {
        out += "    switch (" + names.front() + ") {\n";
        for (const auto& [label, statement] : cases) out += "        case " + label + ": " + statement + "\n";
        out += "    }\n";
    }
    if (!fallback.empty()) out += "    " + fallback + "\n";
    out += "}\n\n";
}

std::string when(bool condition, std::string text) { return condition ? std::move(text) : std::string(); }

}  // namespace

std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string out;
    if (pattern.empty()) return std::string(text);
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, from)) {
        out.append(text.substr(from, at - from)).append(replacement);
        from = at + pattern.size();
    }
    return out.append(text.substr(from));
}

std::string commonSource(const ast::ConfigDecl& section) {
    const Params params = paramsById(section);
    std::string out =
        "/* Generated by stvcc from the config section of the program: do not edit */\n#include <float>\n\n";

    Cases indices;
    for (std::size_t position = 0; position < params.size(); ++position) {
        indices.emplace_back(cellText(static_cast<std::int32_t>(params[position]->id)),
                             "return " + std::to_string(position) + ";");
    }
    putTable(out, "stvcfg_index(pid)", {"pid"}, indices, "return -1;");
    putTable(out, "stvcfg_kind(i)", {"i"}, casesOf(params, [](const ParamDecl& p) {
                 return p.type == ParamType::Float ? "return 1;" : when(p.type == ParamType::String, "return 2;");
             }),
             "return 0;");
    putTable(out, "stvcfg_key(i)", {"i"},
             casesOf(params, [](const ParamDecl& p) { return "return " + std::to_string(p.rom) + ";"; }), "return 0;");
    putTable(out, "stvcfg_romSize(i)", {"i"}, casesOf(params, [](const ParamDecl& p) {
                 return when(p.type == ParamType::String, "return " + std::to_string(romSize(p)) + ";");
             }),
             "return 4;");
    putTable(out, "stvcfg_getNumber(i)", {"i"}, casesOf(params, [](const ParamDecl& p) {
                 return when(p.type != ParamType::String, "return GetVar(" + p.symbol + ");");
             }),
             "return 0;");
    putTable(out, "stvcfg_setNumber(i, value)", {"i", "value"}, casesOf(params, [](const ParamDecl& p) {
                 return when(p.type != ParamType::String, "SetVar(" + p.symbol + ", value);");
             }),
             "");
    putTable(out, "stvcfg_getString(i, dest{})", {"i", "dest"}, casesOf(params, [](const ParamDecl& p) {
                 return when(p.type == ParamType::String,
                             "return GetStringVar(" + p.symbol + ", dest, " + std::to_string(romSize(p)) + ");");
             }),
             "return 0;");
    putTable(out, "stvcfg_setString(i, const value{}, size)", {"i", "value", "size"},
             casesOf(params, [](const ParamDecl& p) {
                 return when(p.type == ParamType::String, "return SetStringVar(" + p.symbol + ", value, size);");
             }),
             "return 0;");
    putTable(out, "stvcfg_checkInt(i, value)", {"i", "value"}, casesOf(params, intCheck), "return 1;");
    putTable(out, "stvcfg_checkFloat(i, Float:value)", {"i", "value"}, casesOf(params, floatCheck), "return 1;");
    return out.append(SUPPORT_TEXT);
}

std::string initScriptSource(const ast::ConfigDecl& section) {
    return commonSource(section) + replaceAll(INIT_TEXT, "@COUNT@", std::to_string(section.params.size()));
}

std::string setterScriptSource(const ast::ConfigDecl& section, const std::string& schemaTag) {
    const std::string prefix = "STVCFG_" + scriptIdHex(section) + " ";
    const std::string main = replaceAll(replaceAll(SETTER_MAIN_TEXT, "@PREFIX@", prefix), "@TAG@", schemaTag);
    return commonSource(section) + std::string(SETTER_DECLARATIONS_TEXT) + main;
}

}  // namespace stvcc::config
