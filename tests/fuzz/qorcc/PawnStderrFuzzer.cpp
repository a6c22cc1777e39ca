// Fuzzes the reader of the compiler worker's standard error, which is outside input: every
// diagnostic it makes must print as a document.
// Build: scripts/build.sh fuzz, then run build/fuzz/qorcc_pawn_stderr_fuzzer tests/fuzz/qorcc/stderr-corpus
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qorcc/infrastructure/PawnStderrParser.h"
#include "qorcc/wire/DiagnosticJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qorcc::infrastructure::ParsedStderr parsed =
        qorcc::infrastructure::parsePawnStderr(std::vector<std::uint8_t>(data, data + size));
    for (const auto& diagnostic : parsed.diagnostics) (void)qorcc::wire::diagnosticToJson(diagnostic).dump();
    if (parsed.stackEstimated && parsed.estimatedStackCells > 2147483647u) __builtin_trap();
    return 0;
}
