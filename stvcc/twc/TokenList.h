// The tokens of one program text, held compactly as kinds and byte ranges of the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/twc/TokenKind.h"

namespace stvcc::twc {

// The tokens of one program text, held compactly: a token is its kind and its byte range. Its
// text is a view of the source, which must outlive the list, and its span is made when asked for,
// from the one copy of the file name and a table of line starts. Texts and spans are those a
// TwcToken of the same token holds.
class TokenList {
public:
    TokenList() = default;
    TokenList(std::string_view source, FileName fileName);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    TokenKind kind(std::size_t index) const {
        return static_cast<TokenKind>(m_chunks[index >> CHUNK_BITS].kinds[index & CHUNK_MASK]);
    }
    std::string_view text(std::size_t index) const {
        const TokenKind tokenKind = kind(index);
        if (tokenKind == TokenKind::Newline || tokenKind == TokenKind::Duration) return madeOrBreakText(index);
        const Range at = range(index);
        return {m_source.data() + at.begin, static_cast<std::size_t>(at.end - at.begin)};
    }
    Span span(std::size_t index) const;
    // The span of a byte range of the source.
    Span spanOfRange(std::uint64_t begin, std::uint64_t end) const;
    const FileName& fileName() const { return m_fileName; }

    void add(TokenKind kind, std::uint64_t begin, std::uint64_t end) {
        const std::size_t at = m_size & CHUNK_MASK;
        if (at == 0) addChunk();
        m_tailKinds[at] = static_cast<std::uint8_t>(kind);
        if (m_wide) {
            m_tailRanges[at] = {begin, end};
        } else {
            m_tailNarrowRanges[at] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
        }
        ++m_size;
    }
    // A token whose text the lexer made (a duration in milliseconds) rather than found.
    void addMade(TokenKind kind, std::uint64_t begin, std::uint64_t end, std::string text);
    // Frees the tokens before the index, which are never read again: a reader that is done with
    // them keeps only what lies ahead. Tokens are freed in whole chunks.
    void releaseBefore(std::size_t index);

private:
    struct Range {
        std::uint64_t begin;
        std::uint64_t end;
    };
    struct NarrowRange {
        std::uint32_t begin;
        std::uint32_t end;
    };

    // Tokens are stored in chunks of a fixed count, so that the list grows without copying and
    // frees what its reader has passed. A chunk's arrays are left uninitialised until written.
    static constexpr std::size_t CHUNK_BITS = 14;
    static constexpr std::size_t CHUNK_MASK = (std::size_t{1} << CHUNK_BITS) - 1;
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> kinds;
        std::unique_ptr<NarrowRange[]> narrowRanges;
        std::unique_ptr<Range[]> ranges;
    };
    // Starts the chunk that the next token goes into.
    void addChunk();

    Range range(std::size_t index) const {
        const Chunk& chunk = m_chunks[index >> CHUNK_BITS];
        const std::size_t at = index & CHUNK_MASK;
        if (m_wide) return chunk.ranges[at];
        return {chunk.narrowRanges[at].begin, chunk.narrowRanges[at].end};
    }
    std::pair<std::uint32_t, std::uint32_t> lineAndColumn(std::uint64_t offset) const;
    // The text of a line break or a duration, which may not be the source's.
    std::string_view madeOrBreakText(std::size_t index) const;

    std::string_view m_source;
    FileName m_fileName;
    // Offsets of a text below 4 GiB take 32 bits each.
    bool m_wide = false;
    std::vector<Chunk> m_chunks;
    std::size_t m_size = 0;
    std::size_t m_released = 0;  // chunks freed
    // The arrays of the last chunk, which add writes.
    std::uint8_t* m_tailKinds = nullptr;
    NarrowRange* m_tailNarrowRanges = nullptr;
    Range* m_tailRanges = nullptr;
    // Offset of the first byte of every line; the first line starts at 0.
    std::vector<std::uint64_t> m_lineStarts;
    // Made texts by token index, in index order.
    std::vector<std::pair<std::size_t, std::string>> m_madeTexts;
    // The line of the last look-up: spans are mostly asked for in source order.
    mutable std::size_t m_lineHint = 0;
};

}  // namespace stvcc::twc
