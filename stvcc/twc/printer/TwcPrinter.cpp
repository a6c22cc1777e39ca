// The program text printer: a fresh state per print, then the header and the program's sections in order.
#include "stvcc/twc/printer/TwcPrinter.h"

#include <sstream>

#include "stvcc/twc/printer/DeclarationPrinter.h"
#include "stvcc/twc/printer/PrinterNames.h"
#include "stvcc/twc/printer/PrinterText.h"

namespace stvcc::twc {

namespace {

// A section that is absent writes neither its blank line nor its heading, because each section
// writes the blank line in front of itself. A program with only a name is therefore the single
// program line.
void printProgram(std::ostringstream& out, PrintState& state, const ast::Program& program, const ChainLoops& loops) {
    out << "program ";
    printString(out, program.name);
    out << '\n';
    DeclarationPrinter declarations(state);
    if (!program.scripts.empty()) {
        out << '\n';
        declarations.printImports(out, program.scripts);
    }
    if (!program.consts.empty()) {
        out << '\n';
        declarations.printConsts(out, program.consts);
    }
    if (!program.vars.empty()) {
        out << '\n';
        declarations.printVars(out, program.vars);
    }
    if (program.config) {
        out << '\n';
        declarations.printConfig(out, *program.config);
    }
    if (!program.pages.empty()) {
        out << '\n';
        PagePrinter(state).printPages(out, program.pages, loops);
    }
}

}  // namespace

// Variables and config symbols go into one set, so a name stands in it as soon as one of its
// declarations is not a String. Of two constants with the same name the later value stays, since
// the assignment overwrites.
void TwcPrinter::prepareState(PrintState& state, const ast::Program& program) {
    for (const auto& var : program.vars) {
        if (var.type != ast::VarType::String) state.nonStringGlobals.insert(var.name);
    }
    if (program.config) {
        for (const auto& param : program.config->params) {
            if (param.type != ast::ParamType::String) state.nonStringGlobals.insert(param.symbol);
        }
    }
    PrinterNames names(state);
    names.buildSanitizedNameMap(program);
    for (const auto& constant : program.consts) state.constValues[constant.name] = constant.value;
    names.collectInlinedLiteralConsts(program);
}

std::string TwcPrinter::print(const ast::Program& program, const ChainLoops& loops) const {
    PrintState state{*this};
    prepareState(state, program);
    std::ostringstream out;
    printProgram(out, state, program, loops);
    // Both lists replace those of the previous print and are moved only once the text is complete.
    // If a callback throws out of the print, the printer still holds the records and diagnostics
    // of the print before.
    chainPrints = std::move(state.chainPrints);
    diagnostics = std::move(state.diagnostics);
    return out.str();
}

}  // namespace stvcc::twc
