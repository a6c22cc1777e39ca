// ConfigDescriptor: the manifest, settings file and archive a configured program ships, and their limits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"

namespace stvcc::config {

// What a configured program ships beside its image: the parameters for machines (manifest.json)
// and as commands for the configurator's settings view (settings.xml), packed in a stored ZIP.
struct ConfigDescriptor {
    std::array<std::uint8_t, 16> scriptId{};
    std::string scriptIdHex;  // 32 lower-case hex digits
    std::string schemaHash;   // SHA-256 of the canonical text, 64 lower-case hex digits
    std::string schemaTag;    // the hash's first 8 digits
    std::string manifest;
    std::string settings;
    std::vector<std::uint8_t> zip;

    bool operator==(const ConfigDescriptor&) const = default;
};

inline constexpr std::size_t DESCRIPTOR_ZIPPED_LIMIT = 65536;
inline constexpr std::size_t DESCRIPTOR_UNPACKED_LIMIT = 262144;

// The descriptor of the program's configuration section, which the caller ensures it has.
ConfigDescriptor describe(const ast::Program& program);

// Error 678 when the archive exceeds 65536 bytes or its two files together 262144 bytes.
std::optional<Diagnostic> descriptorLimitError(const ConfigDescriptor& descriptor, const ast::ConfigDecl& section);

}  // namespace stvcc::config
