// Comment removal from Pawn source text: one scan that tracks strings and both comment kinds.
#include "stvcc/text/PawnComments.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace stvcc::text {

namespace {

// Both comment kinds and double-quoted strings are always tracked, so a marker inside
// one of them is never mistaken for the start of another. Text between marks is copied or
// dropped as a whole run: going byte by byte was most of a script's preparation.
std::string stripComments(const std::string& text, bool removeBlock, bool removeLine) {
    const std::string_view view(text);
    const std::size_t size = view.size();
    std::string out;
    out.reserve(size);
    const auto keep = [&](std::size_t from, std::size_t to) { out.append(view.substr(from, to - from)); };
    std::size_t i = 0;
    while (i < size) {
        std::size_t mark = i;
        while (mark < size && view[mark] != '"' && view[mark] != '/') {
            ++mark;
        }
        keep(i, mark);
        i = mark;
        if (i == size) {
            break;
        }
        const char next = i + 1 < size ? view[i + 1] : '\0';
        if (view[i] == '"') {
            // A string ends at its closing quote or at the line feed; a backslash escapes either.
            std::size_t j = i + 1;
            while (j < size && view[j] != '"' && view[j] != '\n') {
                j += view[j] == '\\' && j + 1 < size ? 2 : 1;
            }
            const std::size_t end = std::min(j + 1, size);
            keep(i, end);
            i = end;
        } else if (next == '*') {
            const std::size_t close = view.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? size : close + 2;
            if (removeBlock) {
                out.append(static_cast<std::size_t>(std::count(view.begin() + static_cast<std::ptrdiff_t>(i),
                                                               view.begin() + static_cast<std::ptrdiff_t>(end), '\n')),
                           '\n');
            } else {
                keep(i, end);
            }
            i = end;
        } else if (next == '/') {
            // The line feed that ends the comment is code again.
            const std::size_t feed = std::min(view.find('\n', i + 2), size);
            if (!removeLine) {
                keep(i, feed);
            }
            i = feed;
        } else {
            keep(i, i + 1);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string removeBlockComments(const std::string& text) { return stripComments(text, true, false); }

std::string removeLineComments(const std::string& text) { return stripComments(text, false, true); }

std::string removeComments(const std::string& text) { return stripComments(text, true, true); }

}  // namespace stvcc::text
