// Unique chain names: the first free name_2, name_3, ... and ChainNamer, which gives them page by page.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stvcc/ast/Program.h"

namespace stvcc::ast {

// `name` itself when no chain has it, else the first free of name_2, name_3, ...
std::string uniqueChainName(const std::string& name, const std::vector<Chain>& chains);

// Names the chains of one page as they are added: the names uniqueChainName gives for the chains
// placed so far, at a cost that does not grow with their number.
class ChainNamer {
public:
    std::string take(const std::string& name);

private:
    std::unordered_set<std::string> m_taken;
    // Per base name, the suffix to try first: every smaller one is taken already, as names are
    // only ever added.
    std::unordered_map<std::string, unsigned long> m_nextSuffix;
};

}  // namespace stvcc::ast
