// One step: statements for set, math, if, wait_until, return and save_point, and the call form of every other block.
#pragma once

#include <sstream>
#include <string>

#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/PrinterNames.h"
#include "stvcc/twc/printer/PrinterValues.h"

namespace stvcc::twc {

// Writes one step as a statement, with the schema's field order where the block has one.
class StepPrinter {
public:
    explicit StepPrinter(PrintState& state) : m_state(state), m_names(state), m_values(state) {}

    void printStep(std::ostringstream& out, const ast::Step& step, int indent);
    // "if" and the comparison, without brace or line end.
    void printIfCondition(std::ostringstream& out, const ast::Step& step, int indent);
    // "left op right" of a comparison step; nothing when one of the three is missing.
    void printComparison(std::ostringstream& out, const ast::Step& step, bool negated);
    void printSchemaBlock(std::ostringstream& out, const ast::Step& step, int indent, const schema::BlockDef& blockDef,
                          bool headOnly);
    static bool hasComparison(const ast::Step& step);

private:
    void printSetBlock(std::ostringstream& out, const ast::Step& step, int indent);
    void printMathBlock(std::ostringstream& out, const ast::Step& step, int indent);
    void printIfBlock(std::ostringstream& out, const ast::Step& step, int indent);
    void printWaitBlock(std::ostringstream& out, const ast::Step& step, int indent);
    static void printFinishBlock(std::ostringstream& out, int indent);
    static void printSavePointBlock(std::ostringstream& out, int indent);
    void printGenericBlock(std::ostringstream& out, const ast::Step& step, int indent);
    void printSchemaFieldValue(std::ostringstream& out, const ast::Value& value, const schema::ParamDef* fieldDef);
    // The then and else blocks of a conditional step, from " {" to the last "}".
    void printBranchBlocks(std::ostringstream& out, const ast::Step& step, int indent);
    void warnUnprintableParam(const std::string& blockName, const std::string& paramName, const std::string& reason);
    static bool isVariadicList(const ast::Value& value);

    PrintState& m_state;
    PrinterNames m_names;
    PrinterValues m_values;
};

}  // namespace stvcc::twc
