// Runs the three graph checks over a lowered program and gathers their findings in order.
#include "stvcc/cfg/GraphChecks.h"

#include <iterator>

#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

Diagnostics runGraphChecks(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols,
                           const schema::SchemaIndex* index) {
    // Reachability and integrity share each chain's index; their findings still come check by check.
    schema::SchemaIndexInUse blocks(index);
    blocks.start(schema);
    Diagnostics found;
    Diagnostics integrity;
    // One index and one set of working arrays serve every chain in turn.
    cfg::ChainIndex chainIndex;
    ReachabilityScratch reachability;
    IntegrityScratch repeats;
    for (const cfg::ChainGraph& chain : graph.chains) {
        chainIndex.rebuild(chain);
        checkChainReachability(chain, chainIndex, *blocks, found, reachability);
        checkChainIntegrity(chain, chainIndex, integrity, repeats);
    }
    found.insert(found.end(), std::make_move_iterator(integrity.begin()), std::make_move_iterator(integrity.end()));
    Diagnostics ranges = RangePass(&*blocks).validate(graph, schema, symbols);
    found.insert(found.end(), std::make_move_iterator(ranges.begin()), std::make_move_iterator(ranges.end()));
    return found;
}

}  // namespace stvcc::adapters::validators
