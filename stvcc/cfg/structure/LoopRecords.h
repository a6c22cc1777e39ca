// Records of loop analysis: loop kinds, jump classes, natural loops and the analysis result.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/cfg/Graph.h"

namespace stvcc::cfg {

enum class LoopKind : std::int32_t { While = 0, DoWhile = 1, Infinite = 2 };

// What an explicit jump does for a loop: leave it at its exit, go back to its head, or neither.
enum class JumpClass : std::int32_t { Break = 0, Continue = 1, Goto = 2 };

// "While", "DoWhile", "Infinite" as the trace lines write them.
const char* loopKindName(LoopKind kind);

// One explicit jump with its class.
struct ClassifiedEdge {
    std::string from;
    std::string to;
    EdgeKind kind = EdgeKind::Next;
    std::uint8_t branch = 0;  // 0 after the step, 1 from its then branch, 2 from its else branch
    JumpClass jumpClass = JumpClass::Goto;

    bool operator==(const ClassifiedEdge&) const = default;
};

// One natural loop of a chain graph.
struct NaturalLoop {
    std::string header;
    std::set<std::string> latches;
    std::set<std::string> body;  // the header included
    LoopKind kind = LoopKind::Infinite;
    std::optional<std::string> exit;
    std::optional<std::string> parentHeader;
    std::set<std::pair<std::string, std::string>> backEdges;  // (latch, header)
    std::vector<ClassifiedEdge> edges;

    bool operator==(const NaturalLoop&) const = default;
};

struct LoopAnalysisResult {
    std::vector<NaturalLoop> loops;
    std::vector<std::string> irreducibleNodes;  // ascending
    std::vector<Diagnostic> diagnostics;        // warnings 1100 and 1101 in the order raised
};

}  // namespace stvcc::cfg
