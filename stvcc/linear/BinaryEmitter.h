// The device image writer: a linear program as the bytes of the image.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/linear/CellEncoding.h"
#include "stvcc/ports/IBinaryEmitter.h"

namespace stvcc::adapters {

// Writes the device image ("local-raw") of a linear program: header with chain offsets, the
// constant and global sections, then one record per chain. All fields little-endian; offsets
// count 4-byte words from the start of the image. Stateless.
class BinaryEmitter : public ports::IBinaryEmitter {
public:
    struct ChainEmitContext {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> successors;  // (Then, Else) per action
    };

    // Refuses, with one error per field, a program whose counts do not fit the image's 16-bit fields.
    Result<Bytes, Diagnostics> emit(const linear::LinearProgram& program) override;
    // The same from a program handed over: each chain is released once its record is written,
    // while its memory is still at hand.
    Result<Bytes, Diagnostics> emit(linear::LinearProgram&& program);

    static std::uint16_t determineProtocolVersion(const linear::LinearProgram& program);
    static Diagnostics checkLimits(const linear::LinearProgram& program);
    // Successor numbers of every action: in order when the chain has no pending jumps, else as
    // resolveJumps sets them (a later jump overwrites an earlier one; an unset slot ends the chain).
    static ChainEmitContext buildChainContext(const linear::LinearChain& chain);
    static void resolveJumps(const linear::LinearChain& chain, ChainEmitContext& context);
    static std::uint16_t toBinaryVarType(linear::VarType type);
    static std::uint32_t wordCount(const linear::Variable& cell);
    static std::uint64_t calculateVarsSectionSizeInWords(const std::vector<linear::Variable>& cells);
    static std::uint64_t calculateGlobalVarsSectionSizeInWords(const std::vector<linear::Variable>& cells,
                                                               std::uint16_t protocolVersion);
    static std::uint64_t calculateChainSizeInWords(const linear::LinearChain& chain);
    // The whole image: header, both tables and every chain.
    static std::uint64_t imageSizeInWords(const linear::LinearProgram& program, std::uint16_t protocolVersion);

private:
    // `release`: the program's chains, when each goes once written.
    static Result<Bytes, Diagnostics> emitProgram(const linear::LinearProgram& program,
                                                  std::vector<linear::LinearChain>* release);
    static void emitHeader(const linear::LinearProgram& program, std::uint16_t protocolVersion, Bytes& out);
    static void emitConstVars(const linear::LinearProgram& program, Bytes& out);
    static void emitGlobalVars(const linear::LinearProgram& program, std::uint16_t protocolVersion, Bytes& out);
    static void emitVariable(const linear::Variable& cell, Bytes& out);
    static void emitChain(const linear::LinearChain& chain, Bytes& out);
    // buildChainContext and emitChain with a context whose storage the caller keeps.
    static void fillChainContext(const linear::LinearChain& chain, ChainEmitContext& context);
    static void emitChain(const linear::LinearChain& chain, ChainEmitContext& context, Bytes& out);
    static void emitAction(const linear::Action& action, std::uint16_t thenNumber, std::uint16_t elseNumber,
                           Bytes& out);
};

}  // namespace stvcc::adapters
