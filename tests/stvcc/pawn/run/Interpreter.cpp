// The test runner's instruction loop: decoding, executing every operation and trapping faults.
#include "tests/stvcc/pawn/run/Interpreter.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "stvcc/pawn/opcodes.h"
#include "tests/stvcc/pawn/run/AbstractMachine.h"
#include "tests/stvcc/pawn/run/Instructions.h"

namespace pawnrun {

namespace {

using UCell = std::uint64_t;

// Ends a run from deep inside an instruction; caught once by the interpreter loop.
struct Trap {
    Fault fault;
    std::string detail;
};

// Throws instead of returning, so checks nested deep in an instruction need no error result. Being
// noreturn, it also lets byteWidth end without a return value and switch cases end without a
// break.
[[noreturn]] void trap(Fault fault, std::string detail = {}) {
    throw Trap{fault, std::move(detail)};
}

std::string hex(UCell value) {
    // The longest text is "0x" plus 16 digits and the terminator, 19 characters. A negative
    // address is printed through its unsigned bits, so -4 shows as 0xfffffffffffffffc.
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
    return text;
}

// Instruction of each opcode, the numbers taken from the assembler's table.
std::vector<const Instruction*> decodeTable() {
    std::vector<const Instruction*> table;
    for (const Instruction& ins : instructions()) {
        int row = find_opcode(ins.mnemonic);
        // A mnemonic that yields no positive row gets no entry, so its instruction is never
        // decoded.
        if (row <= 0)
            continue;
        auto opcode = static_cast<std::size_t>(opcodelist[row].opcode);
        // Opcodes need not arrive in order or without gaps. Slots that are skipped hold nullptr,
        // which executeOne reports as an invalid instruction.
        if (table.size() <= opcode)
            table.resize(opcode + 1, nullptr);
        // Only the address is kept, so the storage behind instructions() has to outlive this
        // table, which lives until the program ends.
        table[opcode] = &ins;
    }
    return table;
}

const std::vector<const Instruction*>& decoder() {
    // Built on the first call and shared by later runs. The Interpreter keeps a reference to it,
    // which the static lifetime makes valid.
    static const std::vector<const Instruction*> table = decodeTable();
    return table;
}

}  // namespace


// One object per run, over the machine's memory and registers.
class Interpreter {
public:
    Interpreter(AbstractMachine& vm, const std::vector<const Instruction*>& decode)
        : vm_(vm), decode_(decode), cs_(vm.image_.cellSize), top_(vm.image_.memorySize()),
          heapBottom_(static_cast<Cell>(vm.image_.data.size())) {}

    Outcome run(std::uint64_t stepLimit) {
        Outcome outcome;
        // Remembers where the current instruction began. executeOne advances cip_ before it acts,
        // so after a fault cip_ may already name the next instruction or a jump target.
        std::uint32_t at = vm_.cip_;
        try {
            for (std::uint64_t step = 0;; ++step) {
                // Checked before executing: a limit of 3 lets three instructions run and traps
                // ahead of the fourth, and a limit of 0 runs none. The reported cip is then that
                // of the last instruction executed.
                if (step == stepLimit)
                    trap(Fault::StepLimit, std::to_string(stepLimit) + " instructions");
                at = vm_.cip_;
                if (std::optional<Cell> code = executeOne(); code.has_value()) {
                    // Only a halt or a trap ends the loop; a return instruction merely jumps to
                    // the address it pops. Halt code 0 counts as a normal return and any other
                    // code as Halted.
                    outcome.stop = *code == 0 ? Stop::Returned : Stop::Halted;
                    outcome.haltCode = *code;
                    break;
                }
            }
        } catch (const Trap& t) {
            outcome.stop = Stop::Faulted;
            outcome.fault = t.fault;
            outcome.detail = t.detail;
        }
        // Filled in after a fault too, so the registers show whatever the failing instruction had
        // already changed.
        outcome.pri = vm_.pri_;
        outcome.alt = vm_.alt_;
        outcome.cip = at;
        return outcome;
    }

    // The address is a register value: memoryAt translates and checks it before the raw access.
    // The result is sign-extended to the host's Cell.
    Cell readCell(Cell address) const { return readRaw(memoryAt(address, cs_), cs_, true); }
    void writeCell(Cell address, Cell value) { writeRaw(memoryAt(address, cs_), cs_, value); }
    void push(Cell value) {
        // The stack grows downwards. The pointer moves first and is compared with the heap before
        // the write, so a collision never overwrites heap data. Meeting the heap exactly is
        // allowed.
        vm_.stk_ -= cs_;
        if (vm_.stk_ < vm_.hea_)
            trap(Fault::StackHeapCollision, "push");
        writeRaw(vm_.stk_, cs_, value);
    }
    void growHeap(Cell bytes) {
        vm_.hea_ += bytes;
        checkHeap();
    }

private:
    // -- cells and their width

    Cell wrap(Cell value) const {
        // Registers hold cells sign-extended to 64 bits, and this restores that form after
        // arithmetic. Full-width cells return early because shifting by 64 bits below would be
        // undefined.
        if (cs_ == 8)
            return value;
        const int bits = 8 * cs_;
        const UCell mask = (UCell{1} << bits) - 1;
        UCell u = static_cast<UCell>(value) & mask;
        // With 4-byte cells 0x80000000 has bit 31 set, so the upper 32 bits are filled and the
        // result is -2147483648. 0x7fffffff stays positive.
        if ((u >> (bits - 1)) != 0)
            u |= ~mask;
        return static_cast<Cell>(u);
    }
    UCell unsignedOf(Cell value) const {
        // Zero-extends the cell's own bits: with 4-byte cells -1 becomes 4294967295. Logical
        // shifts and the bounds check depend on this.
        return cs_ == 8 ? static_cast<UCell>(value) : static_cast<UCell>(value) & ((UCell{1} << (8 * cs_)) - 1);
    }
    // Added as unsigned because signed overflow is undefined in C++. With 4-byte cells 2147483647
    // + 1 wraps to -2147483648.
    Cell add(Cell a, Cell b) const { return wrap(static_cast<Cell>(static_cast<UCell>(a) + static_cast<UCell>(b))); }
    Cell mul(Cell a, Cell b) const { return wrap(static_cast<Cell>(static_cast<UCell>(a) * static_cast<UCell>(b))); }
    Cell shiftLeft(Cell value, Cell count) const {
        // As an unsigned number a negative count is huge, so it takes the same path as a count of
        // at least the cell width and yields 0. Without that test the host shift could be
        // undefined.
        UCell n = static_cast<UCell>(count);
        return n >= static_cast<UCell>(8 * cs_) ? 0 : wrap(static_cast<Cell>(static_cast<UCell>(value) << n));
    }
    Cell shiftRight(Cell value, Cell count) const {
        UCell n = static_cast<UCell>(count);
        // Shifts zeros in from the cell's top bit, not from bit 63: with 4-byte cells -8 shifted
        // by 1 gives 2147483644.
        return n >= static_cast<UCell>(8 * cs_) ? 0 : wrap(static_cast<Cell>(unsignedOf(value) >> n));
    }
    Cell shiftRightSigned(Cell value, Cell count) const {
        UCell n = static_cast<UCell>(count);
        // An oversized or negative count leaves only copies of the sign bit, so the result is -1
        // or 0.
        if (n >= static_cast<UCell>(8 * cs_))
            return value < 0 ? -1 : 0;
        return value >> n;
    }

    // Floored division: the remainder takes the divisor's sign.
    void divide(Cell dividend, Cell divisor) {
        if (divisor == 0)
            trap(Fault::DivideByZero);
        Cell quotient, remainder;
        // Kept apart because the smallest 64-bit value divided by -1 overflows in the host.
        // Negating as unsigned wraps instead: with 4-byte cells -2147483648 / -1 gives
        // -2147483648, remainder 0.
        if (divisor == -1) {
            quotient = wrap(static_cast<Cell>(0 - static_cast<UCell>(dividend)));
            remainder = 0;
        } else {
            quotient = dividend / divisor;
            remainder = dividend % divisor;
            // C++ truncates towards zero, so a remainder whose sign differs from the divisor's
            // needs one step down. For -7 / 2 the host gives -3 and -1, corrected to -4 and 1; for
            // 7 / -2 it gives -3 and 1, corrected to -4 and -1.
            if (remainder != 0 && (remainder < 0) != (divisor < 0)) {
                --quotient;
                remainder += divisor;
            }
        }
        vm_.pri_ = wrap(quotient);
        vm_.alt_ = wrap(remainder);
    }

    // -- memory

    // The memory address a register value names, checked for `size` bytes.
    Cell memoryAt(Cell value, Cell size) const {
        // Translation comes first, so the range check and the callers both work on the address
        // relative to the data section.
        const Cell address = vm_.addressOf(value);
        checkData(address, size);
        return address;
    }
    void checkData(Cell address, Cell size) const {
        if (!vm_.inMemory(address, size))
            trap(Fault::MemoryAccess, "address " + hex(static_cast<UCell>(address)) + ", " + std::to_string(size) +
                                          " bytes");
    }
    // No range check is made at this level; callers pass an address that memoryAt or a stack check
    // has already accepted.
    Cell readRaw(Cell address, int bytes, bool signExtend) const { return vm_.readMemory(address, bytes, signExtend); }
    void writeRaw(Cell address, int bytes, Cell value) { vm_.writeMemory(address, bytes, value); }
    Cell load(Cell address) const { return readCell(address); }
    void store(Cell address, Cell value) { writeCell(address, value); }
    Cell frame(Cell offset) const { return add(vm_.frm_, offset); }

    // Byte widths of lodb.i and strb.i.
    int byteWidth(Cell n) const {
        // Width 8 needs 8-byte cells, and the inner test also refuses a width greater than the
        // cell, such as 4 with 2-byte cells.
        if (n == 1 || n == 2 || n == 4 || (n == 8 && cs_ == 8))
            if (n <= cs_)
                return static_cast<int>(n);
        trap(Fault::InvalidInstruction, "byte width " + std::to_string(n));
    }

    // -- stack and heap

    Cell pop() {
        // A whole cell must remain below the top. With the stack empty stk_ equals top_, so a pop
        // traps before reading.
        if (vm_.stk_ + cs_ > top_)
            trap(Fault::StackUnderflow);
        Cell value = readRaw(vm_.stk_, cs_, true);
        vm_.stk_ += cs_;
        return value;
    }
    void checkStack() const {
        // For instructions that move the stack pointer by an arbitrary amount or set it directly.
        // stk_ may equal top_, which is an empty stack, or hea_, which is a full one.
        if (vm_.stk_ > top_)
            trap(Fault::StackUnderflow);
        if (vm_.stk_ < vm_.hea_)
            trap(Fault::StackHeapCollision);
    }
    void checkHeap() const {
        // The heap starts where the data section ends, so releasing more than was claimed would
        // bring it down into the globals.
        if (vm_.hea_ < heapBottom_)
            trap(Fault::HeapUnderflow);
        if (vm_.stk_ < vm_.hea_)
            trap(Fault::StackHeapCollision);
    }

    // -- code

    std::uint32_t codeSize() const { return static_cast<std::uint32_t>(vm_.image_.code.size()); }
    UCell codeCell(Cell offset) const {
        // The whole cell has to lie inside the code, so an instruction cut off at the end traps
        // instead of reading past the image.
        if (offset < 0 || offset + cs_ > static_cast<Cell>(codeSize()))
            trap(Fault::CodeAccess, "operand at " + hex(static_cast<UCell>(offset)));
        UCell u = 0;
        // Assembles little-endian bytes from the highest down, whatever the host's byte order: 01
        // 02 00 00 gives 0x0201, or 513.
        for (int i = cs_ - 1; i >= 0; --i)
            u = u << 8 | vm_.image_.code[static_cast<std::size_t>(offset + i)];
        return u;
    }
    // Sign extension is what lets operands be negative, as for backward jumps and locals below the
    // frame.
    Cell operandAt(Cell offset) const { return wrap(static_cast<Cell>(codeCell(offset))); }
    void jumpTo(Cell target) {
        // The target must be the start of a cell within the code. Landing on an operand cell is
        // not detected here.
        if (target < 0 || target >= static_cast<Cell>(codeSize()) || target % cs_ != 0)
            trap(Fault::CodeAccess, "target " + hex(static_cast<UCell>(target)));
        vm_.cip_ = static_cast<std::uint32_t>(target);
    }

    void callNative(Cell index) {
        const auto& table = vm_.image_.natives;
        // The index selects a name from the image, and the name then selects the registered
        // function. Either lookup can fail with UnknownNative.
        if (index < 0 || static_cast<std::size_t>(index) >= table.size())
            trap(Fault::UnknownNative, "index " + std::to_string(index));
        const std::string& name = table[static_cast<std::size_t>(index)].name;
        auto found = vm_.natives_.find(name);
        if (found == vm_.natives_.end())
            trap(Fault::UnknownNative, name);
        // The cell at the stack top is the size of the arguments in bytes, with the arguments
        // above it. With 4-byte cells a value of 8 means two arguments, at stk_ + 4 and stk_ + 8.
        // This function does not pop them.
        const Cell bytes = readCell(vm_.stk_);
        if (bytes < 0 || bytes % cs_ != 0 || !vm_.inMemory(vm_.stk_ + cs_, bytes))
            trap(Fault::MemoryAccess, "arguments of " + name);
        std::vector<Cell> args;
        for (Cell at = vm_.stk_ + cs_; at < vm_.stk_ + cs_ + bytes; at += cs_)
            args.push_back(readRaw(at, cs_, true));
        // Cleared before the call so that a failure left by an earlier native is not blamed on
        // this one.
        vm_.nativeFailure_.reset();
        Cell result = found->second(vm_, args);
        if (vm_.nativeFailure_.has_value())
            trap(Fault::NativeFailed, name + ": " + *vm_.nativeFailure_);
        vm_.pri_ = wrap(result);
    }

    // Case table at `table`: the casetbl opcode, {count, default}, then {value, target} records,
    // each target relative to its own record.
    void switchOn(Cell table) {
        // Confirms the operand really leads to a case table before the cells after it are read as
        // count and records.
        const Instruction* head = instructionAt(table);
        if (head == nullptr || head->op != Op::Casetbl)
            trap(Fault::InvalidInstruction, "switch without a case table");
        const Cell first = table + cs_;
        const Cell count = operandAt(first);
        // The default target is relative to the {count, default} pair. With 4-byte cells and a
        // table at 100, the pair is at 104 and 108, and the first record is at 112 and 116.
        Cell target = first + operandAt(first + cs_);
        // Records are searched in order, so the first of two equal values wins. With no match, or
        // a count of 0, the default target stands.
        for (Cell i = 1; i <= count; ++i) {
            const Cell record = first + 2 * cs_ * i;
            if (operandAt(record) == vm_.pri_) {
                target = record + operandAt(record + cs_);
                break;
            }
        }
        jumpTo(target);
    }

    const Instruction* instructionAt(Cell offset) const {
        const UCell raw = codeCell(offset);
        // Only the low half of the cell is the opcode, 16 bits with 4-byte cells. The high half is
        // ignored here, and nullptr means an unknown opcode.
        const UCell opcode = raw & ((UCell{1} << (4 * cs_)) - 1);
        return opcode < decode_.size() ? decode_[opcode] : nullptr;
    }

    // Runs one instruction; returns the halt code when it was a halt.
    std::optional<Cell> executeOne() {
        const Cell at = vm_.cip_;
        // jumpTo already refuses misaligned targets, but the entry address given to callFunction
        // is stored in cip_ without passing through it.
        if (at % cs_ != 0)
            trap(Fault::CodeAccess, "misaligned instruction");
        const UCell raw = codeCell(at);
        const int half = 4 * cs_;
        const UCell opcode = raw & ((UCell{1} << half) - 1);
        const Instruction* ins = opcode < decode_.size() ? decode_[opcode] : nullptr;
        if (ins == nullptr)
            trap(Fault::InvalidInstruction, "opcode " + std::to_string(opcode));
        UCell high = raw >> half;
        Cell packed = static_cast<Cell>(high);
        // With 4-byte cells 0xfffc0005 splits into opcode 5 and high half 0xfffc, whose bit 15 is
        // set, so the packed operand is -4.
        if ((high >> (half - 1)) != 0)
            packed = static_cast<Cell>(high | ~((UCell{1} << half) - 1));
        // Forms without a packed operand must have an empty high half; otherwise a stray value
        // there would be silently dropped.
        if (ins->form != Form::Packed && ins->form != Form::PackedMany && high != 0)
            trap(Fault::InvalidInstruction, std::string(ins->mnemonic) + " with a packed operand");

        Cell next = at + cs_;
        Cell a = 0, b = 0;
        std::vector<Cell> list;
        switch (ins->form) {
        case Form::None: break;
        case Form::One: a = operandAt(next); next += cs_; break;
        case Form::Packed: a = packed; break;
        case Form::Two: a = operandAt(next); b = operandAt(next + cs_); next += 2 * cs_; break;
        case Form::Many:
        case Form::PackedMany: {
            Cell count = packed;
            if (ins->form == Form::Many) {
                count = operandAt(next);
                next += cs_;
            }
            // Refuses a negative count, which the loop would otherwise take for an empty list, and
            // any count larger than the code in bytes.
            if (count < 0 || count > static_cast<Cell>(codeSize()))
                trap(Fault::InvalidInstruction, "operand count " + std::to_string(count));
            for (Cell i = 0; i < count; ++i, next += cs_)
                list.push_back(operandAt(next));
            break;
        }
        }
        // Set before execution so that a jump can overwrite it, an untaken branch falls through,
        // and lctrl 6 reads the address of the following instruction.
        vm_.cip_ = static_cast<std::uint32_t>(next);

        Cell& pri = vm_.pri_;
        Cell& alt = vm_.alt_;
        // The relocation amount, which the pushr instructions add to an address before pushing it.
        const Cell dat = vm_.relocation();
        switch (ins->op) {
        case Op::LoadPri: pri = load(a); break;
        case Op::LoadAlt: alt = load(a); break;
        case Op::LoadSPri: pri = load(frame(a)); break;
        case Op::LoadSAlt: alt = load(frame(a)); break;
        // Two loads: the frame slot holds an address, and the value is fetched from there.
        case Op::LrefSPri: pri = load(load(frame(a))); break;
        case Op::LrefSAlt: alt = load(load(frame(a))); break;
        case Op::LoadI: pri = load(pri); break;
        case Op::LodbI: {
            int width = byteWidth(a);
            // Read without sign extension, so a byte of 0xff loads as 255, not -1.
            pri = wrap(readRaw(memoryAt(pri, width), width, false));
            break;
        }
        case Op::Load2: pri = load(a); alt = load(b); break;
        case Op::Load2S: pri = load(frame(a)); alt = load(frame(b)); break;
        case Op::ConstPri: pri = a; break;
        case Op::ConstAlt: alt = a; break;
        case Op::AddrPri: pri = frame(a); break;
        case Op::AddrAlt: alt = frame(a); break;
        case Op::Const: store(a, b); break;
        case Op::ConstS: store(frame(a), b); break;
        case Op::ZeroPri: pri = 0; break;
        case Op::ZeroAlt: alt = 0; break;
        case Op::Zero: store(a, 0); break;
        case Op::ZeroS: store(frame(a), 0); break;
        case Op::Stor: store(a, pri); break;
        case Op::StorS: store(frame(a), pri); break;
        case Op::SrefS: store(load(frame(a)), pri); break;
        case Op::StorI: store(alt, pri); break;
        case Op::StrbI: {
            int width = byteWidth(a);
            writeRaw(memoryAt(alt, width), width, pri);
            break;
        }
        // Packed characters sit from the most significant byte down; in little-endian memory
        // character k of a cell is at byte (cell size - 1 - k), so the address is flipped.
        case Op::AlignPri:
            // With 4-byte cells and width 1 the address is XORed with 3, so bytes 0, 1, 2, 3
            // become 3, 2, 1, 0; with width 2 it is XORed with 2. A full cell needs no change.
            if (a > 0 && a < cs_)
                pri = wrap(pri ^ (cs_ - a));
            break;
        case Op::Lidx: pri = load(add(alt, mul(pri, cs_))); break;
        case Op::LidxB: pri = load(add(alt, shiftLeft(pri, a))); break;
        case Op::Idxaddr: pri = add(alt, mul(pri, cs_)); break;
        case Op::IdxaddrB: pri = add(alt, shiftLeft(pri, a)); break;
        case Op::Lctrl:
            // Apart from 0, 1 and 6, these are positions relative to the data section, without the
            // relocation added.
            switch (a) {
            case 0: pri = wrap(vm_.image_.cod); break;
            case 1: pri = wrap(dat); break;
            case 2: pri = wrap(vm_.hea_); break;
            case 3: pri = wrap(top_); break;
            case 4: pri = wrap(vm_.stk_); break;
            case 5: pri = wrap(vm_.frm_); break;
            case 6: pri = wrap(vm_.cip_); break;
            default: trap(Fault::InvalidInstruction, "lctrl " + std::to_string(a));
            }
            break;
        case Op::Sctrl:
            // Only the heap, stack, frame and code pointers can be set. The frame is stored
            // unchecked here, as loads and stores through it are checked by memoryAt.
            switch (a) {
            case 2: vm_.hea_ = vm_.addressOf(pri); checkHeap(); break;
            case 4: vm_.stk_ = vm_.addressOf(pri); checkStack(); break;
            case 5: vm_.frm_ = vm_.addressOf(pri); break;
            case 6: jumpTo(vm_.addressOf(pri)); break;
            default: trap(Fault::InvalidInstruction, "sctrl " + std::to_string(a));
            }
            break;
        case Op::Xchg: std::swap(pri, alt); break;
        case Op::SwapPri: {
            Cell top = readCell(vm_.stk_);
            writeCell(vm_.stk_, pri);
            pri = top;
            break;
        }
        case Op::SwapAlt: {
            Cell top = readCell(vm_.stk_);
            writeCell(vm_.stk_, alt);
            alt = top;
            break;
        }
        case Op::Pick: pri = load(add(vm_.stk_, a)); break;
        case Op::Movs: {
            // Both ranges are checked before any byte moves, so a fault leaves memory untouched.
            // memmove keeps overlapping ranges correct.
            const Cell from = memoryAt(pri, a), to = memoryAt(alt, a);
            std::memmove(vm_.memory_.data() + to, vm_.memory_.data() + from, static_cast<std::size_t>(a));
            break;
        }
        case Op::Cmps: {
            const unsigned char* left = vm_.memory_.data() + memoryAt(pri, a);
            const unsigned char* right = vm_.memory_.data() + memoryAt(alt, a);
            Cell result = 0;
            // Stops at the first differing byte and keeps the unsigned difference: 0x41 against
            // 0x43 gives -2. Equal blocks, or a length of 0, give 0.
            for (Cell i = 0; i < a && result == 0; ++i)
                result = static_cast<Cell>(left[i]) - static_cast<Cell>(right[i]);
            pri = result;
            break;
        }
        case Op::Fill: {
            const Cell to = memoryAt(alt, a);
            // The operand counts bytes, but only whole cells are written: 10 with 4-byte cells
            // fills offsets 0 and 4 and leaves the last two bytes alone.
            for (Cell i = 0; i + cs_ <= a; i += cs_)
                writeRaw(to + i, cs_, pri);
            break;
        }

        case Op::PushPri: push(pri); break;
        case Op::PushAlt: push(alt); break;
        case Op::PushC: push(a); break;
        case Op::Push: push(load(a)); break;
        case Op::PushS: push(load(frame(a))); break;
        case Op::PushAdr: push(frame(a)); break;
        case Op::PushrPri: push(add(pri, dat)); break;
        case Op::PushrC: push(add(a, dat)); break;
        case Op::PushrS: push(add(load(frame(a)), dat)); break;
        case Op::PushrAdr: push(add(frame(a), dat)); break;
        // Operands are pushed in the order listed, so the last one ends up on top of the stack.
        case Op::PushmC: for (Cell v : list) push(v); break;
        case Op::Pushm: for (Cell v : list) push(load(v)); break;
        case Op::PushmS: for (Cell v : list) push(load(frame(v))); break;
        case Op::PushmAdr: for (Cell v : list) push(frame(v)); break;
        case Op::PushrmC: for (Cell v : list) push(add(v, dat)); break;
        case Op::PushrmS: for (Cell v : list) push(add(load(frame(v)), dat)); break;
        case Op::PushrmAdr: for (Cell v : list) push(add(frame(v), dat)); break;
        case Op::PopPri: pri = pop(); break;
        case Op::PopAlt: alt = pop(); break;
        case Op::Stack:
            // alt receives the old stack pointer, before the move. A negative operand reserves
            // space and a positive one releases it.
            alt = wrap(vm_.stk_);
            vm_.stk_ += a;
            checkStack();
            break;
        case Op::Heap:
            // alt receives the old heap end, which is the start of the block when the operand
            // claims space.
            alt = wrap(vm_.hea_);
            vm_.hea_ += a;
            checkHeap();
            break;

        case Op::Proc:
            // Completes the frame. With 4-byte cells frm_ + 0 holds the caller's frame, + 4 the
            // return address, + 8 the argument size in bytes and + 12 the first argument.
            push(wrap(vm_.frm_));
            vm_.frm_ = vm_.stk_;
            break;
        case Op::Ret:
            // Pops in the reverse order of call and proc. The argument size and the arguments stay
            // on the stack for the caller.
            vm_.frm_ = vm_.addressOf(pop());
            jumpTo(vm_.addressOf(pop()));
            break;
        case Op::Retn: {
            vm_.frm_ = vm_.addressOf(pop());
            Cell back = vm_.addressOf(pop());
            // Unlike ret, this also pops the argument size and drops that many bytes, so the
            // caller finds its arguments gone.
            Cell bytes = pop();
            vm_.stk_ += bytes;
            checkStack();
            jumpTo(back);
            break;
        }
        case Op::Call:
            // The return address is the instruction after the call. The target is relative to the
            // call's own opcode cell: at 40, an operand of -16 goes to 24.
            push(next);
            jumpTo(at + a);
            break;
        case Op::Jump: jumpTo(at + a); break;
        case Op::Jzer: if (pri == 0) jumpTo(at + a); break;
        case Op::Jnz: if (pri != 0) jumpTo(at + a); break;
        case Op::Jeq: if (pri == alt) jumpTo(at + a); break;
        case Op::Jneq: if (pri != alt) jumpTo(at + a); break;
        case Op::Jsless: if (pri < alt) jumpTo(at + a); break;
        case Op::Jsleq: if (pri <= alt) jumpTo(at + a); break;
        case Op::Jsgrtr: if (pri > alt) jumpTo(at + a); break;
        case Op::Jsgeq: if (pri >= alt) jumpTo(at + a); break;
        case Op::Switch: switchOn(at + a); break;
        case Op::Casetbl: trap(Fault::InvalidInstruction, "case table reached without a switch");
        case Op::Halt: return a;
        case Op::Bounds:
            // One unsigned comparison covers both ends: with limit 9, index 9 passes, 10 traps,
            // and -1 traps because it turns into a huge number.
            if (unsignedOf(pri) > unsignedOf(a))
                trap(Fault::Bounds, "index " + std::to_string(pri) + ", limit " + std::to_string(a));
            break;
        case Op::Sysreq: callNative(a); break;
        case Op::SysreqN:
            push(b);
            callNative(a);
            // Removes the arguments and the size cell pushed above: b = 8 with 4-byte cells drops
            // 12 bytes.
            vm_.stk_ += b + cs_;
            checkStack();
            break;
        case Op::Nop:
        case Op::Break: break;
        case Op::Overlay: trap(Fault::InvalidInstruction, std::string(ins->mnemonic) + " needs overlays");

        case Op::Add: pri = add(pri, alt); break;
        case Op::AddC: pri = add(pri, a); break;
        // Operands are reversed: sub computes alt - pri, and the inverted form pri - alt. The two
        // divisions follow the same pattern.
        case Op::Sub: pri = wrap(static_cast<Cell>(static_cast<UCell>(alt) - static_cast<UCell>(pri))); break;
        case Op::SubInv: pri = wrap(static_cast<Cell>(static_cast<UCell>(pri) - static_cast<UCell>(alt))); break;
        case Op::Smul: pri = mul(pri, alt); break;
        case Op::SmulC: pri = mul(pri, a); break;
        case Op::Sdiv: divide(alt, pri); break;
        case Op::SdivInv: divide(pri, alt); break;
        case Op::Shl: pri = shiftLeft(pri, alt); break;
        case Op::Shr: pri = shiftRight(pri, alt); break;
        case Op::Sshr: pri = shiftRightSigned(pri, alt); break;
        case Op::ShlCPri: pri = shiftLeft(pri, a); break;
        case Op::ShlCAlt: alt = shiftLeft(alt, a); break;
        // Combining two sign-extended cells bit by bit gives a sign-extended cell, so these need
        // no wrap.
        case Op::And: pri &= alt; break;
        case Op::Or: pri |= alt; break;
        case Op::Xor: pri ^= alt; break;
        case Op::Not: pri = pri == 0 ? 1 : 0; break;
        case Op::Neg: pri = wrap(static_cast<Cell>(0 - static_cast<UCell>(pri))); break;
        case Op::Invert: pri = ~pri; break;
        case Op::Eq: pri = pri == alt; break;
        case Op::Neq: pri = pri != alt; break;
        case Op::Sless: pri = pri < alt; break;
        case Op::Sleq: pri = pri <= alt; break;
        case Op::Sgrtr: pri = pri > alt; break;
        case Op::Sgeq: pri = pri >= alt; break;
        case Op::EqCPri: pri = pri == a; break;
        case Op::EqCAlt: pri = alt == a; break;
        case Op::IncPri: pri = add(pri, 1); break;
        case Op::IncAlt: alt = add(alt, 1); break;
        // pri is the address here and keeps its value; only the cell in memory changes.
        case Op::IncI: store(pri, add(load(pri), 1)); break;
        case Op::Inc: store(a, add(load(a), 1)); break;
        case Op::IncS: store(frame(a), add(load(frame(a)), 1)); break;
        case Op::DecPri: pri = add(pri, -1); break;
        case Op::DecAlt: alt = add(alt, -1); break;
        case Op::DecI: store(pri, add(load(pri), -1)); break;
        case Op::Dec: store(a, add(load(a), -1)); break;
        case Op::DecS: store(frame(a), add(load(frame(a)), -1)); break;
        }
        // An empty result tells run to carry on, even when the instruction jumped.
        return std::nullopt;
    }

    AbstractMachine& vm_;
    const std::vector<const Instruction*>& decode_;
    const int cs_;
    const Cell top_;          // end of the stack, relative to the data
    const Cell heapBottom_;   // end of the data section
};

Outcome callFunction(AbstractMachine& vm, std::uint32_t entry, const std::vector<Argument>& args,
                     std::uint64_t stepLimit) {
    const int cs = vm.image_.cellSize;
    vm.pri_ = vm.alt_ = 0;
    // Registers, heap and stack start afresh for each call, but memory is not cleared, so globals
    // keep what earlier calls wrote.
    vm.hea_ = static_cast<Cell>(vm.image_.data.size());
    vm.stk_ = vm.frm_ = static_cast<Cell>(vm.image_.memorySize());
    vm.cip_ = entry;
    Interpreter interpreter(vm, decoder());
    try {
        std::vector<Cell> values;
        for (const Argument& arg : args) {
            if (!arg.array.has_value()) {
                values.push_back(arg.value);
                continue;
            }
            // An array is copied to the heap and passed as its start address. An empty one claims
            // nothing and so shares its address with the next array.
            Cell address = vm.hea_;
            // Claimed before the copy, so an array that does not fit traps before any of it is
            // written.
            interpreter.growHeap(static_cast<Cell>(arg.array->size()) * cs);
            for (std::size_t i = 0; i < arg.array->size(); ++i)
                interpreter.writeCell(address + static_cast<Cell>(i) * cs, (*arg.array)[i]);
            values.push_back(address);
        }
        // Pushed last to first, which leaves the first argument at the lowest address, where the
        // callee's frame expects it.
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            interpreter.push(*it);
        // The size is in bytes, not a count: two arguments with 4-byte cells push 8.
        interpreter.push(static_cast<Cell>(values.size()) * cs);
        // Takes the place of the return address that a call instruction would push.
        interpreter.push(0);
    } catch (const Trap& t) {
        Outcome outcome;
        outcome.fault = t.fault;
        // The prefix tells a fault while placing arguments from one raised by the program itself;
        // no instruction has run at this point.
        outcome.detail = "arguments: " + t.detail;
        return outcome;
    }
    return interpreter.run(stepLimit);
}

}  // namespace pawnrun
