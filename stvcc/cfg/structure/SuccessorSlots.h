// SuccessorSlots: each action's Next, or Then and Else, targets by dense id.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::cfg {

// Per action, by the index's dense ids: one slot for a plain action (its Next target), two for a
// two-way action (Then target, Else target); ChainIndex::NONE in a slot leaves the chain.
struct SuccessorSlots {
    std::vector<std::uint8_t> counts;          // 0 for ids that are not actions
    std::vector<std::array<int, 2>> targets;
};

// The successor slots of the indexed chain graph whose two-way actions are `conditionals`.
// Throws std::invalid_argument when the graph cannot be read as slots (duplicate ids, unknown
// nodes, an edge kind that does not fit its action, two edges in one slot, a missing entry).
SuccessorSlots successors(const ChainIndex& index, const std::set<std::string>& conditionals);

}  // namespace stvcc::cfg
