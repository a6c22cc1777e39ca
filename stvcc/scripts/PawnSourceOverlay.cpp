// Writing prepared copies of included files into the working folder and naming them for the core.
#include "stvcc/scripts/PawnSourceOverlay.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "stvcc/io/RegularFile.h"
#include "stvcc/scripts/WorkingFiles.h"

namespace stvcc::adapters {

namespace fs = std::filesystem;

// Gives the compiler core a transformed copy in place of a source file it opens. The hook from
// getRewriteFunction leads to rewritePath, which resolves the path, turns away missing and
// excluded files, answers repeats from m_rewritten and otherwise has transformFile write a copy
// into m_workDir. An empty optional means that there is no replacement. Failed writes gather in
// m_writeErrors, so that list is complete only once the core has run.
PawnSourceOverlay::PawnSourceOverlay(const std::string& workDir, const PawnSourceTransformOptions& options,
                                     const VariableIndexMap& map)
    : m_workDir(workDir), m_transformer(options, map) {
    fs::create_directories(m_workDir);
}

void PawnSourceOverlay::addExcludedPath(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    // A path that cannot be resolved, such as a file not yet written, is stored as given. It then
    // matches in rewritePath only if it already equals the canonical form.
    m_excluded.insert(error ? path : canonical.string());
}

pawn::SourceRewriteFn PawnSourceOverlay::getRewriteFunction() {
    return [this](const std::string& path) { return rewritePath(path); };
}

std::optional<std::string> PawnSourceOverlay::rewritePath(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        return std::nullopt;
    }
    // The canonical path is the key for both the exclusions and the remembered copies, so two
    // spellings of one file share one entry.
    const std::string canonical = fs::canonical(path, error).string();
    if (error || m_excluded.contains(canonical)) {
        return std::nullopt;
    }
    if (const auto known = m_rewritten.find(canonical); known != m_rewritten.end()) {
        return known->second;
    }
    std::string copy = transformFile(canonical);
    if (copy.empty()) {
        return std::nullopt;
    }
    // Once the map is full, a new file is transformed again on each request. Its copy lands under
    // the same name, since the name depends on the path alone.
    if (m_rewritten.size() < kMaxRemembered) {
        m_rewritten.emplace(canonical, copy);
    }
    return copy;
}

std::string PawnSourceOverlay::transformFile(const std::string& path) {
    std::string content;
    if (io::readRegularFile(path, content) != io::FileReadFailure::None || !isTextFile(content)) {
        return {};
    }
    const std::string prepared = m_transformer.transform(content, path);
    const std::string copy = (fs::path(m_workDir) / generateTempFilename(path)).string();
    if (std::string failed = writeWorkingFile(copy, PawnSourceTransformer::encodeForCompiler(prepared));
        !failed.empty()) {
        m_writeErrors.push_back(std::move(failed));
        return {};
    }
    return copy;
}

bool PawnSourceOverlay::isTextFile(const std::string& content) {
    const std::size_t checked = std::min<std::size_t>(content.size(), 8192);
    // Without a zero byte find gives npos, which passes for every size, the empty file included. A
    // zero byte at 8192 or later passes too.
    return content.find('\0') >= checked;
}

std::string PawnSourceOverlay::generateTempFilename(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the
        // hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    const fs::path asPath(path);
    std::string extension = asPath.extension().string();
    if (extension.empty()) {
        extension = ".p";
    }
    std::string stem;
    for (const char c : asPath.stem().string()) {
        if (stem.size() == 32) {
            break;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            stem += c;
        }
    }
    if (stem.empty()) {
        stem = "file";
    }
    // The fixed parts, a full stem of 32 and eight hash digits take 49 characters, which leaves 14
    // for the extension before the terminator; snprintf cuts the rest.
    char name[64];
    std::snprintf(name, sizeof name, "overlay_%s_%08llx%s", stem.c_str(),
                  static_cast<unsigned long long>(hash & 0xFFFFFFFFull), extension.c_str());
    return name;
}

}  // namespace stvcc::adapters
