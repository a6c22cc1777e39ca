// The script text preprocessor: comment removal, and the textual preprocessing that pastes includes in.
#include "stvcc/scripts/TextPreprocessor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "stvcc/io/RegularFile.h"
#include "stvcc/scripts/IncludeLines.h"
#include "stvcc/text/PawnComments.h"

namespace stvcc::adapters {

namespace fs = std::filesystem;

// Strips comments from script text and pastes included files into it. Comments go first, so an
// include line inside a comment is never pasted; the private resolveIncludes then walks the
// include lines, looks each file up, reads and strips it, and descends into it with that file's
// own folder as the new base. One set of open files is passed by reference through the whole
// recursion and names the files being pasted at that moment.
std::string TextPreprocessor::removeBlockComments(const std::string& text) const {
    return text::removeBlockComments(text);
}

std::string TextPreprocessor::removeLineComments(const std::string& text) const {
    return text::removeLineComments(text);
}

std::string TextPreprocessor::removeComments(const std::string& text) const {
    return text::removeComments(text);
}

std::string TextPreprocessor::process(const std::string& text, const std::string& baseDir) const {
    return resolveIncludes(removeComments(text), baseDir);
}

std::string TextPreprocessor::resolveIncludes(const std::string& text, const std::string& baseDir) const {
    std::set<std::string> open;
    return resolveIncludes(text, baseDir, open);
}

std::string TextPreprocessor::resolveIncludes(const std::string& text, const std::string& baseDir,
                                              std::set<std::string>& open) const {
    IncludeLineFinder finder(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    // `copied` marks how much of the input has reached the output: the text before each include
    // line is appended verbatim, and the search resumes behind the line.
    while (auto line = finder.next(copied, true)) {
        out.append(text, copied, line->start - copied);
        const std::string name = text.substr(line->nameStart, line->nameEnd - line->nameStart);
        const std::string path = findIncludeFile(name, baseDir);
        std::error_code error;
        // The canonical path makes different spellings of one file share a key, so "a.inc" and
        // "./a.inc" count as the same open file; when it cannot be formed, the path as found
        // serves as the key.
        const fs::path canonical = path.empty() ? fs::path() : fs::weakly_canonical(path, error);
        const std::string key = error ? path : canonical.string();
        // An include that is not found, or whose file is already open, keeps its line unchanged.
        if (path.empty() || open.contains(key)) {
            out.append(text, line->start, line->end - line->start);
        } else {
            open.insert(key);
            const std::string content = removeComments(readFile(path));
            out += resolveIncludes(content, fs::path(path).parent_path().string(), open);
            // The key is released once the file is pasted, so only nesting is blocked: a script
            // that includes the same file twice in a row gets its text twice.
            open.erase(key);
        }
        copied = line->end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

std::string TextPreprocessor::findIncludeFile(const std::string& name, const std::string& baseDir) const {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::error_code error;
    // An empty base is skipped, since joining it would yield a path relative to the process's
    // current directory.
    if (!baseDir.empty()) {
        const fs::path candidate = fs::path(baseDir) / relative;
        if (fs::exists(candidate, error) && !error) {
            return candidate.string();
        }
    }
    for (const std::string& directory : m_includePaths) {
        const fs::path candidate = fs::path(directory) / relative;
        if (fs::exists(candidate, error) && !error) {
            return candidate.string();
        }
    }
    return {};
}

// An include that cannot be read, or that is a FIFO or a device, reads as empty.
std::string TextPreprocessor::readFile(const std::string& path) {
    std::string text;
    if (io::readRegularFile(path, text) != io::FileReadFailure::None) {
        return {};
    }
    return text;
}

}  // namespace stvcc::adapters
