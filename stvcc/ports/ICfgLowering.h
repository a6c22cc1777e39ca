// ICfgLowering and ICfgLoweringWithMappings: the ports that lower a program into chain graphs.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/Graph.h"

namespace stvcc::ports {

struct LoweringWithMappingsResult {
    cfg::Graph graph;
    // Points into the program given to lowerWithMappings; valid while it lives unchanged.
    std::unordered_map<std::string, const ast::Step*> nodeToStep;
    // Key: chain index within its page, ":", label.
    std::unordered_map<std::string, std::string> labelToNode;
    std::vector<cfg::ExplicitJumpEdge> explicitJumps;
    std::vector<Diagnostic> diagnostics;
};

class ICfgLowering {
public:
    virtual ~ICfgLowering() = default;
    virtual cfg::Graph lower(const ast::Program& program) = 0;
};

class ICfgLoweringWithMappings {
public:
    virtual ~ICfgLoweringWithMappings() = default;
    virtual LoweringWithMappingsResult lowerWithMappings(const ast::Program& program) = 0;
};

}  // namespace stvcc::ports
