// The record of who built an artifact: version, platform, compiler, hashes and capabilities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorcc::domain {

// Who built an artifact. Only `version`, `platform`, `protocolVersion` and
// `languageProfileHash` are printed; the rest travels with the artifact record.
struct RuntimeIdentity {
    std::string version;
    std::optional<std::string> commit;
    std::string buildDate;
    std::string platform;
    std::string compiler;
    std::string compilerVersion;
    std::vector<std::string> features;
    std::string nativesHash;
    std::string rulesHash;
    std::string schemaVersion;
    std::string vendor;
    std::string identityTag;
    std::vector<std::string> capabilities;
    std::string protocolVersion;
    std::uint32_t identityNumber = 0;
    std::string languageProfileHash;

    bool operator==(const RuntimeIdentity&) const = default;
};

}  // namespace qorcc::domain
