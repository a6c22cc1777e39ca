// The index of where the lines of a script text start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qorcc::infrastructure {

// Where the lines of a script text start. A break is CR LF, a lone LF or a lone CR; a text that
// ends with a break has an empty last line. Lines count from 1.
class SourceLineIndex {
public:
    explicit SourceLineIndex(std::string_view text);

    std::size_t lineCount() const { return starts_.size(); }

    // The offset where a line starts; `line` runs from 1 to lineCount().
    std::size_t lineStart(std::size_t line) const { return starts_[line - 1]; }

    // The line that holds a byte: the last one starting at or before it.
    std::size_t lineOf(std::size_t offset) const;

private:
    std::vector<std::size_t> starts_;
};

}  // namespace qorcc::infrastructure
