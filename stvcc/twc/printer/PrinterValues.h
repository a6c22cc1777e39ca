// Parameter values: numbers, texts, references, reference lists, trigger and configuration values.
#pragma once

#include <sstream>
#include <string>

#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/PrinterNames.h"

namespace stvcc::twc {

// Writes values as program text under the print's declared names.
class PrinterValues {
public:
    explicit PrinterValues(PrintState& state) : m_state(state), m_names(state) {}

    void printValue(std::ostringstream& out, const ast::Value& value);
    void printTriggerValue(std::ostringstream& out, const ast::Value& value);
    void printConfigNumber(std::ostringstream& out, const ast::Value& value);

    // Texts that start like a reference ($ @ # %), a written list or a quote are never taken
    // for a declared name.
    static bool startsLikeReference(const std::string& text);

private:
    PrintState& m_state;
    PrinterNames m_names;
};

}  // namespace stvcc::twc
