/*
 * Holds version numbers and graph kinds and modes as compile-time constants, and a helper that
 * copies a range of texts, such as those lists, into a JSON array in the same order.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stvcc::server {

// What the server announces beside its capabilities; constants of the build.
inline constexpr std::string_view PROFILE_VERSION = "1.0.0";
inline constexpr int READONLY_GRAPH_VERSION = 1;
inline constexpr std::array<std::string_view, 3> GRAPH_KINDS{"structured", "readonly", "flat"};
inline constexpr std::array<std::string_view, 2> GRAPH_MODES{"structured", "flat"};

template <typename Texts>
nlohmann::json textArray(const Texts& texts) {
    // Starts as an explicit array, so an empty range gives [] and not null.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& text : texts) {
        array.push_back(std::string(text));
    }
    return array;
}

}  // namespace stvcc::server
