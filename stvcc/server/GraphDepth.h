#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace stvcc::server {

// How deep a graph document may nest. The editor graph nests one level of bodies per structured
// statement, and programs nest at most 200 statements; writing and reading JSON recurse per
// level, so deeper documents are refused before either touches them.
inline constexpr std::size_t MAX_GRAPH_DEPTH = 1000;

// True when the value nests arrays and objects deeper than `limit` (without recursing); text is
// judged by stvcc::io::jsonTextNestsDeeperThan.
bool nestsDeeperThan(const nlohmann::json& value, std::size_t limit);

}  // namespace stvcc::server
