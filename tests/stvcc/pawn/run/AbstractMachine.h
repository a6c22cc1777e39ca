// AbstractMachine: a test-only runner of script images, with its natives, arguments and outcomes.
#pragma once
// A small interpreter of script images for tests: it runs `main` or a public function the way
// a device would and reports how the run ended. Test code only; nothing ships it.
//
// Memory is one byte array addressed relative to the data section: the data, then the heap
// growing up from its end, then the stack growing down from the top. Code addresses are
// offsets into the code section.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stvcc/Result.h"
#include "tests/stvcc/pawn/run/AmxImage.h"

namespace pawnrun {

enum class Stop {
    Returned,   // the function returned (the program exit point, halt 0, was reached)
    Halted,     // a halt with a code other than 0: exit, sleep, a failed assertion, a wrong state
    Faulted,
};

enum class Fault {
    None,
    MemoryAccess,         // data outside the data, heap and stack in use
    CodeAccess,           // a jump, call or return outside the code
    InvalidInstruction,
    DivideByZero,
    StackHeapCollision,
    StackUnderflow,
    HeapUnderflow,
    Bounds,               // an index above the limit of a bounds check
    UnknownNative,
    NativeFailed,
    NoEntryPoint,         // no main, or no public of that name
    StepLimit,            // still running after the allowed number of instructions
};

const char* faultName(Fault fault);

struct Outcome {
    Stop stop = Stop::Faulted;
    Fault fault = Fault::None;
    Cell pri = 0;           // the function's result when it returned
    Cell alt = 0;
    Cell haltCode = 0;
    std::uint32_t cip = 0;  // code offset of the instruction that ended the run
    std::string detail;     // what went wrong, for a fault

    bool returned() const { return stop == Stop::Returned; }
    // One line: "returned 5", "halt 1", "fault: division by zero at 0x0000001c".
    std::string describe() const;
};

// An argument of a run: a value, or an array that is copied to the heap for the call.
struct Argument {
    Cell value = 0;
    std::optional<std::vector<Cell>> array;

    static Argument of(Cell v) { return Argument{v, std::nullopt}; }
    static Argument cells(std::vector<Cell> v) { return Argument{0, std::move(v)}; }
    // An unpacked string: one cell per byte of the text, then a 0.
    static Argument text(const std::string& s);
};

class AbstractMachine {
public:
    // A native gets the cells its caller pushed; it may read and write memory through the
    // machine and stops the run with `fail`.
    using Native = std::function<Cell(AbstractMachine&, std::span<const Cell> args)>;

    // Refuses images it cannot run (malformed, enciphered, with overlays).
    static stvcc::Result<AbstractMachine, std::string> load(std::span<const unsigned char> bytes);

    void registerNative(const std::string& name, Native native);
    void setStepLimit(std::uint64_t steps) { stepLimit_ = steps; }

    // Runs a function with fresh registers, stack and heap; data keeps what earlier runs left.
    Outcome runMain(const std::vector<Argument>& args = {});
    Outcome runPublic(const std::string& name, const std::vector<Argument>& args = {});
    // Restores the data section as the image holds it.
    void resetData();

    // For natives. Addresses are data addresses; a failed access returns nothing or false.
    std::optional<Cell> readCell(Cell address) const;
    bool writeCell(Cell address, Cell value);
    // A packed or unpacked string: packed bytes as they are, unpacked characters as UTF-8.
    std::optional<std::string> readString(Cell address) const;
    // A character as UTF-8 ("?" for a value that is no code point).
    static std::string utf8(Cell code);
    // The offset that the relocating pushes (pushr.*) add to a data address.
    Cell relocation() const { return image_.dat; }
    void fail(std::string why);

    // Text the output natives wrote.
    std::string& output() { return output_; }
    const AmxImage& image() const { return image_; }
    int cellSize() const { return image_.cellSize; }

private:
    explicit AbstractMachine(AmxImage image);
    // The address a cell value names: addresses are unsigned, so a 2-byte cell reaches 64 KiB.
    Cell addressOf(Cell value) const;
    // Data, heap in use and stack in use; the gap between heap and stack is not memory.
    bool inMemory(Cell address, Cell size) const;
    Cell readMemory(Cell address, int bytes, bool signExtend) const;
    void writeMemory(Cell address, int bytes, Cell value);

    AmxImage image_;
    std::vector<unsigned char> memory_;
    std::map<std::string, Native> natives_;
    std::uint64_t stepLimit_ = 5'000'000;
    std::string output_;
    std::optional<std::string> nativeFailure_;

    // Registers: data-relative stack, frame and heap, code-relative instruction pointer.
    Cell pri_ = 0, alt_ = 0, frm_ = 0, stk_ = 0, hea_ = 0;
    std::uint32_t cip_ = 0;

    friend class Interpreter;
    friend Outcome callFunction(AbstractMachine&, std::uint32_t, const std::vector<Argument>&, std::uint64_t);
};

}  // namespace pawnrun
