// Prints a program as program text, either from its steps or from each chain's control-flow graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/twc/printer/LoopPatternDetector.h"

namespace stvcc::adapters {
struct LoweredChain;
}  // namespace stvcc::adapters

namespace stvcc::twc {

// Prints a program as program text that the parser reads back to the same declarations, names,
// values and control flow. Printing never throws and never stops: what the text cannot express
// is written as well as it can be and reported as a warning with code 700, so that a caller who
// must prove the text can refuse it.
//
// The printing operations are const; the per-print state they fill is mutable and reset by
// `print`. One printer serves one thread at a time.
class TwcPrinter {
public:
    // Loop detection results for whole chains, by chain name.
    using ChainLoops = std::map<std::string, adapters::editor::LoopDetectionResult>;
    // Label to the index of the step carrying it, over one step list.
    using LabelIndex = std::map<std::string, std::size_t>;

    struct LoopPrintContext {
        std::string continueLabel;
        std::optional<std::string> breakLabel;
    };

    // A chain's place: page index, chain index within the page.
    using ChainKey = std::pair<std::size_t, std::size_t>;

    // How one chain was printed in verified-chain mode.
    struct ChainPrint {
        static constexpr int STRUCTURED = 0;
        static constexpr int IRREDUCIBLE = 1;          // goto form
        static constexpr int UNREACHABLE = 2;          // goto form: an action no path reaches
        static constexpr int STRUCTURING_FAILED = 3;   // goto form; `detail` says why
        static constexpr int GOTO_REQUESTED = 4;       // goto form: the chain is in `gotoChains`
        static constexpr int NOT_PRINTED = 5;          // the chain has no graph; `detail` says why

        std::size_t page = 0;
        std::size_t chain = 0;
        int kind = STRUCTURED;
        std::string detail;
    };

    explicit TwcPrinter(const schema::Schema* schema, bool verifiedChains = false)
        : schema(schema), verifiedChains(verifiedChains) {}

    // The whole program text. A chain with an entry in `loops` prints its detected loops as loops;
    // a chain without one prints its labels and jumps structured only where branches nest.
    std::string print(const ast::Program& program, const ChainLoops& loops) const;

    // Without a schema every block prints in the generic call form and triggers by name.
    const schema::Schema* schema = nullptr;
    // Each chain is printed from its control-flow graph (structured, or in goto form) and
    // leaves a record in `chainPrints`, instead of being printed from its steps as they stand.
    bool verifiedChains = false;
    // Chains printed in goto form without trying to structure them; set by the owner between prints.
    std::set<ChainKey> gotoChains;
    // Told of every chain about to be structured; an exception it throws fails the structuring.
    std::function<void(const ast::Chain&)> onChain;
    // Where lowering a chain drawn with explicit edges writes its trace lines.
    cfg::FlowTrace flowTrace;
    // Told of every chain lowered for printing in verified-chain mode, so that a proof can use the
    // lowering instead of making it again; what it throws leaves the print.
    std::function<void(const ChainKey&, const ast::Chain&, const adapters::LoweredChain&)> onLowered;

    // Per-print state.
    mutable std::size_t currentPage = 0;
    mutable std::size_t currentChain = 0;
    mutable std::vector<ChainPrint> chainPrints;
    mutable std::vector<LoopPrintContext> loopStack;
    mutable std::set<std::string> jumpedLabels;
    mutable std::set<std::string> referencedLabels;
    mutable std::set<std::string> keptLabels;
    mutable std::map<std::string, std::string> sanitizedNames;
    mutable std::set<std::string> nonStringGlobals;
    mutable std::map<std::string, ast::Value> constValues;
    mutable std::set<std::string> inlinedConsts;
    mutable Diagnostics diagnostics;

    // Program layout and declarations.
    void printProgram(std::ostringstream& out, const ast::Program& program, const ChainLoops& loops) const;
    void printImports(std::ostringstream& out, const std::vector<ast::ScriptDecl>& scripts) const;
    void printConsts(std::ostringstream& out, const std::vector<ast::ConstDecl>& consts) const;
    void printVars(std::ostringstream& out, const std::vector<ast::VarDecl>& vars) const;
    void printConfig(std::ostringstream& out, const ast::ConfigDecl& config) const;
    void printPages(std::ostringstream& out, const std::vector<ast::Page>& pages, const ChainLoops& loops) const;
    void printChain(std::ostringstream& out, const ast::Chain& chain, int indent, const ChainLoops& loops) const;
    // The steps of one chain between its braces: from the chain's graph in verified-chain mode, else
    // in label and jump form with detected loops.
    void printChainBody(std::ostringstream& out, const ast::Chain& chain, int indent, const ChainLoops& loops) const;
    void printTrigger(std::ostringstream& out, const ast::Trigger& trigger) const;
    // A chain body from the chain's graph: nested if, while, do and scope blocks when the graph
    // structures, else every action under a label in one `scope _cfg_exit` with explicit jumps.
    // Appends one record to `chainPrints`; never throws.
    void printVerifiedChain(std::ostringstream& out, const ast::Chain& chain, int indent) const;
    // The head of a conditional step, without brace or line end. Throws std::invalid_argument
    // for a step it cannot write as a condition.
    void printConditionHead(std::ostringstream& out, const ast::Step& step, int indent) const;
    static void printUiAnnotation(std::ostringstream& out, const ast::UiMetadata& ui, int indent);
    static void writeIndent(std::ostringstream& out, int n);
    static void printString(std::ostringstream& out, const std::string& text);

    // Names.
    static std::string sanitizeIdentifier(const std::string& text);
    // The identifier printed for a declared name.
    std::string sanitized(const std::string& name) const;
    void buildSanitizedNameMap(const ast::Program& program) const;
    void collectInlinedLiteralConsts(const ast::Program& program) const;
    static bool isNumericLiteralRef(const std::string& name);
    // A label, block, event or parameter name as it can be written: itself when it is an
    // identifier, otherwise its sanitized form with warning 700.
    std::string printableName(const char* what, const std::string& name) const;

    // Values.
    void printValue(std::ostringstream& out, const ast::Value& value) const;
    void printTriggerValue(std::ostringstream& out, const ast::Value& value) const;
    void printConfigNumber(std::ostringstream& out, const ast::Value& value) const;

    // Steps and blocks.
    void printStep(std::ostringstream& out, const ast::Step& step, int indent) const;
    void printSetBlock(std::ostringstream& out, const ast::Step& step, int indent) const;
    void printMathBlock(std::ostringstream& out, const ast::Step& step, int indent) const;
    void printIfBlock(std::ostringstream& out, const ast::Step& step, int indent) const;
    void printWaitBlock(std::ostringstream& out, const ast::Step& step, int indent) const;
    // "if" and the comparison, without brace or line end.
    void printIfCondition(std::ostringstream& out, const ast::Step& step, int indent) const;
    void printFinishBlock(std::ostringstream& out, int indent) const;
    void printSavePointBlock(std::ostringstream& out, int indent) const;
    void printSchemaBlock(std::ostringstream& out, const ast::Step& step, int indent, const schema::BlockDef& blockDef,
                          bool headOnly) const;
    void printGenericBlock(std::ostringstream& out, const ast::Step& step, int indent) const;
    void printSchemaFieldValue(std::ostringstream& out, const ast::Value& value, const schema::ParamDef* fieldDef) const;
    static std::string compareOpToToken(const std::string& op);
    static std::string mathOpToToken(const std::string& op);
    // Whether `x = x op y` has the form `x op= y` in program text: not for && and ||, which have
    // no compound assignment, nor for an operator the text does not know.
    static bool hasCompoundAssignment(const std::string& op);
    // The comparison that holds exactly when `op` does not.
    static std::string negatedCompareOp(const std::string& op);
    static std::string formatDuration(std::int32_t milliseconds);
    void warnUnprintableParam(const std::string& blockName, const std::string& paramName,
                              const std::string& reason) const;
    static bool hasLabelBranches(const ast::Step& step);
    static bool isVariadicList(const ast::Value& value);

    // Step lists with labels, jumps and loops.
    void printSteps(std::ostringstream& out, const std::vector<ast::Step>& steps, int indent,
                    const adapters::editor::LoopDetectionResult* loops) const;
    void printStepRange(std::ostringstream& out, const std::vector<ast::Step>& steps, std::size_t from, std::size_t to,
                        int indent, const adapters::editor::LoopDetectionResult* loops, const LabelIndex& labelIndex,
                        bool gotoMode) const;
    std::size_t printLabelBasedIf(std::ostringstream& out, const std::vector<ast::Step>& steps, std::size_t index,
                                  int indent, const LabelIndex& labelIndex,
                                  const adapters::editor::LoopDetectionResult* loops, bool gotoMode,
                                  std::size_t to) const;
    void printWhileLoop(std::ostringstream& out, const adapters::editor::DetectedLoop& loop,
                        const std::vector<ast::Step>& steps, int indent,
                        const adapters::editor::LoopDetectionResult* loops) const;
    void printInfiniteLoop(std::ostringstream& out, const adapters::editor::DetectedLoop& loop,
                           const std::vector<ast::Step>& steps, int indent,
                           const adapters::editor::LoopDetectionResult* loops) const;
    void printDoWhileLoop(std::ostringstream& out, const adapters::editor::DetectedLoop& loop,
                          const std::vector<ast::Step>& steps, int indent,
                          const adapters::editor::LoopDetectionResult* loops) const;
    void printBranchBody(std::ostringstream& out, const ast::Branch& branch, int indent) const;

private:
    // The then and else blocks of a conditional step, from " {" to the last "}".
    void printBranchBlocks(std::ostringstream& out, const ast::Step& step, int indent) const;
    static bool hasComparison(const ast::Step& step);
    // "left op right" of a comparison step; nothing when one of the three is missing.
    void printComparison(std::ostringstream& out, const ast::Step& step, bool negated) const;
    // Texts that start like a reference ($ @ # %), a written list or a quote are never taken
    // for a declared name.
    static bool startsLikeReference(const std::string& text);
    void printLabelLine(std::ostringstream& out, const std::string& label, int indent) const;
    void printGotoLine(std::ostringstream& out, const std::string& label, int indent) const;
    // A jump as `break`/`continue` of the innermost loop being printed, as `break L` out of an
    // enclosing loop the text names L, or as a goto line.
    void printJump(std::ostringstream& out, const std::string& target, int indent) const;
    // A loop body run through loop detection and printed with `context` innermost.
    void printLoopBody(std::ostringstream& out, const std::vector<ast::Step>& body, int indent,
                       LoopPrintContext context) const;
    void warn(std::string message) const;

    // Config symbols that are not identifiers: written sanitized, with a warning.
    mutable std::set<std::string> m_unprintableSymbols;
    mutable std::set<std::string> m_warned;
    // Label branches nested as blocks inside one another; past a bound they stay jumps.
    mutable int m_nestedLabelIfs = 0;
    // Numeric-literal constants whose value is being written in place of a reference.
    mutable std::set<std::string> m_substituting;
};

// Every goto target and branch label of the steps, at any depth of nested branches.
void collectReferencedLabels(const std::vector<ast::Step>& steps, std::set<std::string>& labels);

}  // namespace stvcc::twc
