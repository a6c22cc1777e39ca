// IncludeLine and IncludeLineFinder: the "#include" directives of a script text, found without regexes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace stvcc::adapters {

// One "#include" directive as the script preparations find it: a line start (the start of the
// searched text or a line feed), white space, "#", white space, "include", white space, an opening
// mark (double quote or "<"), a name of at least one byte that holds neither closing mark, and the
// first closing mark (double quote or ">"; it need not match the opening one).
struct IncludeLine {
    std::size_t start = 0;      // the line feed before the directive, or the start of the search
    std::size_t nameStart = 0;  // after the opening mark
    std::size_t nameEnd = 0;    // at the closing mark
    std::size_t end = 0;        // after the closing mark, or after the trailing white space when asked
};

// Finds the directives of one text in order. Written out instead of a regular expression so that
// a long script cannot exhaust the stack of a backtracking matcher, and each byte is looked at a
// bounded number of times.
class IncludeLineFinder {
public:
    explicit IncludeLineFinder(std::string_view text) : m_text(text) {}

    // The first directive that starts at or after `from`; `from` counts as a line start. With
    // `wholeLine`, only white space may follow the closing mark up to a line feed or the end of the
    // text, and the directive then ends before the last line feed of that white space (or at the end).
    std::optional<IncludeLine> next(std::size_t from, bool wholeLine = false);

private:
    std::optional<IncludeLine> directiveAt(std::size_t hash, bool wholeLine);
    std::size_t skipSpaces(std::size_t pos) const;
    std::size_t nextClosingMark(std::size_t from);

    std::string_view m_text;
    // No closing mark lies in [m_markFrom, m_markAt): repeated searches from inside it are free.
    std::size_t m_markFrom = 1;
    std::size_t m_markAt = 0;
};

}  // namespace stvcc::adapters
