// Verified printing: program text that is returned only once it reads back to the program's own image.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::twc {

// Observers of verified printing; both empty by default.
struct VerifiedPrintHooks {
    // Each chain about to be structured (never a chain forced into goto form); an exception it
    // throws counts as a failed structuring of that chain.
    std::function<void(const ast::Chain&)> onChain;
    // Each printed text about to be read back, with its attempt number (0, then 1).
    std::function<void(const std::string& text, int attempt)> onAttempt;
    // Where the per-chain lowering of chains drawn with explicit edges writes its trace lines.
    cfg::FlowTrace trace;
};

// A chain printed in goto form, and why.
struct TwcFallback {
    std::string page;    // empty for the unnamed page of a program text
    std::string chain;
    std::string reason;  // "irreducible", "unreachable", "structuring_failed" or "verification_failed"
    std::string detail;  // the structurer's or the verification's message; empty for the first two
};

struct VerifiedPrintResult {
    // The text was read back and reduces to the program's own image.
    bool verified = false;
    // The printed text; empty when the proof failed (but kept when the printer itself reported a
    // problem, so a caller can show it).
    std::string text;
    bool fullyStructured = false;
    std::vector<TwcFallback> fallbacks;
    // The printer's diagnostics, or warnings 701/702 for the fallbacks, or error 720.
    Diagnostics diagnostics;
};

// Prints the program as program text and proves it: the text is parsed again and the program
// images of the input and of the re-read text must be equal. Chains that do not reproduce are
// printed once more in goto form; text that still differs is not returned.
VerifiedPrintResult printVerifiedTwc(const ast::Program& program, const schema::Schema& schema,
                                     const VerifiedPrintHooks& hooks = {});

}  // namespace stvcc::twc
