// The record of what one build did: artifact paths, header, checksums, stack sizes, timings, diagnostics.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "qorcc/domain/DataHeader.h"
#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/RuntimeIdentity.h"

namespace qorcc::domain {

// What one build did. Paths and identity are set only once the files are in place; fields an
// early end leaves unset stay empty or zero.
struct BuildArtifact {
    std::string requestBuildId;
    std::string buildId;
    std::filesystem::path binPath;
    std::filesystem::path amxPath;
    DataHeader header;
    std::vector<std::uint8_t> sha256;
    std::uint32_t crc32 = 0;
    std::uint64_t binSize = 0;
    std::uint64_t amxSize = 0;
    std::uint32_t estimatedStackCells = 0;
    std::uint32_t finalStackCells = 0;
    bool recursion = false;
    std::int64_t validateMs = 0;
    std::int64_t generateMs = 0;
    std::int64_t pass1Ms = 0;
    std::int64_t pass2Ms = 0;
    std::int64_t writeMs = 0;
    std::int64_t totalMs = 0;
    std::vector<Diagnostic> diagnostics;
    RuntimeIdentity identity;

    bool hasErrors() const { return hasSeverity(diagnostics, Severity::Error); }
    bool hasWarnings() const { return hasSeverity(diagnostics, Severity::Warning); }
};

}  // namespace qorcc::domain
