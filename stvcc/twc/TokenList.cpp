// The tokens of one program text, held compactly as kinds and byte ranges of the source.
#include "stvcc/twc/TokenList.h"

#include <algorithm>
#include <cstring>

namespace stvcc::twc {

// Records the offset at which each line starts, beginning with 0, in ascending order as
// lineAndColumn's binary search needs. "a\nb" gives 0 and 2. Sources whose offsets may not fit 32
// bits are marked wide.
TokenList::TokenList(std::string_view source, FileName fileName)
    : m_source(source), m_fileName(std::move(fileName)), m_wide(source.size() > UINT32_MAX) {
    m_lineStarts.push_back(0);
    const char* const begin = source.data();
    const char* const end = begin + source.size();
    for (const char* at = begin; at != end;) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (found == nullptr) break;
        at = static_cast<const char*>(found) + 1;
        m_lineStarts.push_back(static_cast<std::uint64_t>(at - begin));
    }
}

// Adds storage for CHUNK_MASK + 1 tokens and points the tail pointers at it. Only one kind of
// range array is allocated, chosen by m_wide, so the other pointer must not be used.
void TokenList::addChunk() {
    Chunk& chunk = m_chunks.emplace_back();
    chunk.kinds.reset(new std::uint8_t[CHUNK_MASK + 1]);
    m_tailKinds = chunk.kinds.get();
    if (m_wide) {
        chunk.ranges.reset(new Range[CHUNK_MASK + 1]);
        m_tailRanges = chunk.ranges.get();
    } else {
        chunk.narrowRanges.reset(new NarrowRange[CHUNK_MASK + 1]);
        m_tailNarrowRanges = chunk.narrowRanges.get();
    }
}

// Frees the chunks that lie wholly before index; the chunk holding index stays, as the shift
// rounds down. Freed chunks are replaced by empty ones, not erased, so later chunks keep their
// places, but the tokens in them can no longer be read.
void TokenList::releaseBefore(std::size_t index) {
    const std::size_t whole = std::min(index, m_size) >> CHUNK_BITS;
    for (; m_released < whole; ++m_released) m_chunks[m_released] = Chunk();
}

// The text is stored under m_size before add runs, while that is still the new token's index.
// Entries are thus in index order, which the binary search in madeOrBreakText relies on.
void TokenList::addMade(TokenKind kind, std::uint64_t begin, std::uint64_t end, std::string text) {
    m_madeTexts.emplace_back(m_size, std::move(text));
    add(kind, begin, end);
}

std::string_view TokenList::madeOrBreakText(std::size_t index) const {
    const Range range = this->range(index);
    // A line break that ends a statement has no text of its own.
    if (range.begin == range.end && kind(index) == TokenKind::Newline) return "\\n";
    // A duration with no stored text falls through to its bytes in the source.
    if (kind(index) == TokenKind::Duration) {
        const auto made = std::lower_bound(m_madeTexts.begin(), m_madeTexts.end(), index,
                                           [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
        if (made != m_madeTexts.end() && made->first == index) return made->second;
    }
    return m_source.substr(range.begin, range.end - range.begin);
}

std::pair<std::uint32_t, std::uint32_t> TokenList::lineAndColumn(std::uint64_t offset) const {
    // A line owns its offsets up to the next line's start, its line feed included. The last line
    // has no upper bound, so the offset just past the source is found too.
    auto holds = [&](std::size_t line) {
        return line < m_lineStarts.size() && m_lineStarts[line] <= offset &&
               (line + 1 == m_lineStarts.size() || offset < m_lineStarts[line + 1]);
    };
    // Spans are mostly asked for in source order: the hint's line or one of the few after it.
    std::size_t line = m_lineHint;
    const std::size_t nearEnd = line + 4;
    while (line < nearEnd && !holds(line)) ++line;
    // None of the four lines tried holds the offset, which may also lie before the hint. The
    // search finds the first start beyond it and steps back one; the start at 0 ensures there is a
    // line to step back to.
    if (line == nearEnd) {
        line = static_cast<std::size_t>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset) -
                                        m_lineStarts.begin()) -
               1;
    }
    // The hint only shortens the next search and never changes its answer.
    m_lineHint = line;
    return {static_cast<std::uint32_t>(line + 1), static_cast<std::uint32_t>(offset - m_lineStarts[line] + 1)};
}

Span TokenList::spanOfRange(std::uint64_t begin, std::uint64_t end) const {
    // The start is looked up first, so the search for the end begins at the start's line.
    const auto [startLine, startCol] = lineAndColumn(begin);
    const auto [endLine, endCol] = lineAndColumn(end);
    return Span{m_fileName, begin, end, startLine, startCol, endLine, endCol};
}

Span TokenList::span(std::size_t index) const {
    const Range at = range(index);
    return spanOfRange(at.begin, at.end);
}

}  // namespace stvcc::twc
