#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/linear/CellEncoding.h"
#include "stvcc/ports/IBinaryEmitter.h"

namespace stvcc::linear {

// Writes the device image ("local-raw") of a linear program: header with chain offsets, the
// constant and global sections, then one record per chain. All fields little-endian; offsets
// count 4-byte words from the start of the image. Stateless.
class BinaryEmitter : public ports::IBinaryEmitter {
public:
    struct ChainEmitContext {
        std::map<std::string, std::uint16_t> labelNumbers;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> successors;  // (Then, Else) per action
    };

    // Refuses, with one error per field, a program whose counts do not fit the image's 16-bit fields.
    Result<Bytes, Diagnostics> emit(const LinearProgram& program) override;

    static std::uint16_t determineProtocolVersion(const LinearProgram& program);
    static Diagnostics checkLimits(const LinearProgram& program);
    static ChainEmitContext buildChainContext(const LinearChain& chain);
    static std::uint16_t toBinaryVarType(VarType type);
    static std::uint32_t wordCount(const Variable& cell);
    static std::uint64_t calculateVarsSectionSizeInWords(const std::vector<Variable>& cells);
    static std::uint64_t calculateGlobalVarsSectionSizeInWords(const std::vector<Variable>& cells,
                                                               std::uint16_t protocolVersion);
    static std::uint64_t calculateChainSizeInWords(const LinearChain& chain);

private:
    static void emitHeader(const LinearProgram& program, std::uint16_t protocolVersion, Bytes& out);
    static void emitConstVars(const LinearProgram& program, Bytes& out);
    static void emitGlobalVars(const LinearProgram& program, std::uint16_t protocolVersion, Bytes& out);
    static void emitVariable(const Variable& cell, Bytes& out);
    static void emitChain(const LinearChain& chain, Bytes& out);
    static void emitAction(const Action& action, std::uint16_t thenNumber, std::uint16_t elseNumber, Bytes& out);
};

}  // namespace stvcc::linear
