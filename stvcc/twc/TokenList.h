#pragma once

#include <cstddef>
#include <cstdint>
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

    std::size_t size() const { return m_kinds.size(); }
    bool empty() const { return m_kinds.empty(); }
    TokenKind kind(std::size_t index) const { return static_cast<TokenKind>(m_kinds[index]); }
    std::string_view text(std::size_t index) const;
    Span span(std::size_t index) const;
    // The span of a byte range of the source.
    Span spanOfRange(std::uint64_t begin, std::uint64_t end) const;
    const FileName& fileName() const { return m_fileName; }

    void add(TokenKind kind, std::uint64_t begin, std::uint64_t end);
    // A token whose text the lexer made (a duration in milliseconds) rather than found.
    void addMade(TokenKind kind, std::uint64_t begin, std::uint64_t end, std::string text);
    void reserve(std::size_t tokens);

private:
    struct Range {
        std::uint64_t begin;
        std::uint64_t end;
    };
    struct NarrowRange {
        std::uint32_t begin;
        std::uint32_t end;
    };

    Range range(std::size_t index) const {
        if (m_wide) return m_ranges[index];
        return {m_narrowRanges[index].begin, m_narrowRanges[index].end};
    }
    std::pair<std::uint32_t, std::uint32_t> lineAndColumn(std::uint64_t offset) const;

    std::string_view m_source;
    FileName m_fileName;
    std::vector<std::uint8_t> m_kinds;
    // Offsets of a text below 4 GiB take 32 bits each.
    bool m_wide = false;
    std::vector<NarrowRange> m_narrowRanges;
    std::vector<Range> m_ranges;
    // Offset of the first byte of every line; the first line starts at 0.
    std::vector<std::uint64_t> m_lineStarts;
    // Made texts by token index, in index order.
    std::vector<std::pair<std::size_t, std::string>> m_madeTexts;
    // The line of the last look-up: spans are mostly asked for in source order.
    mutable std::size_t m_lineHint = 0;
};

}  // namespace stvcc::twc
