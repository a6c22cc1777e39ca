// Goto-only steps folded into the step before them for the image, and back into "nop" for printing.
#pragma once

#include <vector>

#include "stvcc/ast/Program.h"

// Folds a goto-only "nop" into the plain step before it, so the jump costs no device action.
void normalizeNopToGoto(std::vector<stvcc::ast::Step>& steps);
void normalizeTwcAst(stvcc::ast::Program& program);

// The reverse, for printing: a container's "goto" block becomes a "nop" with its target.
void normalizeGotoToNop(std::vector<stvcc::ast::Step>& steps);
void normalizeAstForTwcPrint(stvcc::ast::Program& program);
