// Preparing Pawn source for the compiler core, every change keeping the line count.
#include "stvcc/scripts/PawnSourceTransformer.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "stvcc/scripts/IncludeLines.h"
#include "stvcc/scripts/VariableSubstitution.h"
#include "stvcc/text/Cp1251.h"
#include "stvcc/text/PawnComments.h"
#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters {

namespace fs = std::filesystem;

namespace {

// "^[ \t]*#[ \t]*(include|tryinclude|file)\b" on one line.
bool namesFile(std::string_view line) {
    // Only blanks and tabs are skipped, never a line feed, so the directive has to stand on the
    // line that was passed in.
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
            // The word must end here: "#include<a>" counts, "#includes" does not. The first match
            // can decide at once because none of the three words begins with another.
            return end >= line.size() || !text::pawn_scan::isWordChar(line[end]);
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
    // End of the last directive handled, and the place where the next search begins. The text
    // between directives is copied unchanged, so whatever follows a closing mark, line feeds
    // included, survives.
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
        // The line feed stays with its line, so joining the pieces keeps the line count: "a\nb" is
        // handled as "a\n" and "b".
        const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
        const std::string line = text.substr(start, end - start);
        // The decision covers the whole line, so a comment or other text after the file name also
        // keeps its original bytes.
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
        // The finder's positions count from the start of the text, while the directive begins at
        // line.start. With start 100 and nameStart 110, the name begins at offset 10. One
        // character replaces one, so the length does not change.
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
        // A name that is not found stays exactly as written, with its own marks.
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
    // The error codes keep the filesystem calls from throwing: a candidate that cannot be examined
    // or resolved counts as not found, and the search goes on to the next directory.
    auto existing = [](const fs::path& candidate) -> std::string {
        std::error_code error;
        if (!fs::exists(candidate, error) || error) {
            return {};
        }
        const fs::path canonical = fs::canonical(candidate, error);
        return error ? std::string() : canonical.string();
    };
    // The first hit wins: baseDir comes before the include paths, and those are tried in their
    // given order. Joining with an absolute name drops the directory, so such a name is tested as
    // it stands.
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
    // Comments go first, so that an include line or accessor call inside one is gone before the
    // later steps look for them. When removal is turned off, those steps run over the commented
    // text as well.
    if (m_removeComments) {
        text = text::removeComments(text);
    }
    if (!filePath.empty()) {
        text = normalizeBackslashesInIncludes(text);
    }
    // The result is still in the source's encoding. encodeForCompiler has to come after this,
    // since it may turn the text into single-byte characters; PawnSourceOverlay::transformFile
    // calls the two in that order.
    return substituteVariables(text);
}

}  // namespace stvcc::adapters
