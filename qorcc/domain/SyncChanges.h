// The change report of stub synchronisation: created, updated and skipped handlers, and warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qorcc::domain {

struct SyncCreate {
    std::string name;
    std::uint32_t atLine = 0;

    bool operator==(const SyncCreate&) const = default;
};

struct SyncUpdate {
    std::string name;
    std::string fromParams;  // with parentheses
    std::string toParams;    // with parentheses
    std::uint32_t atLine = 0;

    bool operator==(const SyncUpdate&) const = default;
};

struct SyncSkip {
    std::string name;
    std::string reason;

    bool operator==(const SyncSkip&) const = default;
};

struct SyncWarning {
    std::string name;
    std::string reason;

    bool operator==(const SyncWarning&) const = default;
};

// What stub synchronisation did to main.p, each list in the order the entries arose.
struct SyncChanges {
    std::string baseMainPHash;  // "sha256:" and the digest of the text it started from
    std::vector<SyncCreate> creates;
    std::vector<SyncUpdate> updates;
    std::vector<SyncSkip> skips;
    std::vector<SyncWarning> warnings;

    bool operator==(const SyncChanges&) const = default;
};

}  // namespace qorcc::domain
