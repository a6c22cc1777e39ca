// The port of one pass of the external script compiler: its request, result, statuses and error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "qorcc/domain/Diagnostic.h"

namespace qorcc::ports {

enum class CompilePass : std::uint32_t {
    StackEstimate = 0,
    Emit = 1,
};

struct CompileRequest {
    CompilePass pass = CompilePass::StackEstimate;
    std::vector<std::uint8_t> mainSource;
    std::vector<std::uint8_t> projectInc;
    std::vector<std::uint8_t> nativesInc;
    std::uint32_t finalStackCells = 0;  // stack size in cells for the emitting pass
    std::vector<std::string> defines;
    std::string sourceName;  // empty means "main.p"
};

// How a pass ended; the build turns every value but Ok into a diagnostic code.
enum class CompileStatus : std::uint32_t {
    Ok = 0,
    Failed = 1,
    Timeout = 2,
    Hung = 3,
    OutputLimit = 4,
    Crash = 5,
    Protocol = 6,
    SpawnFailed = 7,
};

struct CompileResult {
    CompileStatus status = CompileStatus::Ok;
    std::vector<std::uint8_t> amx;  // the script image of a successful emitting pass
    std::uint32_t estimatedStackCells = 0;
    // The worker printed a stack estimate; a script with recursion or `sleep` gets none.
    bool stackEstimated = false;
    bool recursion = false;
    std::uint32_t finalStackCells = 0;
    std::vector<domain::Diagnostic> diagnostics;  // the worker's messages, in line order
    std::vector<std::uint8_t> rawStdout;
    std::vector<std::uint8_t> rawStderr;
};

// The worker could not be run; the message begins "PAWN_SPAWN_FAILED: " or "PAWN_PROTOCOL: ".
class PawnCompilerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One pass of the external script compiler.
class IPawnCompiler {
public:
    virtual ~IPawnCompiler() = default;

    virtual CompileResult compile(const CompileRequest& request) = 0;
};

}  // namespace qorcc::ports
