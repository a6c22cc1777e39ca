// The program text printer: prints a whole program through the printers of its parts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/twc/printer/PagePrinter.h"
#include "stvcc/twc/printer/PrintState.h"

namespace stvcc::twc {

// Prints a program as program text that the parser reads back to the same declarations, names,
// values and control flow. Printing never throws and never stops: what the text cannot express
// is written as well as it can be and reported as a warning with code 700, so that a caller who
// must prove the text can refuse it.
//
// The options are the printer's own fields, set by the owner between prints. Each print works on
// a fresh `PrintState`; its chain records and diagnostics stay readable until the next print. One
// printer serves one thread at a time.
class TwcPrinter : public PrintOptions {
public:
    using ChainLoops = twc::ChainLoops;
    using ChainKey = twc::ChainKey;
    using ChainPrint = twc::ChainPrint;

    explicit TwcPrinter(const schema::Schema* printSchema, bool printVerifiedChains = false) {
        schema = printSchema;
        verifiedChains = printVerifiedChains;
    }

    // The whole program text. A chain with an entry in `loops` prints its detected loops as loops;
    // a chain without one prints its labels and jumps structured only where branches nest.
    std::string print(const ast::Program& program, const ChainLoops& loops) const;

    // Fills what every part of a print of `program` looks up: the globals that are no texts, the
    // printed names and the constants' values.
    static void prepareState(PrintState& state, const ast::Program& program);

    // Of the last print: how each chain was printed in verified-chain mode, and the diagnostics.
    mutable std::vector<ChainPrint> chainPrints;
    mutable Diagnostics diagnostics;
};

}  // namespace stvcc::twc
