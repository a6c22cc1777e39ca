// The ledger of every path a run reads or will write, with its role in the run.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace stvcc {

// Every path a run reads or will write, with what it is to the run in words fit for a message.
// Paths are compared as files, so two texts naming one file are the same entry's path.
class PathLedger {
public:
    struct Entry {
        std::string path;
        std::string role;
    };

    // An empty path is ignored.
    void reserve(const std::string& path, std::string role);
    // The role of the first entry naming the same file; empty when none (and for an empty path).
    std::string roleOf(const std::string& path) const;
    std::vector<std::string> rolesOf(const std::string& path) const;

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// Whether two path texts name one file, existing or not yet. Empty texts never match.
bool isSameFile(const std::string& first, const std::string& second);

}  // namespace stvcc
