// Finds the dominant line ending of a text and gives the line break of each ending.
#include "qorcc/domain/LineEnding.h"

#include <cstddef>

namespace qorcc::domain {

LineEnding detectDominantLineEnding(std::string_view text) {
    std::size_t pairs = 0;
    std::size_t bare = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (at > 0 && text[at - 1] == '\r') ++pairs;
        else ++bare;
    }
    return pairs >= 1 && pairs >= bare ? LineEnding::CRLF : LineEnding::LF;
}

std::string_view lineBreak(LineEnding ending) {
    return ending == LineEnding::CRLF ? "\r\n" : "\n";
}

}  // namespace qorcc::domain
