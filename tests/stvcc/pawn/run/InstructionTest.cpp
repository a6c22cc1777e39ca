// The runner's meaning of every instruction, on images the core's assembler builds from
// hand-written text (operands hexadecimal). A row ends with its answer in PRI (and ALT),
// or with the fault it must stop with.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stvcc/pawn/opcodes.h"
#include "tests/stvcc/pawn/run/AbstractMachine.h"
#include "tests/stvcc/pawn/run/HandAssembly.h"

namespace {

using pawnrun::Cell;
using pawnrun::Fault;

// Checks the runner one instruction at a time with tables of short assembler programs and their
// expected registers or fault. Each row goes through runHand, which assembles the body, loads the
// image, registers the "probe" native and runs main; check then compares the outcome with the row.
// Separate tests cover what a row cannot express: generated conditional jumps, halt codes, the
// arguments a native receives, other cell sizes, high addresses and the step limit. The last test
// compares the mnemonics used in the tables with the assembler's own list, so an instruction
// without a row is reported.
struct Row {
    const char* name;
    const char* body;
    // Blank-separated hexadecimal cells starting at data address 0. An empty text gives an empty
    // data section, so the heap then starts at address 0.
    const char* data = "";
    // Compared in each row that expects no fault, even when the row is about ALT. A row that
    // leaves it at 0 therefore also states that PRI ends as 0.
    Cell pri = 0;
    // Without a value ALT is not compared. An explicit 0 is different: "zero.alt" needs it to
    // prove that the register was cleared.
    std::optional<Cell> alt = std::nullopt;
    // Any value but None makes check compare the fault alone, so the pri and alt of such a row are
    // only placeholders.
    Fault fault = Fault::None;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Row. Without it a parameter would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Runs `main` of a hand-written program; "probe" adds its arguments and remembers them.
pawnrun::Outcome runHand(const pawnrun::HandProgram& program, std::vector<Cell>* probed = nullptr) {
    // The result is empty when the assembler gives up on the text; load then refuses it for being
    // shorter than a header.
    std::vector<unsigned char> image = pawnrun::assembleHand(program);
    auto machine = pawnrun::AbstractMachine::load(image);
    if (machine.isError()) {
        ADD_FAILURE() << "image refused: " << machine.error();
        // The default outcome is a fault stop with Fault::None. It is neither a return nor any
        // fault a row can expect, so check fails too.
        return {};
    }
    // The native must be registered before main runs. It returns the sum of its arguments, so the
    // "sysreq" row, which pushes 5 and 6, expects 11 in PRI.
    machine.value().registerNative("probe", [probed](pawnrun::AbstractMachine&, std::span<const Cell> args) {
        Cell sum = 0;
        for (Cell a : args)
            sum += a;
        // Copies the cells, since the span is only a view of arguments that belong to the call.
        if (probed != nullptr)
            probed->assign(args.begin(), args.end());
        return sum;
    });
    return machine.value().runMain();
}

void check(const Row& row, const pawnrun::Outcome& outcome) {
    // The early return matters: a run that stops with a fault would fail the returned() check
    // below.
    if (row.fault != Fault::None) {
        EXPECT_EQ(outcome.fault, row.fault) << outcome.describe();
        return;
    }
    // ASSERT_TRUE leaves this function on failure, so registers of a run that ended some other way
    // are not compared. This form of assertion needs a function returning void.
    ASSERT_TRUE(outcome.returned()) << outcome.describe();
    EXPECT_EQ(outcome.pri, row.pri);
    if (row.alt.has_value()) {
        EXPECT_EQ(outcome.alt, *row.alt);
    }
}

// Data and stack: 64 cells of stack; `main` starts with two cells on it (the argument byte
// count and the return address), FRM at the top of memory.
const Row kMemory[] = {
    {"load.pri", "load.pri 4", "5 2a", 0x2a},
    {"load.p.pri", "load.p.pri 4", "5 2a", 0x2a},
    {"load.alt", "load.alt 0", "7", 0, 7},
    {"load.p.alt", "load.p.alt 0", "7", 0, 7},
    {"load.s.pri", "proc\npush.c 7\nload.s.pri -4", "", 7},
    {"load.p.s.pri", "proc\npush.c 7\nload.p.s.pri -4", "", 7},
    {"load.s.alt", "proc\npush.c 7\nload.s.alt -4", "", 0, 7},
    {"load.p.s.alt", "proc\npush.c 7\nload.p.s.alt -4", "", 0, 7},
    {"lref.s.pri", "proc\npush.c 4\nlref.s.pri -4", "0 63", 0x63},
    {"lref.p.s.pri", "proc\npush.c 4\nlref.p.s.pri -4", "0 63", 0x63},
    {"lref.s.alt", "proc\npush.c 4\nlref.s.alt -4", "0 63", 0, 0x63},
    {"lref.p.s.alt", "proc\npush.c 4\nlref.p.s.alt -4", "0 63", 0, 0x63},
    {"load.i", "const.pri 4\nload.i", "0 9", 9},
    {"lodb.i byte", "const.pri 0\nlodb.i 1", "11223344", 0x44},
    {"lodb.i word", "const.pri 1\nlodb.i 2", "11223344", 0x2233},
    {"lodb.i cell", "const.pri 0\nlodb.i 4", "81223344", static_cast<std::int32_t>(0x81223344)},
    {"lodb.p.i", "const.pri 3\nlodb.p.i 1", "81223344", 0x81},
    {"lodb.i width 3", "const.pri 0\nlodb.i 3", "0", 0, {}, Fault::InvalidInstruction},
    {"load2", "load2 0 4", "5 6", 5, 6},
    {"load2.s", "proc\npush.c 5\npush.c 6\nload2.s -4 -8", "", 5, 6},
    {"const.pri", "const.pri -2", "", -2},
    {"const.p.pri", "const.p.pri -2", "", -2},
    {"const.alt", "const.alt 7fff", "", 0, 0x7fff},
    {"const.p.alt", "const.p.alt -8000", "", 0, -0x8000},
    {"addr.pri", "proc\naddr.pri -8\nxchg\nlctrl 5\nsub", "", -8},
    {"addr.p.pri", "proc\naddr.p.pri -8\nxchg\nlctrl 5\nsub", "", -8},
    {"addr.alt", "proc\naddr.alt c\nlctrl 5\nsub", "", 12},
    {"addr.p.alt", "proc\naddr.p.alt c\nlctrl 5\nsub", "", 12},
    {"const", "const 4 2a\nload.pri 4", "0 0", 0x2a},
    {"const.s", "proc\npush.c 0\nconst.s -4 7\nload.s.pri -4", "", 7},
    {"zero.pri", "const.pri 5\nzero.pri", "", 0},
    {"zero.alt", "const.alt 5\nzero.alt", "", 0, 0},
    {"zero", "zero 0\nload.pri 0", "9", 0},
    {"zero.p", "zero.p 0\nload.pri 0", "9", 0},
    {"zero.s", "proc\npush.c 9\nzero.s -4\nload.s.pri -4", "", 0},
    {"zero.p.s", "proc\npush.c 9\nzero.p.s -4\nload.s.pri -4", "", 0},
    {"stor", "const.pri 7\nstor 4\nload.pri 4", "0 0", 7},
    {"stor.p", "const.pri 7\nstor.p 4\nload.pri 4", "0 0", 7},
    {"stor.s", "proc\npush.c 0\nconst.pri 9\nstor.s -4\nload.s.pri -4", "", 9},
    {"stor.p.s", "proc\npush.c 0\nconst.pri 9\nstor.p.s -4\nload.s.pri -4", "", 9},
    {"sref.s", "proc\npush.c 4\nconst.pri 6\nsref.s -4\nload.pri 4", "0 0", 6},
    {"sref.p.s", "proc\npush.c 4\nconst.pri 6\nsref.p.s -4\nload.pri 4", "0 0", 6},
    {"stor.i", "const.alt 4\nconst.pri 8\nstor.i\nload.pri 4", "0 0", 8},
    {"strb.i byte", "const.alt 1\nconst.pri aabb\nstrb.i 1\nload.pri 0", "11223344", 0x1122bb44},
    {"strb.i word", "const.alt 2\nconst.pri aabb\nstrb.i 2\nload.pri 0", "11223344", static_cast<std::int32_t>(0xaabb3344)},
    {"strb.p.i", "const.alt 3\nconst.pri 55\nstrb.p.i 1\nload.pri 0", "11223344", 0x55223344},
    // packed characters run from the most significant byte: the address flips in the cell
    {"align.pri first character", "const.pri 0\nalign.pri 1", "", 3},
    {"align.pri second cell", "const.pri 5\nalign.pri 1", "", 6},
    {"align.pri half cells", "const.pri 2\nalign.pri 2", "", 0},
    {"align.pri whole cell", "const.pri 8\nalign.pri 4", "", 8},
    {"align.p.pri", "const.pri 1\nalign.p.pri 1", "", 2},
    {"lidx", "const.alt 0\nconst.pri 2\nlidx", "5 6 7", 7},
    {"lidx.b", "const.alt 0\nconst.pri 1\nlidx.b 3", "5 6 7", 7},
    {"lidx.p.b", "const.alt 4\nconst.pri 1\nlidx.p.b 2", "5 6 7", 7},
    {"idxaddr", "const.alt 8\nconst.pri 3\nidxaddr", "", 20},
    {"idxaddr.b", "const.alt 8\nconst.pri 3\nidxaddr.b 1", "", 14},
    {"idxaddr.p.b", "const.alt 8\nconst.pri 3\nidxaddr.p.b 2", "", 20},
    {"xchg", "const.pri 1\nconst.alt 2\nxchg", "", 2, 1},
    {"swap.pri", "push.c 5\nconst.pri 7\nswap.pri\npop.alt", "", 5, 7},
    {"swap.alt", "push.c 5\nconst.alt 7\nswap.alt\npop.pri", "", 7, 5},
    {"pick", "push.c 3\npush.c 4\npick 4", "", 3},
    {"movs", "const.pri 0\nconst.alt 8\nmovs 8\nload.pri c", "1 2 0 0", 2},
    {"movs.p", "const.pri 0\nconst.alt 8\nmovs.p 8\nload.pri 8", "1 2 0 0", 1},
    {"cmps equal", "const.pri 0\nconst.alt 8\ncmps 8", "1 2 1 2", 0},
    {"cmps different", "const.pri 0\nconst.alt 8\ncmps 8", "1 2 1 3", -1},
    {"cmps.p", "const.pri 0\nconst.alt 8\ncmps.p 4", "1 2 1 3", 0},
    {"fill", "const.pri 7\nconst.alt 4\nfill 8\nload.pri 8", "0 0 0", 7},
    {"fill leaves the rest", "const.pri 7\nconst.alt 4\nfill 4\nload.pri 8", "0 0 0", 0},
    {"fill.p", "const.pri 7\nconst.alt 0\nfill.p 4\nload.pri 0", "0 0", 7},
    // control registers: code size 0x28 is five instructions between the two exit points
    {"lctrl 0 and 1", "lctrl 1\nxchg\nlctrl 0\nsub", "", 0x28},
    {"lctrl 2", "lctrl 2", "1 2", 8},
    {"lctrl 3", "lctrl 3", "1 2", 8 + 64 * 4},
    {"lctrl 4", "lctrl 4", "1 2", 8 + 62 * 4},
    {"lctrl 5", "lctrl 5", "1 2", 8 + 64 * 4},
    {"lctrl 6", "lctrl 6", "", 16},
    {"lctrl 7", "lctrl 7", "", 0, {}, Fault::InvalidInstruction},
    {"sctrl 2", "const.pri 10\nsctrl 2\nlctrl 2", "0", 16},
    {"sctrl 4", "lctrl 4\nxchg\nlctrl 4\nadd.c -8\nsctrl 4\nlctrl 4\nsub", "", 8},
    {"sctrl 5", "const.pri 20\nsctrl 5\nlctrl 5", "", 32},
    {"sctrl 6", "const.pri 28\nsctrl 6\nconst.pri 1\nhalt 0\nconst.pri 2", "", 2},
    {"sctrl 3", "sctrl 3", "", 0, {}, Fault::InvalidInstruction},
    // reads and writes outside the data, heap and stack in use
    {"load beyond the heap", "load.pri 8", "1 2", 0, {}, Fault::MemoryAccess},
    {"load below the data", "load.pri -4", "1", 0, {}, Fault::MemoryAccess},
    {"load below the stack", "lctrl 4\nadd.c -4\nload.i", "", 0, {}, Fault::MemoryAccess},
    {"store beyond the top", "lctrl 3\nxchg\nstor.i", "", 0, {}, Fault::MemoryAccess},
    {"lodb.i straddling the heap end", "const.pri 3\nlodb.i 2", "1", 0, {}, Fault::MemoryAccess},
    {"movs into the gap", "const.pri 0\nlctrl 2\nxchg\nconst.pri 0\nmovs 4", "1", 0, {}, Fault::MemoryAccess},
};

// Addresses are not fixed numbers here, so many rows leave a difference: "pushr.c 4" pops 4 plus
// the data offset into ALT, loads that offset into PRI and subtracts, which gives 4 wherever the
// data lies. The "stack" and "heap" rows rely on the old register value being left in ALT. In the
// fault rows, main's two initial cells decide the limits: a third pop fails, and "stack 10" moves
// up 16 bytes when only 8 are in use. "stack -1000" asks for 4096 bytes of a 256-byte stack.
const Row kStack[] = {
    {"push.pri and pop.alt", "const.pri 3\npush.pri\nconst.pri 4\npop.alt", "", 4, 3},
    {"push.alt and pop.pri", "const.alt 5\npush.alt\npop.pri", "", 5},
    {"push.c", "push.c 9\npop.pri", "", 9},
    {"push.p.c", "push.p.c -9\npop.pri", "", -9},
    {"push", "push 4\npop.pri", "1 9", 9},
    {"push.p", "push.p 4\npop.pri", "1 9", 9},
    {"push.s", "proc\npush.c 6\npush.s -4\npop.pri", "", 6},
    {"push.p.s", "proc\npush.c 6\npush.p.s -4\npop.pri", "", 6},
    {"push.adr", "proc\npush.adr -4\npop.pri\nxchg\nlctrl 5\nxchg\nsub", "", 4},
    {"push.p.adr", "proc\npush.p.adr -4\npop.pri\nxchg\nlctrl 5\nxchg\nsub", "", 4},
    // relocated pushes add the data section's offset
    {"pushr.pri", "const.pri 4\npushr.pri\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushr.c", "pushr.c 4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushr.p.c", "pushr.p.c 4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushr.s", "proc\npush.c 4\npushr.s -4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushr.p.s", "proc\npush.c 4\npushr.p.s -4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushr.adr", "proc\npushr.adr -4\npop.alt\nlctrl 1\nsub\nxchg\nlctrl 5\nsub", "", -4},
    {"pushr.p.adr", "proc\npushr.p.adr -4\npop.alt\nlctrl 1\nsub\nxchg\nlctrl 5\nsub", "", -4},
    // pushes of several operands push them in the order written
    {"pushm.c", "pushm.c 2 5 6\npop.pri\npop.alt", "", 6, 5},
    {"pushm.p.c", "pushm.p.c 2 5 6\npop.pri\npop.alt", "", 6, 5},
    {"pushm", "pushm 2 0 4\npop.pri\npop.alt", "5 6", 6, 5},
    {"pushm.p", "pushm.p 2 0 4\npop.pri\npop.alt", "5 6", 6, 5},
    {"pushm.s", "proc\npush.c 5\npush.c 6\npushm.s 2 -4 -8\npop.pri\npop.alt", "", 6, 5},
    {"pushm.p.s", "proc\npush.c 5\npush.c 6\npushm.p.s 2 -4 -8\npop.pri\npop.alt", "", 6, 5},
    {"pushm.adr", "proc\npushm.adr 2 -4 -8\npop.pri\npop.alt\nsub", "", 4},
    {"pushm.p.adr", "proc\npushm.p.adr 2 -4 -8\npop.pri\npop.alt\nsub", "", 4},
    {"pushrm.c", "pushrm.c 2 4 8\npop.pri\npop.alt\nsub", "", -4},
    {"pushrm.c relocates", "pushrm.c 1 4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushrm.p.c", "pushrm.p.c 1 4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushrm.s", "proc\npush.c 4\npushrm.s 1 -4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushrm.p.s", "proc\npush.c 4\npushrm.p.s 1 -4\npop.alt\nlctrl 1\nsub", "", 4},
    {"pushrm.adr", "proc\npushrm.adr 2 -4 -8\npop.pri\npop.alt\nsub", "", 4},
    {"pushrm.p.adr", "proc\npushrm.p.adr 2 -4 -8\npop.pri\npop.alt\nsub", "", 4},
    {"stack", "stack -8\nlctrl 4\nsub", "", 8},
    {"stack.p", "stack.p -8\nlctrl 4\nsub", "", 8},
    {"heap", "heap 8\nlctrl 2\nsub", "", -8},
    {"heap.p", "heap.p 8\nlctrl 2\nsub", "", -8},
    {"stack above the top", "stack 10", "", 0, {}, Fault::StackUnderflow},
    {"stack into the heap", "stack -1000", "", 0, {}, Fault::StackHeapCollision},
    {"heap into the stack", "heap 1000", "", 0, {}, Fault::StackHeapCollision},
    {"heap below the data", "heap -4", "1", 0, {}, Fault::HeapUnderflow},
    {"pop past the top", "pop.pri\npop.pri\npop.pri", "", 0, {}, Fault::StackUnderflow},
    {"push into the heap", "lctrl 4\nsctrl 2\npush.c 1", "", 0, {}, Fault::StackHeapCollision},
    {"sctrl 4 above the top", "lctrl 3\nadd.c 4\nsctrl 4", "", 0, {}, Fault::StackUnderflow},
};

// Results wrap to 4 bytes here: hexadecimal 10000 times 10000 is 2^32, which leaves 0, and
// negating the smallest cell gives it back. Division leaves the quotient in PRI and the remainder
// in ALT: -7 by 2 gives -4 and 1, since -4 * 2 + 1 is -7. Shifts take the value from PRI and the
// count from ALT. For "shr", -10 is 0xFFFFFFF0, and moving it right by 0x1c, or 28, bits leaves
// 0xF, while "sshr" keeps the sign.
const Row kArithmetic[] = {
    // the left operand in ALT, the right one in PRI, as the expression compiler leaves them
    {"add", "const.alt 7\nconst.pri 3\nadd", "", 10},
    {"add.c", "const.pri 3\nadd.c -5", "", -2},
    {"add.p.c", "const.pri 3\nadd.p.c -5", "", -2},
    {"sub", "const.alt 7\nconst.pri 3\nsub", "", 4},
    {"sub.inv", "const.alt 7\nconst.pri 3\nsub.inv", "", -4},
    {"smul", "const.alt -7\nconst.pri 3\nsmul", "", -21},
    {"smul.c", "const.pri 3\nsmul.c -7", "", -21},
    {"smul.p.c", "const.pri 3\nsmul.p.c -7", "", -21},
    {"smul wraps to the cell", "const.alt 10000\nconst.pri 10000\nsmul", "", 0},
    // division is floored: the remainder takes the divisor's sign
    {"sdiv", "const.alt 7\nconst.pri 2\nsdiv", "", 3, 1},
    {"sdiv negative dividend", "const.alt -7\nconst.pri 2\nsdiv", "", -4, 1},
    {"sdiv negative divisor", "const.alt 7\nconst.pri -2\nsdiv", "", -4, -1},
    {"sdiv both negative", "const.alt -7\nconst.pri -2\nsdiv", "", 3, -1},
    {"sdiv exact", "const.alt -6\nconst.pri 3\nsdiv", "", -2, 0},
    {"sdiv of the smallest cell by -1", "const.alt -80000000\nconst.pri -1\nsdiv", "", -0x80000000LL, 0},
    {"sdiv by zero", "const.alt 7\nzero.pri\nsdiv", "", 0, {}, Fault::DivideByZero},
    {"sdiv.inv", "const.alt 2\nconst.pri -7\nsdiv.inv", "", -4, 1},
    {"sdiv.inv by zero", "zero.alt\nconst.pri 7\nsdiv.inv", "", 0, {}, Fault::DivideByZero},
    {"shl", "const.pri 3\nconst.alt 4\nshl", "", 48},
    {"shl past the width", "const.pri 3\nconst.alt 20\nshl", "", 0},
    {"shr", "const.pri -10\nconst.alt 1c\nshr", "", 0xf},
    {"sshr", "const.pri -10\nconst.alt 2\nsshr", "", -4},
    {"sshr past the width", "const.pri -10\nconst.alt 40\nsshr", "", -1},
    {"shl.c.pri", "const.pri 3\nshl.c.pri 2", "", 12},
    {"shl.p.c.pri", "const.pri 3\nshl.p.c.pri 2", "", 12},
    {"shl.c.alt", "const.alt 3\nshl.c.alt 2", "", 0, 12},
    {"shl.p.c.alt", "const.alt 3\nshl.p.c.alt 2", "", 0, 12},
    {"and", "const.alt c\nconst.pri a\nand", "", 8},
    {"or", "const.alt c\nconst.pri a\nor", "", 14},
    {"xor", "const.alt c\nconst.pri a\nxor", "", 6},
    {"not of zero", "zero.pri\nnot", "", 1},
    {"not of non-zero", "const.pri 5\nnot", "", 0},
    {"neg", "const.pri 5\nneg", "", -5},
    {"neg of the smallest cell", "const.pri -80000000\nneg", "", -0x80000000LL},
    {"invert", "const.pri 5\ninvert", "", -6},
    {"eq", "const.alt 3\nconst.pri 3\neq", "", 1},
    {"neq", "const.alt 3\nconst.pri 3\nneq", "", 0},
    // relational instructions compare PRI with ALT, signed
    {"sless", "const.pri -1\nconst.alt 1\nsless", "", 1},
    {"sleq", "const.pri 1\nconst.alt 1\nsleq", "", 1},
    {"sgrtr", "const.pri -1\nconst.alt 1\nsgrtr", "", 0},
    {"sgeq", "const.pri 1\nconst.alt 1\nsgeq", "", 1},
    {"eq.c.pri", "const.pri 4\neq.c.pri 4", "", 1},
    {"eq.p.c.pri", "const.pri 4\neq.p.c.pri -4", "", 0},
    {"eq.c.alt", "const.alt -4\neq.c.alt -4", "", 1},
    {"eq.p.c.alt", "const.alt -4\neq.p.c.alt -4", "", 1},
    {"inc.pri", "const.pri 7fffffff\ninc.pri", "", -0x80000000LL},
    {"inc.alt", "const.alt 4\ninc.alt", "", 0, 5},
    {"dec.pri", "const.pri -80000000\ndec.pri", "", 0x7fffffff},
    {"dec.alt", "const.alt 4\ndec.alt", "", 0, 3},
    {"inc.i", "const.pri 4\ninc.i\nload.pri 4", "0 9", 10},
    {"dec.i", "const.pri 4\ndec.i\nload.pri 4", "0 9", 8},
    {"inc", "inc 4\nload.pri 4", "0 9", 10},
    {"inc.p", "inc.p 4\nload.pri 4", "0 9", 10},
    {"dec", "dec 4\nload.pri 4", "0 9", 8},
    {"dec.p", "dec.p 4\nload.pri 4", "0 9", 8},
    {"inc.s", "proc\npush.c 9\ninc.s -4\nload.s.pri -4", "", 10},
    {"inc.p.s", "proc\npush.c 9\ninc.p.s -4\nload.s.pri -4", "", 10},
    {"dec.s", "proc\npush.c 9\ndec.s -4\nload.s.pri -4", "", 8},
    {"dec.p.s", "proc\npush.c 9\ndec.p.s -4\nload.s.pri -4", "", 8},
};

// Jumps are relative to their own instruction; the first case record holds the count and
// the default, each further one a value and its target.
#define SWITCH_TABLE                                                                                  \
    "switch l.0\nl.1\nconst.pri a\nhalt 0\nl.2\nconst.pri b\nhalt 0\nl.3\nconst.pri c\nhalt 0\n" \
    "l.0\ncasetbl\ncase 2 3\ncase 1 1\ncase 2 2"
// In the switch rows "case 2 3" announces two records and default l.3, so 1 goes to l.1, 2 to l.2,
// and 9 matches neither and ends with 0xc. In "arguments above the frame" the callee finds the
// saved frame at offset 0, the return address at 4, the argument byte count at 8 and the first
// argument at c. A bounds limit is inclusive, so 3 passes "bounds 3", and a negative index fails
// as well. Address a, or 10, is misaligned because it is no multiple of 4.
const Row kControl[] = {
    {"nop and break", "const.pri 3\nnop\nbreak", "", 3},
    {"halt.p", "const.pri 4\nhalt.p 0\nconst.pri 5", "", 4},
    {"jump forward", "jump l.0\nconst.pri 1\nhalt 0\nl.0\nconst.pri 2", "", 2},
    {"jump backward", "zero.pri\nl.0\ninc.pri\nconst.alt 5\njsless l.0", "", 5},
    {"call and ret", "push.c 0\ncall l.0\nhalt 0\nl.0\nproc\nconst.pri 7\nret", "", 7},
    {"retn drops the arguments", "lctrl 4\nxchg\npush.c 5\npush.c 4\ncall l.0\nlctrl 4\nsub\nhalt 0\nl.0\nproc\nretn",
     "", 0},
    {"arguments above the frame", "push.c 5\npush.c 4\ncall l.0\nhalt 0\nl.0\nproc\nload.s.pri c\nretn", "", 5},
    {"switch to the first case", "const.pri 1\n" SWITCH_TABLE, "", 0xa},
    {"switch to the last case", "const.pri 2\n" SWITCH_TABLE, "", 0xb},
    {"switch to the default", "const.pri 9\n" SWITCH_TABLE, "", 0xc},
    {"casetbl reached", "casetbl\ncase 0 0\nl.0", "", 0, {}, Fault::InvalidInstruction},
    {"bounds within", "const.pri 3\nbounds 3", "", 3},
    {"bounds.p within", "const.pri 0\nbounds.p 3", "", 0},
    {"bounds above", "const.pri 4\nbounds 3", "", 0, {}, Fault::Bounds},
    {"bounds negative", "const.pri -1\nbounds.p 3", "", 0, {}, Fault::Bounds},
    {"sysreq", "push.c 5\npush.c 6\npush.c 8\nsysreq 0\nstack c", "", 11},
    {"sysreq.n", "push.c 5\npush.c 6\nsysreq.n 0 8", "", 11},
    {"sysreq.n drops the arguments", "lctrl 4\nxchg\npush.c 5\npush.c 6\nsysreq.n 0 8\nlctrl 4\nsub", "", 0},
    {"sysreq of an unknown index", "push.c 0\nsysreq 1", "", 0, {}, Fault::UnknownNative},
    {"sctrl 6 outside the code", "const.pri 1000\nsctrl 6", "", 0, {}, Fault::CodeAccess},
    {"sctrl 6 misaligned", "const.pri a\nsctrl 6", "", 0, {}, Fault::CodeAccess},
    {"call.ovl", "call.ovl 0", "", 0, {}, Fault::InvalidInstruction},
    {"retn.ovl", "retn.ovl", "", 0, {}, Fault::InvalidInstruction},
    {"switch.ovl", "switch.ovl l.0\nl.0\ncasetbl.ovl\ncase.ovl 0 0", "", 0, {}, Fault::InvalidInstruction},
    {"casetbl.ovl", "casetbl.ovl", "", 0, {}, Fault::InvalidInstruction},
};

// An empty fixture that only carries the Row parameter. The plain tests below share its name
// without a clash, because GoogleTest puts the instantiation prefix before the parameterized
// suite, as in "Memory/InstructionTest".
class InstructionTest : public ::testing::TestWithParam<Row> {};

TEST_P(InstructionTest, Computes) {
    const Row& row = GetParam();
    // The omitted members of HandProgram take their defaults, 4-byte cells and 64 cells of stack.
    // The sizes and addresses written in the tables depend on both.
    check(row, runHand({row.body, row.data}));
}

// GoogleTest does not accept dots or blanks in a parameter name and needs each name to be unique
// within its instantiation. Other characters become underscores, and the index separates names
// that would then be equal: "lodb.i byte", the row with index 13 in its table, becomes
// "lodb_i_byte_13".
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    // The cast inside the loop is needed because isalnum is undefined for a negative char value.
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

// These four tables are also the ones the coverage test at the end collects. A new table has to be
// added in both places: without an instantiation its rows never run, and without the collect call
// its mnemonics do not count as covered.
INSTANTIATE_TEST_SUITE_P(Memory, InstructionTest, ::testing::ValuesIn(kMemory), rowName);
INSTANTIATE_TEST_SUITE_P(Stack, InstructionTest, ::testing::ValuesIn(kStack), rowName);
INSTANTIATE_TEST_SUITE_P(Arithmetic, InstructionTest, ::testing::ValuesIn(kArithmetic), rowName);
INSTANTIATE_TEST_SUITE_P(Control, InstructionTest, ::testing::ValuesIn(kControl), rowName);

// Conditional jumps, taken and not taken: PRI and ALT set, then 1 when the jump was taken.
TEST(InstructionTest, ConditionalJumpsTestPriAgainstAlt) {
    // The jzer and jnz entries give ALT the opposite kind of value, zero against non-zero, so a
    // jump that tested ALT by mistake would fail. The entries with -1 and -2 need a signed
    // comparison: as an unsigned cell, -1 would be larger than 1.
    struct Jump {
        const char* mnemonic;
        Cell pri, alt;
        bool taken;
    } jumps[] = {
        {"jzer", 0, 1, true},   {"jzer", 1, 0, false},  {"jnz", -1, 0, true},   {"jnz", 0, 1, false},
        {"jeq", 3, 3, true},    {"jeq", 3, 4, false},   {"jneq", 3, 4, true},   {"jneq", 3, 3, false},
        {"jsless", -1, 1, true}, {"jsless", 1, 1, false}, {"jsleq", 1, 1, true},  {"jsleq", 2, 1, false},
        {"jsgrtr", 1, -1, true}, {"jsgrtr", 1, 1, false}, {"jsgeq", 1, 1, true},  {"jsgeq", -2, 1, false},
    };
    for (const Jump& j : jumps) {
        std::ostringstream body;
        // The sign is written by hand because std::hex prints a negative integer as its two's
        // complement bits, so -1 would come out as sixteen f digits. The hex setting stays on the
        // stream and covers the ALT operand too.
        body << "const.pri " << (j.pri < 0 ? "-" : "") << std::hex << (j.pri < 0 ? -j.pri : j.pri) << "\n"
             << "const.alt " << (j.alt < 0 ? "-" : "") << (j.alt < 0 ? -j.alt : j.alt) << "\n"
             << j.mnemonic << " l.0\nconst.pri 0\nhalt 0\nl.0\nconst.pri 1";
        pawnrun::Outcome outcome = runHand({body.str()});
        ASSERT_TRUE(outcome.returned()) << j.mnemonic << ": " << outcome.describe();
        // A jump not taken falls through to "const.pri 0" and its own halt; a taken one lands on
        // l.0 and sets 1 before the halt that assembleHand appends.
        EXPECT_EQ(outcome.pri, j.taken ? 1 : 0) << j.mnemonic << " " << j.pri << " " << j.alt;
    }
}

// A halt with a code other than 0 ends the run as a halt, PRI kept.
TEST(InstructionTest, HaltCodesEndTheRun) {
    // The halt 0 appended to each body is not reached here, because the explicit halt ends the run
    // first.
    pawnrun::Outcome outcome = runHand({"const.pri 4\nhalt 3"});
    EXPECT_EQ(outcome.stop, pawnrun::Stop::Halted);
    EXPECT_EQ(outcome.haltCode, 3);
    EXPECT_EQ(outcome.pri, 4);
    EXPECT_EQ(outcome.describe(), "halt 3");
}

TEST(InstructionTest, NativesGetTheirArgumentsInOrder) {
    std::vector<Cell> probed;
    // Arguments are pushed last one first, then their size in bytes: three cells are c, or 12. The
    // native sees 1, 2, 3 without that size. "stack 10" then removes all four cells, 16 bytes. The
    // outcome is ignored, since a native that never ran would leave the vector empty and fail the
    // comparison.
    runHand({"push.c 3\npush.c 2\npush.c 1\npush.c c\nsysreq 0\nstack 10"}, &probed);
    EXPECT_EQ(probed, (std::vector<Cell>{1, 2, 3}));
}

// Packed operands and memory widths follow the cell size: half a cell of operand, and
// characters that flip within 2, 4 or 8 bytes.
TEST(InstructionTest, CellSizesChangeOperandsCharactersAndWrapping) {
    // A packed operand has 1 byte with 2-byte cells and 4 bytes with 8-byte cells, so -80 and
    // -80000000 are the lowest values that fit. Adding 1 to 7fff wraps to -0x8000 in 2 bytes,
    // while 7fffffff plus 1 stays positive in 8. Aligning character 0 gives address 1 or 7, where
    // the top byte 0x41 is stored. Indexing scales by the cell: 1 + 3 * 2 is 7 and 1 + 3 * 8 is
    // 25.
    struct Sized {
        int cellSize;
        const char* body;
        const char* data;
        Cell pri;
    } rows[] = {
        {2, "const.p.pri -80", "", -0x80},
        {2, "const.pri 7fff\ninc.pri", "", -0x8000},
        {2, "const.pri 0\nalign.pri 1\nlodb.i 1", "4142", 0x41},
        {2, "const.alt 1\nconst.pri 3\nidxaddr", "", 7},
        {2, "push.c 5\npush.c 6\npick 2", "", 5},
        {8, "const.p.pri -80000000", "", -0x80000000LL},
        {8, "const.pri 7fffffff\ninc.pri", "", 0x80000000LL},
        {8, "const.pri 0\nalign.pri 1\nlodb.i 1", "4142434445464748", 0x41},
        {8, "const.pri 0\nlodb.i 8", "-2", -2},
        {8, "const.alt 1\nconst.pri 3\nidxaddr", "", 25},
        {8, "push.c 5\npush.c 6\npick 8", "", 5},
        {8, "const.alt -7\nconst.pri 2\nsdiv", "", -4},
    };
    for (const Sized& row : rows) {
        // The stack stays at 64 cells, so its size in bytes changes with the cell size: 128 or
        // 512.
        pawnrun::Outcome outcome = runHand({row.body, row.data, row.cellSize});
        ASSERT_TRUE(outcome.returned()) << row.cellSize << ": " << row.body << ": " << outcome.describe();
        EXPECT_EQ(outcome.pri, row.pri) << row.cellSize << ": " << row.body;
    }
}

// Addresses are unsigned: with 2-byte cells the stack of a large memory lies above 32 KiB,
// where an address is a negative cell value.
TEST(InstructionTest, TwoByteCellsAddressTheUpperHalfOfTheirRange) {
    // 20000 cells of 2 bytes put the top of memory at 40000, which as a signed 2-byte value is
    // -25536. The body pushes 0x1234, takes the stack address into PRI and loads through it, which
    // works only if the negative value is mapped back to its unsigned address. The loaded value is
    // then pushed for a call, and the callee reads it at frame offset 4, above the saved frame and
    // the return address of 2 bytes each. This makes frame-relative access use high addresses too.
    pawnrun::Outcome outcome =
        runHand({"proc\npush.c 1234\nlctrl 4\nload.i\npush.pri\ncall l.0\nhalt 0\nl.0\nproc\nload.s.pri 4\nret", "",
                 2, 20000});
    ASSERT_TRUE(outcome.returned()) << outcome.describe();
    EXPECT_EQ(outcome.pri, 0x1234);
}

TEST(InstructionTest, StepLimitStopsAnEndlessLoop) {
    // Uses the assembler and loader directly, because runHand keeps its machine to itself and the
    // limit must be set before the run. The body jumps to itself, so the halt after it is never
    // reached.
    std::vector<unsigned char> image = pawnrun::assembleHand({"l.0\njump l.0"});
    auto machine = pawnrun::AbstractMachine::load(image);
    ASSERT_TRUE(machine.isOk());
    // A small limit keeps the test quick; the default would allow five million instructions.
    machine.value().setStepLimit(1000);
    EXPECT_EQ(machine.value().runMain().fault, Fault::StepLimit);
}

// Every instruction of the assembler's table has a row above (the case records belong to
// the switch rows; directives are no instructions).
TEST(InstructionTest, EveryInstructionOfTheAssemblerIsCovered) {
    // Starts with the conditional jumps, whose programs are put together at run time in their own
    // test and so appear in no table.
    std::set<std::string> used = {"jzer", "jnz", "jeq", "jneq", "jsless", "jsleq", "jsgrtr", "jsgeq"};
    auto collect = [&used](std::span<const Row> table) {
        for (const Row& row : table) {
            std::istringstream lines(row.body);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::string mnemonic;
                words >> mnemonic;
                // Labels and case records land in the set as well. They do no harm, because the
                // set is only asked for names from the assembler's table.
                used.insert(mnemonic);
            }
        }
    };
    collect(kMemory);
    collect(kStack);
    collect(kArithmetic);
    collect(kControl);
    // Starts at 1 because row 0 is not an instruction: assembleHand also takes only rows above 0
    // as found. The bound is fixed, so instructions at row 180 or later would not be checked until
    // it is raised.
    for (int row = 1; row < 180; ++row) {
        const opcode_row& op = opcodelist[row];
        // Rows of another pass are skipped, in line with assembleHand, which counts code bytes for
        // pass 1 only.
        if (op.pass != 1 || op.emitter == emit_set_currentfile || op.emitter == emit_noop)
            continue;
        // EXPECT lets the loop go on, so one run lists all missing names. It proves only that a
        // mnemonic occurs in some body; a row that expects a fault, like "call.ovl", counts too.
        EXPECT_TRUE(used.count(op.name) == 1) << "no instruction test for " << op.name;
    }
}

}  // namespace
