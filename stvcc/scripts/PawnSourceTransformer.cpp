// Script source preparation: comments, include lines, variable names and the device code page.
#include "stvcc/scripts/PawnSourceTransformer.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "stvcc/scripts/IncludeLines.h"
#include "stvcc/scripts/PawnTextScan.h"
#include "stvcc/scripts/VariableSubstitution.h"
#include "stvcc/text/Cp1251.h"

namespace stvcc::adapters {

namespace fs = std::filesystem;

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

// "^[ \t]*#[ \t]*(include|tryinclude|file)\b" on one line.
bool namesFile(std::string_view line) {
    auto blanks = [&](std::size_t pos) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        return pos;
    };
    std::size_t pos = blanks(0);
    if (pos >= line.size() || line[pos] != '#') {
        return false;
    }
    pos = blanks(pos + 1);
    for (std::string_view word : {"include", "tryinclude", "file"}) {
        if (line.substr(pos, word.size()) == word) {
            const std::size_t end = pos + word.size();
            return end >= line.size() || !pawn_scan::isWordChar(line[end]);
        }
    }
    return false;
}

// Every #include line of the text, its name replaced by what `rewrite` makes of the whole directive
// (the text from the line start to the closing mark).
template <typename Rewrite>
std::string rewriteIncludeLines(const std::string& text, Rewrite rewrite) {
    IncludeLineFinder finder(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (auto line = finder.next(copied)) {
        out.append(text, copied, line->start - copied);
        out += rewrite(std::string_view(text).substr(line->start, line->end - line->start), *line);
        copied = line->end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

std::string PawnSourceTransformer::removeBlockComments(const std::string& text) {
    return stripComments(text, true, false);
}

std::string PawnSourceTransformer::removeLineComments(const std::string& text) {
    return stripComments(text, false, true);
}

std::string PawnSourceTransformer::removeComments(const std::string& text) {
    return stripComments(text, true, true);
}

std::string PawnSourceTransformer::encodeForCompiler(const std::string& text) {
    // ASCII is the same in both encodings, and most scripts hold nothing else.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
        const std::string line = text.substr(start, end - start);
        if (namesFile(line)) {
            out += line;
        } else {
            const std::vector<std::uint8_t> bytes = utf8ToCp1251(line);
            out.append(bytes.begin(), bytes.end());
        }
        start = end;
    }
    return out;
}

std::string PawnSourceTransformer::normalizeBackslashesInIncludes(const std::string& text) {
    return rewriteIncludeLines(text, [&](std::string_view directive, const IncludeLine& line) {
        std::string rewritten(directive);
        const std::size_t nameStart = line.nameStart - line.start;
        std::replace(rewritten.begin() + static_cast<std::ptrdiff_t>(nameStart),
                     rewritten.begin() + static_cast<std::ptrdiff_t>(line.nameEnd - line.start), '\\', '/');
        return rewritten;
    });
}

std::string PawnSourceTransformer::normalizeIncludes(const std::string& text, const std::string& baseDir) const {
    return rewriteIncludeLines(text, [&](std::string_view directive, const IncludeLine& line) {
        const std::string name(directive.substr(line.nameStart - line.start, line.nameEnd - line.nameStart));
        const std::string found = findIncludeFile(name, baseDir);
        if (found.empty()) {
            return std::string(directive);
        }
        // The text up to the opening mark, then the resolved file in double quotes.
        return std::string(directive.substr(0, line.nameStart - line.start - 1)) + "\"" + found + "\"";
    });
}

std::string PawnSourceTransformer::findIncludeFile(const std::string& name, const std::string& baseDir) const {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    auto existing = [](const fs::path& candidate) -> std::string {
        std::error_code error;
        if (!fs::exists(candidate, error) || error) {
            return {};
        }
        const fs::path canonical = fs::canonical(candidate, error);
        return error ? std::string() : canonical.string();
    };
    if (!baseDir.empty()) {
        if (std::string found = existing(fs::path(baseDir) / relative); !found.empty()) {
            return found;
        }
    }
    for (const std::string& directory : m_includePaths) {
        if (std::string found = existing(fs::path(directory) / relative); !found.empty()) {
            return found;
        }
    }
    return {};
}

std::string PawnSourceTransformer::substituteVariables(const std::string& text) const {
    return VariableSubstitution(m_map, PawnVariableSyntax::Accessors).substitute(text);
}

std::string PawnSourceTransformer::transform(const std::string& source, const std::string& filePath) const {
    std::string text = source;
    if (m_removeComments) {
        text = removeComments(text);
    }
    if (!filePath.empty()) {
        text = normalizeBackslashesInIncludes(text);
    }
    return substituteVariables(text);
}

}  // namespace stvcc::adapters
