// Looking a word up among the reserved words of program text.
#include "stvcc/config/TwcKeywords.h"

#include <unordered_map>

namespace stvcc::config {

std::optional<std::size_t> twcKeywordIndex(std::string_view word) {
    static const std::unordered_map<std::string_view, std::size_t> index = [] {
        std::unordered_map<std::string_view, std::size_t> table;
        for (std::size_t i = 0; i < TWC_KEYWORDS.size(); ++i) table.emplace(TWC_KEYWORDS[i], i);
        return table;
    }();
    const auto found = index.find(word);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

}  // namespace stvcc::config
