// Finding the #include and #tryinclude lines of Pawn source text.
#include "stvcc/scripts/IncludeLines.h"

#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters {

// Walks source text line by line for include directives and reports each one as offsets into that
// text. The search skips white space to a possible "#", tests the directive there, and on a
// mismatch goes on from the next line feed. The finder remembers its last closing mark between
// calls.
std::size_t IncludeLineFinder::skipSpaces(std::size_t pos) const { return text::pawn_scan::skipSpaces(m_text, pos); }

std::size_t IncludeLineFinder::nextClosingMark(std::size_t from) {
    // No mark lies between m_markFrom and m_markAt, so a start inside that range has the same
    // answer without another scan.
    if (from >= m_markFrom && from <= m_markAt) {
        return m_markAt;
    }
    const std::size_t found = m_text.find_first_of("\">", from);
    m_markFrom = from;
    m_markAt = found == std::string_view::npos ? m_text.size() : found;
    return m_markAt;
}

std::optional<IncludeLine> IncludeLineFinder::directiveAt(std::size_t hash, bool wholeLine) {
    constexpr std::string_view keyword = "include";
    if (hash >= m_text.size() || m_text[hash] != '#') {
        return std::nullopt;
    }
    std::size_t pos = skipSpaces(hash + 1);
    if (m_text.substr(pos, keyword.size()) != keyword) {
        return std::nullopt;
    }
    pos = skipSpaces(pos + keyword.size());
    if (pos >= m_text.size() || (m_text[pos] != '"' && m_text[pos] != '<')) {
        return std::nullopt;
    }
    IncludeLine line;
    line.nameStart = pos + 1;
    line.nameEnd = nextClosingMark(line.nameStart);
    // A missing mark comes back as the text size; an empty name is refused too.
    if (line.nameEnd >= m_text.size() || line.nameEnd == line.nameStart) {
        return std::nullopt;
    }
    line.end = line.nameEnd + 1;
    if (wholeLine) {
        const std::size_t spaceEnd = skipSpaces(line.end);
        if (spaceEnd < m_text.size()) {
            // The white space may span several lines. The end moves to its last line feed, which
            // stays outside: after "<a>", two spaces and two feeds advance it by 3. Other text
            // before a feed refuses the match.
            const std::size_t feed = m_text.substr(line.end, spaceEnd - line.end).rfind('\n');
            if (feed == std::string_view::npos) {
                return std::nullopt;
            }
            line.end += feed;
        } else {
            line.end = spaceEnd;
        }
    }
    return line;
}

std::optional<IncludeLine> IncludeLineFinder::next(std::size_t from, bool wholeLine) {
    std::size_t start = from;
    while (start <= m_text.size()) {
        // Every line start inside the same run of white space reaches the same "#", and fares alike.
        const std::size_t hash = skipSpaces(start);
        if (auto line = directiveAt(hash, wholeLine)) {
            // This is where the search of this line began, so it can lie before the "#" and its
            // leading white space.
            line->start = start;
            return line;
        }
        // Searching from hash skips lines already passed as white space.
        start = m_text.find('\n', hash);
        if (start == std::string_view::npos) {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace stvcc::adapters
