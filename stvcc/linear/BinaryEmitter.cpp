// The device image writer: a linear program as the bytes of the image.
#include "stvcc/linear/BinaryEmitter.h"

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::LinearChain;
using linear::Variable;
using linear::VarType;
using linear::Action;
using linear::PendingJump;
using linear::IMAGE_LIMIT_ERROR;

namespace {

// Turns a linear program into the bytes of the device image, working in 4-byte words throughout.
// The limits are checked first, since later steps cast counts to 16 bits and offsets to 32 without
// looking again. The protocol version is then derived from the globals and decides how the global
// table is laid out. Header, constants, globals and chains follow in that order. The size
// functions must count exactly what the emit functions write, because the header's chain offsets
// are computed from them before any chain exists in the output.
constexpr std::uint64_t MAX_U16 = 0xFFFF;

void writePadding(Bytes& out, std::size_t count) { out.insert(out.end(), count, 0); }

Diagnostic limitError(const std::string& message) {
    return Diagnostic(Severity::Error, IMAGE_LIMIT_ERROR, message, DiagnosticCategory::Validation);
}

}  // namespace

// Versions below 3 become 2. A float global then needs at least 4 and a string global at least 5,
// so version 3 with a float and then a string goes to 4 and then 5. Constants have no say.
std::uint16_t BinaryEmitter::determineProtocolVersion(const LinearProgram& program) {
    std::uint16_t version = program.version < 3 ? 2 : program.version;
    for (const Variable& cell : program.globals) {
        if (cell.type == VarType::Float && version < 4) version = 4;
        if (cell.type == VarType::String) {
            if (version < 5) version = 5;
            // No cell raises the version past 5, so the rest need not be looked at.
            break;
        }
    }
    return version;
}

// The numbers are those of the image, spelled out so that they do not depend on the order of the
// enumerators.
std::uint16_t BinaryEmitter::toBinaryVarType(VarType type) {
    switch (type) {
        case VarType::Int: return 0;
        case VarType::Float: return 3;
        case VarType::String: return 1;
        case VarType::Script: return 2;
    }
    return 0;
}

// Bytes are rounded up to whole words: 5 bytes take 2. An empty value still takes one word, which
// emitVariable fills with zeros.
std::uint32_t BinaryEmitter::wordCount(const Variable& cell) {
    return cell.value.empty() ? 1 : static_cast<std::uint32_t>((cell.value.size() + 3) / 4);
}

std::uint64_t BinaryEmitter::calculateVarsSectionSizeInWords(const std::vector<Variable>& cells) {
    // Starts at 1 for the cell count in front of the table; each cell then adds one word for its
    // type and length besides its value.
    std::uint64_t words = 1;
    for (const Variable& cell : cells) words += 1 + wordCount(cell);
    return words;
}

std::uint64_t BinaryEmitter::calculateGlobalVarsSectionSizeInWords(const std::vector<Variable>& cells,
                                                                   std::uint16_t protocolVersion) {
    // Below version 4 a global is a bare word without type or length, so the table is the count
    // plus one word per cell.
    return protocolVersion < 4 ? cells.size() + 1 : calculateVarsSectionSizeInWords(cells);
}

std::uint64_t BinaryEmitter::calculateChainSizeInWords(const LinearChain& chain) {
    // Counted in 16-bit units, with odd parameter lists padded to even. Three trigger words and
    // one action with one parameter give 4 + 3 + 1 for the chain and 2 + 1 + 1 + 2 for the action:
    // 14 units, or 7 words.
    std::uint64_t halfWords = 4 + chain.triggerParams.size() + chain.triggerParams.size() % 2;
    for (const Action& action : chain.actions) halfWords += 2 + action.params.size() + action.params.size() % 2 + 2;
    return halfWords / 2;
}

std::uint64_t BinaryEmitter::imageSizeInWords(const LinearProgram& program, std::uint16_t protocolVersion) {
    // The 2 stands for the word with version and chain count and for the word that closes the
    // header; between them lies one offset per chain.
    std::uint64_t words = program.chains.size() + 2 + calculateVarsSectionSizeInWords(program.consts) +
                          calculateGlobalVarsSectionSizeInWords(program.globals, protocolVersion);
    for (const LinearChain& chain : program.chains) words += calculateChainSizeInWords(chain);
    return words;
}

// Collects every breach instead of stopping at the first. Messages number chains and actions from
// 1, but table cells from 0.
Diagnostics BinaryEmitter::checkLimits(const LinearProgram& program) {
    Diagnostics errors;
    if (program.chains.size() > ast::MAX_IMAGE_CHAINS) {
        errors.push_back(ast::tooManyChains(program.chains.size()));
    }
    auto checkCells = [&](const std::vector<Variable>& cells, const char* table) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (wordCount(cells[i]) > MAX_U16) {
                errors.push_back(limitError(std::string(table) + " cell " + std::to_string(i) + " holds " +
                                            std::to_string(cells[i].value.size()) +
                                            " bytes; a cell holds at most 262140"));
            }
        }
    };
    const std::uint16_t protocolVersion = determineProtocolVersion(program);
    checkCells(program.consts, "constant");
    // Older versions write one word per global whatever its length, so there is no length field to
    // overflow.
    if (protocolVersion >= 4) checkCells(program.globals, "global");
    for (std::size_t c = 0; c < program.chains.size(); ++c) {
        const LinearChain& chain = program.chains[c];
        if (chain.actions.size() > ast::MAX_CHAIN_ACTIONS) {
            errors.push_back(ast::tooManyActions(c + 1, chain.actions.size()));
        }
        if (chain.triggerParams.size() > ast::MAX_WORDS) {
            errors.push_back(ast::tooManyTriggerWords(c + 1, chain.triggerParams.size()));
        }
        for (std::size_t a = 0; a < chain.actions.size(); ++a) {
            if (chain.actions[a].params.size() > ast::MAX_WORDS) {
                errors.push_back(ast::tooManyActionWords(c + 1, a + 1, chain.actions[a].params.size()));
            }
        }
    }
    // Chain offsets are 32-bit word counts.
    if (imageSizeInWords(program, protocolVersion) > 0xFFFFFFFFu) errors.push_back(limitError("the image exceeds the 32-bit word offsets"));
    return errors;
}

BinaryEmitter::ChainEmitContext BinaryEmitter::buildChainContext(const LinearChain& chain) {
    ChainEmitContext context;
    fillChainContext(chain, context);
    return context;
}

// Successors are numbered from 1, and 0 ends the chain. Without pending jumps three actions get
// (2, 2), (3, 3) and (0, 0).
void BinaryEmitter::fillChainContext(const LinearChain& chain, ChainEmitContext& context) {
    const std::size_t count = chain.actions.size();
    context.successors.clear();
    if (chain.pendingJumps.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto next = static_cast<std::uint16_t>(i + 1 < count ? i + 2 : 0);
            context.successors.emplace_back(next, next);
        }
        return;
    }
    // With pending jumps nothing falls through to the next action: a slot that no jump sets stays
    // 0.
    context.successors.assign(count, {0, 0});
    resolveJumps(chain, context);
}

void BinaryEmitter::resolveJumps(const LinearChain& chain, ChainEmitContext& context) {
    // Kind 0 sets both slots, 1 only Then, 2 only Else, so the order of jumps matters. For one
    // action, kind 0 to 2 followed by kind 2 to 3 gives (2, 3); the other way round gives (2, 2).
    for (const PendingJump& jump : chain.pendingJumps) {
        if (jump.actionIndex >= context.successors.size()) continue;
        auto& pair = context.successors[jump.actionIndex];
        if (jump.kind == 0 || jump.kind == 1) pair.first = jump.target;
        if (jump.kind == 0 || jump.kind == 2) pair.second = jump.target;
    }
}

void BinaryEmitter::emitHeader(const LinearProgram& program, std::uint16_t protocolVersion, Bytes& out) {
    writeU16(out, protocolVersion);
    writeU16(out, static_cast<std::uint16_t>(program.chains.size()));
    // The first chain starts right after the header and both tables. With two chains and empty
    // tables that is 4 + 1 + 1 = word 6, and each further offset adds the size of the chain before
    // it.
    std::uint64_t offset = program.chains.size() + 2 + calculateVarsSectionSizeInWords(program.consts) +
                           calculateGlobalVarsSectionSizeInWords(program.globals, protocolVersion);
    for (const LinearChain& chain : program.chains) {
        writeU32(out, static_cast<std::uint32_t>(offset));
        offset += calculateChainSizeInWords(chain);
    }
    writeU32(out, 1);
}

void BinaryEmitter::emitVariable(const Variable& cell, Bytes& out) {
    const std::uint32_t words = wordCount(cell);
    writeU16(out, toBinaryVarType(cell.type));
    writeU16(out, static_cast<std::uint16_t>(words));
    out.insert(out.end(), cell.value.begin(), cell.value.end());
    // The value is filled up to the length just written: 3 zero bytes after a value of 5, and 4
    // after an empty one.
    writePadding(out, words * 4 - cell.value.size());
}

void BinaryEmitter::emitConstVars(const LinearProgram& program, Bytes& out) {
    writeU32(out, static_cast<std::uint32_t>(program.consts.size()));
    for (const Variable& cell : program.consts) emitVariable(cell, out);
}

void BinaryEmitter::emitGlobalVars(const LinearProgram& program, std::uint16_t protocolVersion, Bytes& out) {
    writeU32(out, static_cast<std::uint32_t>(program.globals.size()));
    for (const Variable& cell : program.globals) {
        if (protocolVersion >= 4) {
            emitVariable(cell, out);
            continue;
        }
        std::uint32_t value = 0;
        if (cell.value.size() >= 4) {
            value = cell.value[0] | (cell.value[1] << 8) | (cell.value[2] << 16) | (static_cast<std::uint32_t>(cell.value[3]) << 24);
        }
        writeU32(out, value);
    }
}

void BinaryEmitter::emitAction(const Action& action, std::uint16_t thenNumber, std::uint16_t elseNumber, Bytes& out) {
    // Sized once and filled in place: the record is most of the image's bytes.
    const std::size_t words = action.params.size();
    const std::size_t start = out.size();
    // Opcode, parameter count, parameters, padding and the two successors: three parameters make 2
    // * (2 + 3 + 1 + 2) = 16 bytes.
    out.resize(start + 2 * (2 + words + words % 2 + 2));  // the padding word stays zero
    // Taken only after the resize, which may move the buffer.
    std::uint8_t* at = out.data() + start;
    auto put = [&at](std::uint16_t value) {
        at[0] = static_cast<std::uint8_t>(value & 0xFF);
        at[1] = static_cast<std::uint8_t>(value >> 8);
        at += 2;
    };
    put(action.opcode);
    put(static_cast<std::uint16_t>(words));
    for (const std::uint16_t word : action.params) put(word);
    if (words % 2 != 0) at += 2;
    put(thenNumber);
    put(elseNumber);
}

void BinaryEmitter::emitChain(const LinearChain& chain, Bytes& out) {
    ChainEmitContext context;
    emitChain(chain, context, out);
}

void BinaryEmitter::emitChain(const LinearChain& chain, ChainEmitContext& context, Bytes& out) {
    fillChainContext(chain, context);
    writeU16(out, 0);
    writeU16(out, static_cast<std::uint16_t>(chain.actions.size()));
    writeU16(out, chain.triggerId);
    writeU16(out, static_cast<std::uint16_t>(chain.triggerParams.size()));
    for (std::uint16_t word : chain.triggerParams) writeU16(out, word);
    // Keeps the first action on a word boundary, as calculateChainSizeInWords assumes.
    if (chain.triggerParams.size() % 2 != 0) writeU16(out, 0);
    for (std::size_t i = 0; i < chain.actions.size(); ++i) {
        const auto& slots = context.successors[i];  // buildChainContext gives every action its pair
        emitAction(chain.actions[i], slots.first, slots.second, out);
    }
}

Result<Bytes, Diagnostics> BinaryEmitter::emit(const LinearProgram& program) { return emitProgram(program, nullptr); }

// Passes the program's own chains as the list to release, so the caller's program is left with
// empty chains after a successful write.
Result<Bytes, Diagnostics> BinaryEmitter::emit(LinearProgram&& program) { return emitProgram(program, &program.chains); }

Result<Bytes, Diagnostics> BinaryEmitter::emitProgram(const LinearProgram& program, std::vector<LinearChain>* release) {
    Diagnostics errors = checkLimits(program);
    // Nothing has been written or released yet, so a refused program is still whole.
    if (!errors.empty()) return Result<Bytes, Diagnostics>(std::move(errors));
    const std::uint16_t protocolVersion = determineProtocolVersion(program);
    Bytes out;
    // The size is exact, so the buffer need not grow while the chains are written.
    out.reserve(imageSizeInWords(program, protocolVersion) * 4);
    emitHeader(program, protocolVersion, out);
    emitConstVars(program, out);
    emitGlobalVars(program, protocolVersion, out);
    // One context for every chain, for its storage.
    ChainEmitContext context;
    for (std::size_t c = 0; c < program.chains.size(); ++c) {
        emitChain(program.chains[c], context, out);
        // Only the contents go. The list keeps its length, which the loop still tests, and the
        // header already holds the offsets that needed the chain's size.
        if (release != nullptr) (*release)[c] = LinearChain();
    }
    return Result<Bytes, Diagnostics>::ok(std::move(out));
}

}  // namespace stvcc::adapters
