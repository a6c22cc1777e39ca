// Global declarations: imports and scripts, constants, variables and the configuration section.
#include "stvcc/twc/printer/DeclarationPrinter.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "stvcc/FloatLiteral.h"
#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ScriptId.h"
#include "stvcc/twc/printer/PrinterText.h"

namespace stvcc::twc {

namespace {

// Turns global declarations back into TWC source text, written straight to the caller's stream.
// Scripts, constants and variables follow one path: the name is sanitized, an @name line is added
// if the original name would otherwise be lost, and then the declaration is printed with its
// value. Text goes through printString, and most other values through the shared value printer.
// The configuration section is a block of its own, with parameters, tombstones and reserved rom
// numbers in that order. Optional parts are left out when they are not set.
template <typename T>
void printOptionalText(std::ostringstream& out, const char* word, const std::optional<T>& text) {
    if (!text) return;
    out << ", " << word << ": ";
    printString(out, *text);
}

// The source name of a declaration, or its own name when it is printed under another identifier.
template <typename Decl>
void printNameAnnotation(std::ostringstream& out, const Decl& decl, const std::string& printed) {
    // A recorded source name wins, even if the printed name equals the declared one. Without it,
    // @name appears only when sanitizing changed the name.
    if (decl.sourceName) {
        out << "@name(";
        printString(out, *decl.sourceName);
        out << ")\n";
    } else if (printed != decl.name) {
        out << "@name(";
        printString(out, decl.name);
        out << ")\n";
    }
}

}  // namespace

void DeclarationPrinter::printImports(std::ostringstream& out, const std::vector<ast::ScriptDecl>& scripts) {
    for (const auto& script : scripts) {
        const std::string printed = m_names.sanitized(script.name);
        printNameAnnotation(out, script, printed);
        // A script with a file path is printed as an import; its code is written inline only when
        // there is no path.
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

void DeclarationPrinter::printConsts(std::ostringstream& out, const std::vector<ast::ConstDecl>& consts) {
    for (const auto& constant : consts) {
        // These need no declaration: the name is itself a numeric literal, or the constant is
        // listed in m_state as inlined.
        if (PrinterNames::isNumericLiteralRef(constant.name) || m_state.inlinedConsts.count(constant.name) != 0) {
            continue;
        }
        // A renamed constant keeps its name through @name, as variables and scripts do; without
        // it the name would be lost and the program could never be proven.
        const std::string printed = m_names.sanitized(constant.name);
        printNameAnnotation(out, constant, printed);
        out << "const " << printed << " = ";
        // Text is sent to printString here instead of printValue, so that it comes out as a string
        // literal.
        if (const auto* text = std::get_if<std::string>(&constant.value)) {
            printString(out, *text);
        } else {
            m_values.printValue(out, constant.value);
        }
        out << '\n';
    }
}

void DeclarationPrinter::printVars(std::ostringstream& out, const std::vector<ast::VarDecl>& vars) {
    for (const auto& var : vars) {
        const std::string printed = m_names.sanitized(var.name);
        printNameAnnotation(out, var, printed);
        switch (var.type) {
            case ast::VarType::String: out << "string "; break;
            case ast::VarType::Float: out << "float "; break;
            // Any type other than string and float is declared as int.
            default: out << "int "; break;
        }
        out << printed;
        if (var.init) {
            out << " = ";
            const auto* text = std::get_if<std::string>(&*var.init);
            // Both tests are needed: text in a variable that is not a string is left to
            // printValue.
            if (var.type == ast::VarType::String && text != nullptr) {
                printString(out, *text);
            } else {
                m_values.printValue(out, *var.init);
            }
        }
        out << '\n';
    }
}

// Each parameter takes one line, with its attributes in parentheses after the default. No @name
// line is written here, so a symbol appears only in its sanitized form.
void DeclarationPrinter::printConfig(std::ostringstream& out, const ast::ConfigDecl& config) {
    out << "config ";
    printString(out, config::formatScriptId(config.scriptId));
    out << " {\n";
    for (const auto& param : config.params) {
        out << "    param " << config::paramTypeName(param.type) << ' ' << m_names.sanitized(param.symbol) << " = ";
        if (param.type == ast::ParamType::Bool) {
            // A bool default is stored as an integer: 0 prints false and any other number true. A
            // default of another type prints false.
            const auto* flag = std::get_if<std::int32_t>(&param.defaultValue);
            out << (flag != nullptr && *flag != 0 ? "true" : "false");
        } else if (const auto* text = std::get_if<std::string>(&param.defaultValue)) {
            printString(out, *text);
        } else {
            m_values.printConfigNumber(out, param.defaultValue);
        }
        // The cast makes the stream write a number; a byte-sized integer would come out as a
        // character.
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
        // The pairs hold pointers to the optionals, so no limit is copied. `*limit` is the
        // optional and `**limit` its value.
        for (const auto& [word, limit] : {std::pair{"min", &param.min}, {"max", &param.max}, {"step", &param.step}}) {
            if (!*limit) continue;
            out << ", " << word << ": ";
            if (const auto* number = std::get_if<std::int32_t>(&**limit)) {
                out << *number;
            } else if (const auto* real = std::get_if<float>(&**limit)) {
                // Floats use the literal formatter, not the stream's own number format.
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
    // An empty list prints no reserve line at all.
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

}  // namespace stvcc::twc
