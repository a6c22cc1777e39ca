#pragma once

#include <cstdint>
#include <string>

#include "stvcc/Diagnostic.h"

namespace stvcc::cst {

// Position of a token or lexical error: same members as stvcc::Span, lines and byte columns 1-based.
struct Span {
    std::string file;
    std::uint64_t startByte = 0;
    std::uint64_t endByte = 0;
    std::uint32_t startLine = 0;
    std::uint32_t startCol = 0;
    std::uint32_t endLine = 0;
    std::uint32_t endCol = 0;

    bool operator==(const Span&) const = default;
};

inline stvcc::Span toSpan(const Span& span) {
    stvcc::Span out;
    out.file = span.file;
    out.startByte = span.startByte;
    out.endByte = span.endByte;
    out.startLine = span.startLine;
    out.startCol = span.startCol;
    out.endLine = span.endLine;
    out.endCol = span.endCol;
    return out;
}

}  // namespace stvcc::cst
