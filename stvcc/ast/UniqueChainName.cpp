// Picking a chain name no other chain has, by a list scan or by the incremental ChainNamer.
#include "stvcc/ast/UniqueChainName.h"

#include <set>

namespace stvcc::ast {

// Both ways try the bare name first, then name_2, name_3 and so on; uniqueChainName rebuilds its
// set of names on each call, while ChainNamer remembers the names it gave and a next suffix per
// base name.
std::string uniqueChainName(const std::string& name, const std::vector<Chain>& chains) {
    std::set<std::string> taken;
    for (const Chain& chain : chains) {
        taken.insert(chain.name);
    }
    if (taken.count(name) == 0) {
        return name;
    }
    for (unsigned long suffix = 2;; ++suffix) {
        std::string candidate = name + "_" + std::to_string(suffix);
        if (taken.count(candidate) == 0) {
            return candidate;
        }
    }
}

std::string ChainNamer::take(const std::string& name) {
    if (m_taken.insert(name).second) {
        return name;
    }
    // A reference into the map, so the increments below persist: after giving a and a_2, the
    // stored suffix is 3.
    unsigned long& suffix = m_nextSuffix.try_emplace(name, 2ul).first->second;
    for (;; ++suffix) {
        std::string candidate = name + "_" + std::to_string(suffix);
        if (m_taken.insert(candidate).second) {
            ++suffix;
            return candidate;
        }
    }
}

}  // namespace stvcc::ast
