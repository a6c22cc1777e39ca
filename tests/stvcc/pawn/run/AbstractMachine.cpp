// Test abstract machine: loading an image, registering natives, running main or a public function.
#include "tests/stvcc/pawn/run/AbstractMachine.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "tests/stvcc/pawn/run/Interpreter.h"

namespace pawnrun {

namespace {

// Turns image bytes into a runnable machine and gives natives checked access to its memory.
// Loading parses the image, refuses what the runner cannot execute and builds a machine whose
// memory starts as the image's data followed by zeros. The run functions only look up a code
// address and hand the machine to callFunction. A native's cell access goes through addressOf and
// then inMemory before readMemory or writeMemory touches a byte, because those two check nothing
// themselves.
constexpr std::uint16_t kFlagOverlays = 0x01;
constexpr std::uint16_t kFlagEnciphered = 0x10;

}  // namespace

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::None: return "none";
    case Fault::MemoryAccess: return "bad memory access";
    case Fault::CodeAccess: return "bad code address";
    case Fault::InvalidInstruction: return "invalid instruction";
    case Fault::DivideByZero: return "division by zero";
    case Fault::StackHeapCollision: return "stack/heap collision";
    case Fault::StackUnderflow: return "stack underflow";
    case Fault::HeapUnderflow: return "heap underflow";
    case Fault::Bounds: return "index out of bounds";
    case Fault::UnknownNative: return "unknown native";
    case Fault::NativeFailed: return "native failed";
    case Fault::NoEntryPoint: return "no entry point";
    case Fault::StepLimit: return "step limit reached";
    }
    return "?";
}

std::string Outcome::describe() const {
    switch (stop) {
    case Stop::Returned: return "returned " + std::to_string(pri);
    case Stop::Halted: return "halt " + std::to_string(haltCode);
    case Stop::Faulted: break;
    }
    char at[16];
    std::snprintf(at, sizeof at, "0x%08x", static_cast<unsigned>(cip));
    std::string text = std::string("fault: ") + faultName(fault) + " at " + at;
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

Argument Argument::text(const std::string& s) {
    std::vector<Cell> chars;
    // The unsigned type keeps bytes above 0x7F positive: 0xE9 becomes the cell 233, not -23.
    for (unsigned char c : s)
        chars.push_back(c);
    chars.push_back(0);
    return cells(std::move(chars));
}

AbstractMachine::AbstractMachine(AmxImage image) : image_(std::move(image)) {
    memory_.assign(image_.memorySize(), 0);
    resetData();
}

stvcc::Result<AbstractMachine, std::string> AbstractMachine::load(std::span<const unsigned char> bytes) {
    using R = stvcc::Result<AbstractMachine, std::string>;
    auto image = readAmxImage(bytes);
    if (image.isError())
        return R::fail(image.error());
    // The reader accepts overlay images but leaves their entry addresses unchecked. They must stop
    // here, or the run functions would use an overlay index as a code offset.
    if ((image.value().flags & kFlagOverlays) != 0)
        return R::fail("images with overlays are not supported");
    if ((image.value().flags & kFlagEnciphered) != 0)
        return R::fail("enciphered images are not supported");
    return R::ok(AbstractMachine(std::move(image).value()));
}

void AbstractMachine::registerNative(const std::string& name, Native native) {
    natives_[name] = std::move(native);
}

void AbstractMachine::resetData() {
    // Clearing first also wipes what earlier runs left in the heap and stack area; registers and
    // collected output stay as they are.
    std::fill(memory_.begin(), memory_.end(), 0);
    std::copy(image_.data.begin(), image_.data.end(), memory_.begin());
}

Outcome AbstractMachine::runMain(const std::vector<Argument>& args) {
    if (image_.mainAddress < 0) {
        Outcome none;
        // The stop field keeps its default, Faulted, so this outcome describes itself as a fault.
        none.fault = Fault::NoEntryPoint;
        none.detail = "main";
        return none;
    }
    return callFunction(*this, static_cast<std::uint32_t>(image_.mainAddress), args, stepLimit_);
}

Outcome AbstractMachine::runPublic(const std::string& name, const std::vector<Argument>& args) {
    for (const ImageEntry& pub : image_.publics)
        if (pub.name == name)
            return callFunction(*this, pub.value, args, stepLimit_);
    Outcome none;
    none.fault = Fault::NoEntryPoint;
    none.detail = name;
    return none;
}

Cell AbstractMachine::addressOf(Cell value) const {
    const int bits = 8 * image_.cellSize;
    // With 2-byte cells, -2 becomes 65534. Eight-byte cells skip the mask because shifting a
    // 64-bit value by 64 is undefined; a negative one stays negative and inMemory refuses it.
    return bits >= 64 ? value : static_cast<Cell>(static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << bits) - 1));
}

bool AbstractMachine::inMemory(Cell address, Cell size) const {
    if (address < 0 || size < 0)
        return false;
    const Cell end = address + size;
    // The whole access must fit in one region. With hea_ at 4, two bytes at address 3 end at 5 and
    // are refused, although the first byte is in use.
    return end <= hea_ || (address >= stk_ && end <= static_cast<Cell>(memory_.size()));
}

Cell AbstractMachine::readMemory(Cell address, int bytes, bool signExtend) const {
    std::uint64_t u = 0;
    // Starts at the highest address, so the byte at the lowest address ends up least significant.
    for (int i = bytes - 1; i >= 0; --i)
        u = u << 8 | memory_[static_cast<std::size_t>(address + i)];
    // Copies the sign bit upwards: two bytes holding 0xFFFE have bit 15 set, so the result is -2
    // and not 65534.
    if (signExtend && bytes < 8 && (u >> (8 * bytes - 1)) != 0)
        u |= ~((std::uint64_t{1} << (8 * bytes)) - 1);
    return static_cast<Cell>(u);
}

void AbstractMachine::writeMemory(Cell address, int bytes, Cell value) {
    auto u = static_cast<std::uint64_t>(value);
    // Only the low bytes are stored; higher bits of the value are dropped without notice.
    for (int i = 0; i < bytes; ++i, u >>= 8)
        memory_[static_cast<std::size_t>(address + i)] = static_cast<unsigned char>(u);
}

std::string AbstractMachine::utf8(Cell code) {
    std::string out;
    if (code < 0 || code > 0x10FFFF) {
        out += '?';
    } else if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // For example, 0xE9 gives 0xC3 0xA9: the top bits go into the lead byte, the low six into
        // the next.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::optional<Cell> AbstractMachine::readCell(Cell address) const {
    const Cell at = addressOf(address);
    if (!inMemory(at, image_.cellSize))
        return std::nullopt;
    return readMemory(at, image_.cellSize, true);
}

bool AbstractMachine::writeCell(Cell address, Cell value) {
    const Cell at = addressOf(address);
    if (!inMemory(at, image_.cellSize))
        return false;
    writeMemory(at, image_.cellSize, value);
    return true;
}

std::optional<std::string> AbstractMachine::readString(Cell address) const {
    const int cs = image_.cellSize;
    std::optional<Cell> first = readCell(address);
    if (!first.has_value())
        return std::nullopt;
    const std::uint64_t mask = cs == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * cs)) - 1;
    const std::uint64_t unpackedMax = (std::uint64_t{1} << (8 * (cs - 1))) - 1;
    std::string text;
    // A nonzero top byte in the first cell marks a packed string. With 4-byte cells the limit is
    // 0xFFFFFF, so 0x41420000 is packed "AB" and 0x41 starts an unpacked string. An empty string
    // has a zero first cell and ends at once in the unpacked loop.
    if ((static_cast<std::uint64_t>(*first) & mask) > unpackedMax) {
        for (Cell at = address;; at += cs) {
            std::optional<Cell> cell = readCell(at);
            if (!cell.has_value())
                return std::nullopt;
            // Packed characters run from the most significant byte down, and the first zero byte
            // ends the text even in mid-cell.
            for (int byte = cs - 1; byte >= 0; --byte) {
                auto c = static_cast<unsigned char>(static_cast<std::uint64_t>(*cell) >> (8 * byte));
                if (c == 0)
                    return text;
                text += static_cast<char>(c);
            }
        }
    }
    for (Cell at = address;; at += cs) {
        std::optional<Cell> cell = readCell(at);
        if (!cell.has_value())
            return std::nullopt;
        if (*cell == 0)
            return text;
        text += utf8(*cell);
    }
}

void AbstractMachine::fail(std::string why) {
    // Only records the reason; control returns to the native, which still has to return a cell.
    nativeFailure_ = std::move(why);
}

}  // namespace pawnrun
