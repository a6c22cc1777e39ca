// Global declarations: imports and scripts, constants, variables and the configuration section.
#pragma once

#include <sstream>
#include <vector>

#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/PrinterNames.h"
#include "stvcc/twc/printer/PrinterValues.h"

namespace stvcc::twc {

// Writes a program's global declarations as source text, each method appending one kind to the
// stream it is given. The name and value helpers are built on the same PrintState, which is held
// by reference and must outlive the printer.
class DeclarationPrinter {
public:
    explicit DeclarationPrinter(PrintState& state) : m_state(state), m_names(state), m_values(state) {}

    void printImports(std::ostringstream& out, const std::vector<ast::ScriptDecl>& scripts);
    void printConsts(std::ostringstream& out, const std::vector<ast::ConstDecl>& consts);
    void printVars(std::ostringstream& out, const std::vector<ast::VarDecl>& vars);
    void printConfig(std::ostringstream& out, const ast::ConfigDecl& config);

private:
    PrintState& m_state;
    PrinterNames m_names;
    PrinterValues m_values;
};

}  // namespace stvcc::twc
