// Program layout: header, declarations, the configuration section, pages, chains and triggers.
#include "stvcc/twc/printer/TwcPrinter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "stvcc/FloatLiteral.h"
#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ScriptId.h"

namespace stvcc::twc {

namespace {

// Editor coordinates are written as whole numbers; beyond the 32-bit range they are held at its
// ends, and a coordinate that is no number at all is written as 0.
std::int32_t truncatedCoordinate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

template <typename T>
void printOptionalText(std::ostringstream& out, const char* word, const std::optional<T>& text) {
    if (!text) return;
    out << ", " << word << ": ";
    TwcPrinter::printString(out, *text);
}

}  // namespace

std::string TwcPrinter::print(const ast::Program& program, const ChainLoops& loops) const {
    sanitizedNames.clear();
    nonStringGlobals.clear();
    for (const auto& var : program.vars) {
        if (var.type != ast::VarType::String) nonStringGlobals.insert(var.name);
    }
    if (program.config) {
        for (const auto& param : program.config->params) {
            if (param.type != ast::ParamType::String) nonStringGlobals.insert(param.symbol);
        }
    }
    jumpedLabels.clear();
    referencedLabels.clear();
    keptLabels.clear();
    loopStack.clear();
    diagnostics.clear();
    chainPrints.clear();
    m_substituting.clear();
    m_warned.clear();
    m_nestedLabelIfs = 0;

    buildSanitizedNameMap(program);

    constValues.clear();
    for (const auto& constant : program.consts) constValues[constant.name] = constant.value;

    collectInlinedLiteralConsts(program);

    std::ostringstream out;
    printProgram(out, program, loops);
    return out.str();
}

void TwcPrinter::printProgram(std::ostringstream& out, const ast::Program& program, const ChainLoops& loops) const {
    out << "program ";
    printString(out, program.name);
    out << '\n';
    if (!program.scripts.empty()) {
        out << '\n';
        printImports(out, program.scripts);
    }
    if (!program.consts.empty()) {
        out << '\n';
        printConsts(out, program.consts);
    }
    if (!program.vars.empty()) {
        out << '\n';
        printVars(out, program.vars);
    }
    if (program.config) {
        out << '\n';
        printConfig(out, *program.config);
    }
    if (!program.pages.empty()) {
        out << '\n';
        printPages(out, program.pages, loops);
    }
}

namespace {

// The source name of a declaration, or its own name when it is printed under another identifier.
template <typename Decl>
void printNameAnnotation(std::ostringstream& out, const Decl& decl, const std::string& printed) {
    if (decl.sourceName) {
        out << "@name(";
        TwcPrinter::printString(out, *decl.sourceName);
        out << ")\n";
    } else if (printed != decl.name) {
        out << "@name(";
        TwcPrinter::printString(out, decl.name);
        out << ")\n";
    }
}

}  // namespace

void TwcPrinter::printImports(std::ostringstream& out, const std::vector<ast::ScriptDecl>& scripts) const {
    for (const auto& script : scripts) {
        const std::string printed = sanitized(script.name);
        printNameAnnotation(out, script, printed);
        if (script.filePath) {
            out << "import ";
            printString(out, *script.filePath);
            out << " as " << printed << '\n';
        } else {
            out << "script " << printed << " = ";
            printString(out, script.code);
            out << '\n';
        }
    }
}

void TwcPrinter::printConsts(std::ostringstream& out, const std::vector<ast::ConstDecl>& consts) const {
    for (const auto& constant : consts) {
        if (isNumericLiteralRef(constant.name) || inlinedConsts.count(constant.name) != 0) continue;
        // A renamed constant keeps its name through @name, as variables and scripts do; without
        // it the name would be lost and the program could never be proven.
        const std::string printed = sanitized(constant.name);
        printNameAnnotation(out, constant, printed);
        out << "const " << printed << " = ";
        if (const auto* text = std::get_if<std::string>(&constant.value)) {
            printString(out, *text);
        } else {
            printValue(out, constant.value);
        }
        out << '\n';
    }
}

void TwcPrinter::printVars(std::ostringstream& out, const std::vector<ast::VarDecl>& vars) const {
    for (const auto& var : vars) {
        const std::string printed = sanitized(var.name);
        printNameAnnotation(out, var, printed);
        switch (var.type) {
            case ast::VarType::String: out << "string "; break;
            case ast::VarType::Float: out << "float "; break;
            default: out << "int "; break;
        }
        out << printed;
        if (var.init) {
            out << " = ";
            const auto* text = std::get_if<std::string>(&*var.init);
            if (var.type == ast::VarType::String && text != nullptr) {
                printString(out, *text);
            } else {
                printValue(out, *var.init);
            }
        }
        out << '\n';
    }
}

void TwcPrinter::printConfig(std::ostringstream& out, const ast::ConfigDecl& config) const {
    out << "config ";
    printString(out, config::formatScriptId(config.scriptId));
    out << " {\n";
    for (const auto& param : config.params) {
        out << "    param " << config::paramTypeName(param.type) << ' ' << sanitized(param.symbol) << " = ";
        if (param.type == ast::ParamType::Bool) {
            const auto* flag = std::get_if<std::int32_t>(&param.defaultValue);
            out << (flag != nullptr && *flag != 0 ? "true" : "false");
        } else if (const auto* text = std::get_if<std::string>(&param.defaultValue)) {
            printString(out, *text);
        } else {
            printConfigNumber(out, param.defaultValue);
        }
        out << " (id: " << param.id << ", rom: " << static_cast<unsigned>(param.rom);
        if (param.size) out << ", size: " << static_cast<unsigned>(*param.size);
        if (!param.values.empty()) {
            out << ", values: [";
            for (std::size_t i = 0; i < param.values.size(); ++i) {
                if (i != 0) out << ", ";
                out << param.values[i].value << ": ";
                printString(out, param.values[i].label);
            }
            out << ']';
        }
        for (const auto& [word, limit] : {std::pair{"min", &param.min}, {"max", &param.max}, {"step", &param.step}}) {
            if (!*limit) continue;
            out << ", " << word << ": ";
            if (const auto* number = std::get_if<std::int32_t>(&**limit)) {
                out << *number;
            } else if (const auto* real = std::get_if<float>(&**limit)) {
                out << formatFloatLiteral(*real);
            }
        }
        printOptionalText(out, "label", param.label);
        printOptionalText(out, "hint", param.hint);
        printOptionalText(out, "group", param.group);
        printOptionalText(out, "unit", param.unit);
        printOptionalText(out, "widget", param.widget);
        out << ")\n";
    }
    for (const auto& tombstone : config.tombstones) {
        out << "    tombstone (id: " << tombstone.id << ", rom: " << static_cast<unsigned>(tombstone.rom) << ")\n";
    }
    if (!config.reservedRom.empty()) {
        out << "    reserve rom [";
        for (std::size_t i = 0; i < config.reservedRom.size(); ++i) {
            if (i != 0) out << ", ";
            out << static_cast<unsigned>(config.reservedRom[i]);
        }
        out << "]\n";
    }
    out << "}\n";
}

void TwcPrinter::printPages(std::ostringstream& out, const std::vector<ast::Page>& pages,
                            const ChainLoops& loops) const {
    bool nothingPrinted = true;
    for (currentPage = 0; currentPage < pages.size(); ++currentPage) {
        const ast::Page& page = pages[currentPage];
        currentChain = 0;
        if (!page.name.empty()) {
            if (!nothingPrinted) out << '\n';
            out << "page ";
            printString(out, page.name);
            out << " {\n";
            for (; currentChain < page.chains.size(); ++currentChain) printChain(out, page.chains[currentChain], 4, loops);
            out << "}\n";
            nothingPrinted = false;
            continue;
        }
        for (; currentChain < page.chains.size(); ++currentChain) {
            if (!nothingPrinted) out << '\n';
            printChain(out, page.chains[currentChain], 0, loops);
            nothingPrinted = false;
        }
    }
}

void TwcPrinter::printChain(std::ostringstream& out, const ast::Chain& chain, int indent,
                            const ChainLoops& loops) const {
    jumpedLabels.clear();
    referencedLabels.clear();
    keptLabels.clear();
    if (chain.trigger.ui) printUiAnnotation(out, *chain.trigger.ui, indent);
    writeIndent(out, indent);
    // The name even when empty: program text has no chain without one.
    out << "chain ";
    printString(out, chain.name);
    if (!chain.trigger.event.empty()) {
        out << " on ";
        printTrigger(out, chain.trigger);
    }
    out << " {\n";
    printChainBody(out, chain, indent + 4, loops);
    writeIndent(out, indent);
    out << "}\n";
}

void TwcPrinter::printChainBody(std::ostringstream& out, const ast::Chain& chain, int indent,
                                const ChainLoops& loops) const {
    if (verifiedChains) {
        printVerifiedChain(out, chain, indent);
        return;
    }
    const auto found = loops.find(chain.name);
    std::ostringstream body;
    printSteps(body, chain.steps, indent, found == loops.end() ? nullptr : &found->second);
    if (body.tellp() == 0 && !chain.steps.empty()) {
        // Nothing but nops: one keeps the chain's entry, which text without any step lacks.
        writeIndent(out, indent);
        out << "nop\n";
        return;
    }
    out << body.str();
}

void TwcPrinter::printTrigger(std::ostringstream& out, const ast::Trigger& trigger) const {
    out << printableName("event", trigger.event);
    if (trigger.params.empty()) return;

    const schema::TriggerDef* def = nullptr;
    if (schema != nullptr) {
        const auto found = schema->triggers.find(trigger.event);
        if (found != schema->triggers.end()) def = &found->second;
    }
    auto writeValue = [&](const std::string& name, const ast::Value& value) {
        const schema::ParamDef* field = nullptr;
        if (def != nullptr) {
            const auto found = def->fields.find(name);
            if (found != def->fields.end()) field = &found->second;
        }
        const auto* text = std::get_if<std::string>(&value);
        if (field != nullptr && field->type == "ref") {
            printValue(out, value);
        } else if (field != nullptr && field->type == "string" && text != nullptr && nonStringGlobals.count(*text) != 0) {
            printString(out, *text);
        } else {
            printTriggerValue(out, value);
        }
    };

    out << '(';
    bool first = true;
    std::set<std::string> printed;
    auto separator = [&] {
        if (!first) out << ", ";
        first = false;
    };
    if (def != nullptr && def->hasFieldOrder) {
        bool complete = true;
        for (const auto& name : def->fieldOrder) {
            const auto found = trigger.params.find(name);
            if (found == trigger.params.end()) {
                complete = false;
                break;
            }
            separator();
            writeValue(name, found->second);
            printed.insert(name);
        }
        if (complete && def->variadicField) {
            const std::string& prefix = def->variadicField->prefix;
            for (int n = 1;; ++n) {
                const std::string name = n == 1 ? prefix : prefix + "_" + std::to_string(n);
                const auto found = trigger.params.find(name);
                if (found == trigger.params.end()) break;
                separator();
                writeValue(name, found->second);
                printed.insert(name);
            }
        }
    }
    for (const auto& [name, value] : trigger.params) {
        if (printed.count(name) != 0) continue;
        separator();
        out << printableName("parameter", name) << ": ";
        writeValue(name, value);
    }
    out << ')';
}

void TwcPrinter::printUiAnnotation(std::ostringstream& out, const ast::UiMetadata& ui, int indent) {
    writeIndent(out, indent);
    // The id comes from a container or an editor graph; quoted with escapes it cannot end the
    // literal early or break the line.
    out << "@ui(id: ";
    printString(out, ui.id);
    // Written as text rather than through the stream's number formatting: every action has a
    // placement, and the stream's locale machinery costs more than the line.
    if (ui.x && ui.y) {
        out << ", x: " << std::to_string(truncatedCoordinate(*ui.x)) << ", y: "
            << std::to_string(truncatedCoordinate(*ui.y));
    }
    out << ")\n";
}

void TwcPrinter::writeIndent(std::ostringstream& out, int n) {
    // In runs rather than a character at a time: every line of a program starts with one.
    static constexpr std::string_view SPACES = "                                ";
    for (int left = n; left > 0; left -= static_cast<int>(SPACES.size())) {
        out.write(SPACES.data(), std::min<std::streamsize>(left, SPACES.size()));
    }
}

void TwcPrinter::printString(std::ostringstream& out, const std::string& text) {
    out << '"';
    // Characters that need no escape go out in runs.
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* escape = nullptr;
        switch (text[at]) {
            case '\0': escape = "\\0"; break;
            case '\t': escape = "\\t"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            default: continue;
        }
        out.write(text.data() + plain, static_cast<std::streamsize>(at - plain)) << escape;
        plain = at + 1;
    }
    out.write(text.data() + plain, static_cast<std::streamsize>(text.size() - plain)) << '"';
}

}  // namespace stvcc::twc
