// Identifiers: sanitizing, the declared-name map, numeric-literal names and the constants that are written as literals.
#pragma once

#include <string>

#include "stvcc/twc/printer/PrintState.h"

namespace stvcc::twc {

// The names a print writes, and warning 700 for a name the text cannot hold.
class PrinterNames {
public:
    explicit PrinterNames(PrintState& state) : m_state(state) {}

    static std::string sanitizeIdentifier(const std::string& text);
    static bool isNumericLiteralRef(const std::string& name);

    // The identifier printed for a declared name.
    std::string sanitized(const std::string& name);
    // Fills the state's declared-name map and its unprintable configuration symbols.
    void buildSanitizedNameMap(const ast::Program& program);
    // Fills the state's constants written as literals in place of their name.
    void collectInlinedLiteralConsts(const ast::Program& program);
    // A label, block, event or parameter name as it can be written: itself when it is an
    // identifier, otherwise its sanitized form with warning 700.
    std::string printableName(const char* what, const std::string& name);
    // Warning 700, once per distinct message.
    void warn(std::string message);

private:
    PrintState& m_state;
};

}  // namespace stvcc::twc
