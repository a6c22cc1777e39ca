// The diagram's chains found: each head and the objects its numbered lines lead to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stvcc::adapters {

// One chain of the diagram, by its objects' indices in "diagramObjects".
struct TwsChainInfo {
    std::int32_t headIndex = -1;
    std::string triggerName;
    std::vector<std::int32_t> objectIndices;  // walk order; the head first
};

// Every chain of the diagram objects, in the order of their heads.
std::vector<TwsChainInfo> findChains(const nlohmann::json& objects);
// The same, stopping once the chains hold `maxObjects` objects in all; `exceeded` says whether
// they did.
std::vector<TwsChainInfo> findChainsWithin(const nlohmann::json& objects, std::size_t maxObjects, bool& exceeded);

}  // namespace stvcc::adapters
