#include "stvcc/cfg/GraphChecks.h"

#include <initializer_list>

#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"

namespace stvcc::adapters::validators {

Diagnostics runGraphChecks(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) {
    ReachabilityPass reachability;
    CfgIntegrityPass integrity;
    RangePass range;
    Diagnostics found;
    for (ports::validators::ICfgValidator* check :
         std::initializer_list<ports::validators::ICfgValidator*>{&reachability, &integrity, &range}) {
        const Diagnostics more = check->validate(graph, schema, symbols);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

}  // namespace stvcc::adapters::validators
