#include "stvcc/adapters/PawnSourceTransformer.h"

namespace stvcc::adapters {

namespace {

enum class ScanState { Code, String, Block, Line };

// Both comment kinds and double-quoted strings are always tracked, so a marker inside
// one of them is never mistaken for the start of another.
std::string stripComments(const std::string& text, bool removeBlock, bool removeLine) {
    std::string out;
    out.reserve(text.size());
    ScanState state = ScanState::Code;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        const char next = i + 1 < size ? text[i + 1] : '\0';
        switch (state) {
            case ScanState::Code:
                if (c == '"') {
                    out += c;
                    state = ScanState::String;
                } else if (c == '/' && next == '*') {
                    if (!removeBlock) {
                        out += c;
                        out += next;
                    }
                    ++i;
                    state = ScanState::Block;
                } else if (c == '/' && next == '/') {
                    if (!removeLine) {
                        out += c;
                        out += next;
                    }
                    ++i;
                    state = ScanState::Line;
                } else {
                    out += c;
                }
                break;
            case ScanState::String:
                if (c == '\\' && next != '\0') {
                    out += c;
                    out += next;
                    ++i;
                } else {
                    out += c;
                    if (c == '"' || c == '\n') {
                        state = ScanState::Code;
                    }
                }
                break;
            case ScanState::Block:
                if (c == '*' && next == '/') {
                    if (!removeBlock) {
                        out += c;
                        out += next;
                    }
                    ++i;
                    state = ScanState::Code;
                } else if (!removeBlock || c == '\n') {
                    out += c;
                }
                break;
            case ScanState::Line:
                if (c == '\n') {
                    out += c;
                    state = ScanState::Code;
                } else if (!removeLine) {
                    out += c;
                }
                break;
        }
    }
    return out;
}

}  // namespace

std::string PawnSourceTransformer::removeBlockComments(const std::string& text) {
    return stripComments(text, true, false);
}

std::string PawnSourceTransformer::removeLineComments(const std::string& text) {
    return stripComments(text, false, true);
}

}  // namespace stvcc::adapters
