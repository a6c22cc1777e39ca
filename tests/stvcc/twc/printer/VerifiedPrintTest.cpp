// Verified printing: the text is returned only when it reads back to the program's image; chains
// that do not structure are printed with goto and reported; anything else is refused with a reason.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PrinterTestSupport.h"
#include "StepBuilders.h"
#include "stvcc/twc/TwcParser.h"
#include "stvcc/twc/printer/VerifiedPrint.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using testing::block;
using testing::builtInSchema;

// Attempt numbers are appended without a separator, so "0" means one attempt, "01" a first attempt
// followed by a second, and an empty string that no attempt was reported.
struct Outcome {
    VerifiedPrintResult result;
    std::string attempts;  // the attempt numbers onAttempt saw
};

// The attempt hook writes into the local outcome by reference, so the numbers are gathered while
// printVerifiedTwc runs and the result is stored beside them afterwards. Without an onChain
// argument the hook is an empty std::function, which must not be called.
Outcome printVerified(const ast::Program& program, std::function<void(const ast::Chain&)> onChain = {}) {
    Outcome outcome;
    VerifiedPrintHooks hooks;
    hooks.onChain = std::move(onChain);
    hooks.onAttempt = [&](const std::string&, int attempt) { outcome.attempts += std::to_string(attempt); };
    outcome.result = printVerifiedTwc(program, builtInSchema(), hooks);
    return outcome;
}

// Writes one line per fallback as page/chain, reason and detail. Empty parts keep their
// separators: chain c on the unnamed page with no detail gives "/c irreducible " with a trailing
// space, and the expected strings below rely on that.
std::string fallbacks(const VerifiedPrintResult& result) {
    std::string text;
    for (const TwcFallback& f : result.fallbacks) text += f.page + "/" + f.chain + " " + f.reason + " " + f.detail + "\n";
    return text;
}

// The loop between A and B can be entered at either label: the if jumps to A or to B, A falls
// through into B, and B jumps back to A. With two entries it has no single head that a structured
// loop could start from.
const char* IRREDUCIBLE = " if x > 0 { goto A } else { goto B }\nA:\n x = 1\nB:\n x = 2\n goto A\n";
// Nothing reaches x = 1, because the goto before it skips to E and it carries no label of its own.
const char* UNREACHABLE = " goto E\n x = 1\nE:\n return\n";

TEST(VerifiedPrint, ProvenTextComesBackWithTheChainsPrintedWithGoto) {
    struct Case {
        const char* name;
        std::string program;
        std::function<void(const ast::Chain&)> onChain;
        std::string fallbacks;
        std::string diagnostics;
    };
    const std::vector<Case> cases = {
        {"every chain structures", "chain c on device_start {\n if x > 1 { x = 2 }\n}\n", {}, "", ""},
        {"irreducible flow on the unnamed page", "chain c on device_start {\n" + std::string(IRREDUCIBLE) + "}\n", {},
         "/c irreducible \n", "w701 chain 'c' is printed with goto: its control flow is irreducible"},
        {"an unreachable action on a named page",
         "page \"P\" {\nchain c on device_start {\n" + std::string(UNREACHABLE) + "}\n}\n", {},
         "P/c unreachable \n", "w701 chain 'c' on page 'P' is printed with goto: it has unreachable actions"},
        {"a structuring that fails", "chain c on device_start {\n x = 1\n}\nchain d on device_start {\n x = 2\n}\n",
         [](const ast::Chain& chain) {
             // The exception's message comes back as the fallback's detail. Only d is reported, so
             // a failure in one chain leaves c structured.
             if (chain.name == "d") throw std::runtime_error("not d");
         },
         "/d structuring_failed not d\n", "w702 chain 'd' is printed with goto: the structurer failed (not d)"},
        {"more branching actions than are structured", "chain wide on device_start {\n x = 1\n}\n", {},
         "/wide structuring_failed 401 branching actions are more than 400 to structure\n",
         "w702 chain 'wide' is printed with goto: the structurer failed (401 branching actions are more than 400 to "
         "structure)"},
        {"nesting deeper than the text may be", "chain deep on device_start {\n x = 1\n}\n", {},
         "/deep structuring_failed control flow is nested more than 200 levels deep\n",
         "w702 chain 'deep' is printed with goto: the structurer failed (control flow is nested more than 200 levels "
         "deep)"},
    };
    for (const Case& c : cases) {
        // The chain name picks the cases whose steps are rebuilt below, so every program in the
        // table needs a chain on its first page.
        ast::Program program = testing::parseWithX(c.program);
        if (program.pages[0].chains[0].name == "deep") {
            // Containers and editor graphs can nest branches deeper than the parser reads.
            ast::Step nested = program.pages[0].chains[0].steps[0];
            // Each pass wraps the previous result in one more if, so 201 passes nest one level
            // beyond the 200 named in the expected detail.
            for (int i = 0; i < 201; ++i) nested = testing::ifStep("x", "GT", i).then({nested});
            program.pages[0].chains[0].steps = {nested};
        }
        if (program.pages[0].chains[0].name == "wide") {
            // A chain from a container can hold any number of branching actions one after another.
            auto& steps = program.pages[0].chains[0].steps;
            // These ifs follow one another and each holds only a copy of the first assignment, so
            // the limit of 400 branching actions is exceeded while nesting stays shallow.
            for (int i = 0; i < 401; ++i) steps.push_back(testing::ifStep("x", "EQ", i).then({steps.front()}));
        }
        const Outcome outcome = printVerified(program, c.onChain);
        const VerifiedPrintResult& result = outcome.result;
        // Falling back to goto does not cost the proof: verified holds in every case, while
        // fullyStructured holds only where no fallback is expected.
        EXPECT_TRUE(result.verified) << c.name << "\n" << testing::dumpDiagnostics(result.diagnostics);
        EXPECT_EQ(result.fullyStructured, c.fallbacks.empty()) << c.name;
        EXPECT_EQ(fallbacks(result), c.fallbacks) << c.name;
        EXPECT_EQ(testing::dumpDiagnostics(result.diagnostics), c.diagnostics) << c.name;
        // The chains that fall back are already printed with goto in attempt 0, so no second
        // attempt is needed.
        EXPECT_EQ(outcome.attempts, "0") << c.name;
        // Parses the returned text again independently of the verified flag; this checks that it
        // is readable, not that it yields the same program.
        auto reread = TwcParser().parse(result.text, builtInSchema(), nullptr, "");
        EXPECT_TRUE(reread.isOk()) << c.name << "\n" << result.text;
    }
}

TEST(VerifiedPrint, TextThatCannotBeProvenIsRefusedWithTheReason) {
    ast::Program includes = testing::parseWithX("chain c on device_start {\n x = 1\n}\n");
    includes.pawnIncludes = {"extra.inc"};
    ast::Program twice = testing::parseWithX("int y = 0\nchain c on device_start {\n x = 1\n}\n");
    ast::Program dropped = testing::parseWithX("chain c on device_start {\n x = 1\n}\n");
    dropped.pages[0].chains[0].steps[0].params["colour"] = 3;  // an assignment has no place for it
    // Renaming y after parsing gives the program two declarations of x, the duplicate that the
    // last expectation reports.
    twice.vars[1].sourceName = "x";

    const Outcome differs = printVerified(includes);
    EXPECT_FALSE(differs.result.verified);
    // A refusal leaves the text empty, so a caller cannot mistake an unproven print for a usable
    // one.
    EXPECT_EQ(differs.result.text, "");
    EXPECT_EQ(testing::dumpDiagnostics(differs.result.diagnostics),
              "720 printed TWC does not reproduce the program: pawn_includes cannot be written in TWC (1 entries)");
    EXPECT_EQ(differs.attempts, "01");  // the second attempt prints every chain with goto, to no avail

    // The extra parameter is lost in printing, so reading the text back finds it absent where the
    // program holds 3. Printing with goto does not change that, hence both attempts are used up.
    const Outcome lost = printVerified(dropped);
    EXPECT_EQ(testing::dumpDiagnostics(lost.result.diagnostics),
              "720 printed TWC does not reproduce the program: action 0 (set): param 'colour': lifted:3 != absent");
    EXPECT_EQ(lost.attempts, "01");

    // The duplicate declaration is reported before any printing is tried, which is why the
    // attempts stay empty.
    const Outcome noImage = printVerified(twice);
    EXPECT_EQ(testing::dumpDiagnostics(noImage.result.diagnostics),
              "720 printed TWC does not reproduce the program: declaration 'x' is declared more than once");
    EXPECT_EQ(noImage.attempts, "");
}

// Unlike the refusals above, this outcome keeps its text although it is unverified, so the reader
// can see what could not be written. It is settled without any reported attempt.
TEST(VerifiedPrint, WhatThePrinterCannotWriteIsNotProvenButShown) {
    ast::Program program = testing::parseWithX("chain c on device_start {\n delay(1s)\n}\n");
    program.pages[0].chains[0].steps[0].params["colour"] = 3;
    const Outcome outcome = printVerified(program);
    EXPECT_FALSE(outcome.result.verified);
    EXPECT_NE(outcome.result.text.find("colour: 3"), std::string::npos) << outcome.result.text;
    EXPECT_EQ(outcome.result.diagnostics.size(), 1u);
    // The size check above does not stop the test, so at(0) is used: with no diagnostics it throws
    // and fails the test instead of reading past the end.
    EXPECT_EQ(codeNumber(outcome.result.diagnostics.at(0).code), 700);
    EXPECT_EQ(outcome.attempts, "");
}

}  // namespace
}  // namespace stvcc::twc
