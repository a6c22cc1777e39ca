// The port that runs one child program under limits: its request, outcomes, result and error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorcc::ports {

struct SpawnRequest {
    std::filesystem::path executable;  // used as it stands, no search of PATH
    std::vector<std::string> args;     // after the program name
    std::vector<std::uint8_t> stdinBytes;
    std::optional<std::filesystem::path> workingDir;
    std::map<std::string, std::string> env;  // replaces or adds to the inherited environment
    std::int64_t wallTimeoutMs = 30000;
    std::int64_t idleTimeoutMs = 10000;
    std::uint64_t outputLimitBytes = 16777216;
};

enum class SpawnOutcome : std::uint32_t {
    Exited = 0,
    WallTimeout = 1,
    IdleTimeout = 2,
    OutputLimit = 3,
    Signalled = 4,
};

struct SpawnResult {
    SpawnOutcome outcome = SpawnOutcome::Exited;
    std::optional<std::int32_t> exitCode;  // only with Exited
    std::optional<std::int32_t> signal;    // only with Signalled
    std::vector<std::uint8_t> stdoutBytes;
    std::vector<std::uint8_t> stderrBytes;
    std::int64_t durationMs = 0;
};

// The child could not be run at all; limits and abnormal ends are outcomes, not errors.
class ProcessSpawnError : public std::runtime_error {
public:
    static constexpr std::int32_t kExecutableNotFound = 0;
    static constexpr std::int32_t kSystemCallFailed = 2;

    ProcessSpawnError(std::int32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}

    std::int32_t code() const noexcept { return code_; }

private:
    std::int32_t code_;
};

// Runs one child program to its end or to one of the request's limits.
class IProcessSpawner {
public:
    virtual ~IProcessSpawner() = default;

    virtual SpawnResult runOnce(const SpawnRequest& request) = 0;
};

}  // namespace qorcc::ports
