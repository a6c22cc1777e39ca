// PawnErrorParser: reads the compiler core's message lines into diagnostics.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"

namespace stvcc::adapters {

// Reads the compiler core's message lines ("file (3 -- 5) : warning 239: text" or
// "file (7) : error 17: text") into diagnostics; any other line is skipped.
class PawnErrorParser {
public:
    std::vector<Diagnostic> parse(const std::string& text, const std::string& scriptName) const;
    std::optional<Diagnostic> parseLine(const std::string& line, const std::string& scriptName) const;

    static Severity mapSeverity(int number);
    static DiagnosticCode mapErrorCode(int number);
};

}  // namespace stvcc::adapters
