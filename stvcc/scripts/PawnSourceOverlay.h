// PawnSourceOverlay: serves the compiler core prepared copies of the files a script includes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/pawn/CompileJob.h"
#include "stvcc/scripts/PawnSourceTransformer.h"

namespace stvcc::adapters {

// Serves the compiler core prepared copies of the files a script includes: the core asks for every
// source it opens, and gets back the path of a transformed copy written into the working directory.
// One overlay serves one compilation.
class PawnSourceOverlay {
public:
    // Creates the working directory when it is missing (a filesystem error when that fails).
    PawnSourceOverlay(const std::string& workDir, const PawnSourceTransformOptions& options, const VariableIndexMap& map);

    PawnSourceOverlay(const PawnSourceOverlay&) = delete;
    PawnSourceOverlay& operator=(const PawnSourceOverlay&) = delete;

    // A path that is never rewritten (the working files).
    void addExcludedPath(const std::string& path);
    // The hook to hand the core; it refers to this overlay, which must outlive it.
    pawn::SourceRewriteFn getRewriteFunction();

    std::optional<std::string> rewritePath(const std::string& path);
    // The copy written for a file, or empty when the file is not rewritten.
    std::string transformFile(const std::string& path);

    // Copies that could not be written whole, one text each: the compilation they belong to must
    // not stand, since the core would have read the file untransformed.
    const std::vector<std::string>& writeErrors() const { return m_writeErrors; }

    static bool isTextFile(const std::string& content);
    static std::string generateTempFilename(const std::string& path);

private:
    static constexpr std::size_t kMaxRemembered = 1000;

    std::string m_workDir;
    PawnSourceTransformer m_transformer;
    std::map<std::string, std::string> m_rewritten;
    std::set<std::string> m_excluded;
    std::vector<std::string> m_writeErrors;
};

}  // namespace stvcc::adapters
