// Helpers of the printer tests: loop detection per chain, a part's print state, and whole prints.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "stvcc/ast/Program.h"
#include "stvcc/twc/printer/LoopPatternDetector.h"
#include "stvcc/twc/TwcParser.h"
#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/TwcPrinter.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::twc::testing {

// Loop detection for every chain, as a caller of the non-verified printer hands it in.
inline TwcPrinter::ChainLoops detectChainLoops(const ast::Program& program) {
    TwcPrinter::ChainLoops loops;
    const adapters::editor::LoopPatternDetector detector;
    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) loops[chain.name] = detector.detect(chain.steps, "");
    }
    return loops;
}

// A print's state for driving one part's printer alone, set up as a print of `program` sets it up.
struct PartPrint {
    explicit PartPrint(const schema::Schema* schema, const ast::Program& program = {}) {
        options.schema = schema;
        TwcPrinter::prepareState(state, program);
    }
    PartPrint(const PartPrint&) = delete;
    PartPrint& operator=(const PartPrint&) = delete;

    PrintOptions options;
    PrintState state{options};
};

struct Printed {
    std::string text;
    Diagnostics diagnostics;
};

// `program "p"`, a global `int x = 0` and then `text`, read with the built-in schema; an empty
// program after a test failure when it does not parse.
inline ast::Program parseWithX(const std::string& text) {
    auto parsed = TwcParser().parse("program \"p\"\nint x = 0\n" + text, builtInSchema(), nullptr, "");
    if (!parsed.isOk()) {
        ADD_FAILURE() << parsed.error().front().message << "\n" << text;
        return {};
    }
    return parsed.value();
}

inline Printed printProgram(const ast::Program& program, const schema::Schema* schema) {
    const TwcPrinter printer(schema);
    Printed out;
    out.text = printer.print(program, detectChainLoops(program));
    out.diagnostics = printer.diagnostics;
    return out;
}

}  // namespace stvcc::twc::testing
