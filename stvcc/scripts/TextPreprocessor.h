// TextPreprocessor: comment removal for scripts and textual preprocessing that pastes includes in.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace stvcc::adapters {

// The script compiler's text preprocessor: comment removal on the compile road, and a complete
// textual preprocessing that pastes included files in (the compiler core resolves includes itself
// on the road).
class TextPreprocessor {
public:
    explicit TextPreprocessor(const std::vector<std::string>& includePaths) : m_includePaths(includePaths) {}

    std::string removeBlockComments(const std::string& text) const;
    std::string removeLineComments(const std::string& text) const;
    std::string removeComments(const std::string& text) const;
    // Comments removed, then every #include that stands alone on its line pasted in.
    std::string process(const std::string& text, const std::string& baseDir) const;
    std::string resolveIncludes(const std::string& text, const std::string& baseDir) const;
    // baseDir joined with the name, else the first include path that has it, else empty.
    std::string findIncludeFile(const std::string& name, const std::string& baseDir) const;
    static std::string readFile(const std::string& path);

private:
    // `open` holds the files being pasted, so a file that includes itself, directly or through
    // others, keeps its include line instead of recursing without end.
    std::string resolveIncludes(const std::string& text, const std::string& baseDir, std::set<std::string>& open) const;

    std::vector<std::string> m_includePaths;
};

}  // namespace stvcc::adapters
