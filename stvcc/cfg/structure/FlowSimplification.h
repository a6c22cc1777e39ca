// Simplifying raw structured trees into the printed form, and queries over structured trees.
#pragma once

#include <string>

#include "stvcc/cfg/structure/StructuredFlow.h"

namespace stvcc::cfg {

// Rewrites a raw structured tree into the form the printer writes: drops transfers that only
// repeat what the code after them does anyway, drops regions nothing leaves, flattens sequences
// and turns endless loops into While, Until and DoWhile where their shape allows. (kind,
// identity) names the transfer the code after `flow` performs anyway: (BreakRegion, R) inside
// region R and for the whole chain (R empty), (ContinueLoop, L) at the end of a loop body, and
// Action where nothing may be dropped. Every rewrite keeps the successors of every action.
StructuredFlow simplify(StructuredFlow flow, FlowKind kind, const std::string& identity);

// Whether the flow or anything below it has this kind and identity.
bool contains(const StructuredFlow& flow, FlowKind kind, const std::string& identity);

// Whether control can leave the flow at its end.
bool fallsThrough(const StructuredFlow& flow);

// Whether a ContinueLoop to `identity` occurs outside nested loops that carry the same identity.
bool repeatsOutside(const StructuredFlow& flow, const std::string& identity);

}  // namespace stvcc::cfg
