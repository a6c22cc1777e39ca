// Pawn source prepared for the compiler core: comments, include lines, variable names, code page.
#pragma once

#include <string>
#include <vector>

#include "stvcc/linear/VariableIndexMap.h"

namespace stvcc::adapters {

struct PawnSourceTransformOptions {
    std::vector<std::string> includePaths;
    bool removeComments = true;
};

// Prepares Pawn source text for the compiler core: comments, include lines, variable names and the
// device code page. Every change keeps the line count, so the compiler's line numbers stay the
// author's.
class PawnSourceTransformer {
public:
    PawnSourceTransformer(const PawnSourceTransformOptions& options, const VariableIndexMap& map)
        : m_includePaths(options.includePaths), m_removeComments(options.removeComments), m_map(map) {}

    // Windows-1251, except the lines that name files (#include, #tryinclude, #file), which the core
    // passes to the file system as they are.
    static std::string encodeForCompiler(const std::string& text);
    // Backslashes in the names of #include lines become slashes.
    static std::string normalizeBackslashesInIncludes(const std::string& text);

    // One included file, as the compiler should read it: comments, include lines, variables.
    std::string transform(const std::string& source, const std::string& filePath) const;
    // Accessor calls with the device numbers of the names they pass.
    std::string substituteVariables(const std::string& text) const;
    // Include lines that name a file this transformer finds, rewritten to its canonical path.
    std::string normalizeIncludes(const std::string& text, const std::string& baseDir) const;
    // The canonical path of the file the name means beside baseDir or along the include paths, or
    // empty.
    std::string findIncludeFile(const std::string& name, const std::string& baseDir) const;

private:
    std::vector<std::string> m_includePaths;
    bool m_removeComments;
    VariableIndexMap m_map;
};

}  // namespace stvcc::adapters
