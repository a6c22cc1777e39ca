// Records where each line of a script text starts and finds the line of an offset.
#include "qorcc/infrastructure/SourceLineIndex.h"

#include <algorithm>

namespace qorcc::infrastructure {

SourceLineIndex::SourceLineIndex(std::string_view text) {
    starts_.reserve(text.size() / 32 + 8);
    starts_.push_back(0);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') {
            if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
            starts_.push_back(at + 1);
        } else if (text[at] == '\n') {
            starts_.push_back(at + 1);
        }
    }
}

std::size_t SourceLineIndex::lineOf(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
}

}  // namespace qorcc::infrastructure
