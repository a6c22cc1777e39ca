// The record one print of program text shares between its printers: what was asked, and what it found so far.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {
struct LoweredChain;
}  // namespace stvcc::adapters

namespace stvcc::twc {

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

// A loop being printed: the labels its continue and break stand for.
struct LoopPrintContext {
    std::string continueLabel;
    std::optional<std::string> breakLabel;
};

// What a print is asked to do; the owner sets it between prints.
struct PrintOptions {
    // Without a schema every block prints in the generic call form and triggers by name.
    const schema::Schema* schema = nullptr;
    // Each chain is printed from its control-flow graph (structured, or in goto form) and
    // leaves a record in `chainPrints`, instead of being printed from its steps as they stand.
    bool verifiedChains = false;
    // Chains printed in goto form without trying to structure them.
    std::set<ChainKey> gotoChains;
    // Told of every chain about to be structured; an exception it throws fails the structuring.
    std::function<void(const ast::Chain&)> onChain;
    // Where lowering a chain drawn with explicit edges writes its trace lines.
    cfg::FlowTrace flowTrace;
    // Told of every chain lowered for printing in verified-chain mode, so that a proof can use the
    // lowering instead of making it again; what it throws leaves the print.
    std::function<void(const ChainKey&, const ast::Chain&, const adapters::LoweredChain&)> onLowered;
};

// One print's state, made afresh for each print and handed to every printer by reference.
struct PrintState {
    explicit PrintState(const PrintOptions& printOptions) : options(printOptions) {}

    const PrintOptions& options;

    std::size_t currentPage = 0;
    std::size_t currentChain = 0;
    std::vector<ChainPrint> chainPrints;
    // Loops being printed, innermost last.
    std::vector<LoopPrintContext> loopStack;
    std::set<std::string> jumpedLabels;
    std::set<std::string> referencedLabels;
    std::set<std::string> keptLabels;
    // Declared name to the identifier it is printed as.
    std::map<std::string, std::string> sanitizedNames;
    // Config symbols that are not identifiers: written sanitized, with a warning.
    std::set<std::string> unprintableSymbols;
    std::set<std::string> nonStringGlobals;
    std::map<std::string, ast::Value> constValues;
    std::set<std::string> inlinedConsts;
    // Numeric-literal constants whose value is being written in place of a reference.
    std::set<std::string> substituting;
    // Label branches nested as blocks inside one another; past a bound they stay jumps.
    int nestedLabelIfs = 0;
    std::set<std::string> warned;
    Diagnostics diagnostics;
};

}  // namespace stvcc::twc
