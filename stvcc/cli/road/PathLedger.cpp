// The ledger of a run's paths, compared as files.
#include "stvcc/cli/road/PathLedger.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace stvcc {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> canonicalText(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) {
        return std::nullopt;
    }
    // Resolves links in the part of the path that exists and only normalises the rest, so an
    // output not yet written can be compared too.
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) {
        return std::nullopt;
    }
    return canonical.string();
}

}  // namespace

void PathLedger::reserve(const std::string& path, std::string role) {
    if (path.empty()) {
        return;
    }
    // Duplicates are kept, so the first role reserved for a file wins in roleOf, while rolesOf
    // returns them all in the order reserved.
    m_entries.push_back(Entry{path, std::move(role)});
}

std::string PathLedger::roleOf(const std::string& path) const {
    if (path.empty()) {
        return {};
    }
    for (const Entry& entry : m_entries) {
        if (isSameFile(entry.path, path)) {
            return entry.role;
        }
    }
    return {};
}

std::vector<std::string> PathLedger::rolesOf(const std::string& path) const {
    std::vector<std::string> roles;
    if (path.empty()) {
        return roles;
    }
    for (const Entry& entry : m_entries) {
        if (isSameFile(entry.path, path)) {
            roles.push_back(entry.role);
        }
    }
    return roles;
}

bool isSameFile(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) {
        return false;
    }
    std::error_code error;
    // Matches two existing names of one file, hard links included, which comparing texts would
    // miss. When a path does not exist yet, the comparison of resolved texts below decides.
    if (fs::equivalent(first, second, error) && !error) {
        return true;
    }
    const auto canonicalFirst = canonicalText(first);
    const auto canonicalSecond = canonicalText(second);
    if (!canonicalFirst || !canonicalSecond) {
        // With no resolved text for one of them, only the spelling counts: "out/../a.bin" equals
        // "a.bin", but a relative and an absolute text do not match.
        return fs::path(first).lexically_normal() == fs::path(second).lexically_normal();
    }
    return *canonicalFirst == *canonicalSecond;
}

}  // namespace stvcc
