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

bool textNestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace stvcc::server
