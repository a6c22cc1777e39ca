/*
 * Measures JSON nesting with an explicit stack of containers, so a very deep document cannot
 * exhaust the call stack.
 */
#include "stvcc/server/GraphDepth.h"

#include <utility>
#include <vector>

namespace stvcc::server {

bool nestsDeeperThan(const nlohmann::json& value, std::size_t limit) {
    // Containers still to visit, each with its own depth.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (!node->is_structured()) {
            continue;
        }
        // The root container has depth 1: with limit 2, [[1]] passes and [[[]]] stops the walk at
        // depth 3.
        if (depth > limit) {
            return true;
        }
        for (const nlohmann::json& member : *node) {
            if (member.is_structured()) {
                open.emplace_back(&member, depth + 1);
            }
        }
    }
    return false;
}

}  // namespace stvcc::server
