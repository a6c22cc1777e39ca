// Instruction, Op and Form: what each abstract-machine instruction means to the test runner.
#pragma once
// What each instruction of the abstract machine does, by mnemonic; the opcode numbers come
// from the assembler's table, so the runner and the assembler agree on the encoding by
// construction and this table only has to get the meanings right.
#include <cstddef>
#include <span>

namespace pawnrun {

// The operation, shared by an instruction and its packed form.
enum class Op {
    // loads and stores
    LoadPri, LoadAlt, LoadSPri, LoadSAlt, LrefSPri, LrefSAlt, LoadI, LodbI, Load2, Load2S,
    ConstPri, ConstAlt, AddrPri, AddrAlt, Const, ConstS, ZeroPri, ZeroAlt, Zero, ZeroS,
    Stor, StorS, SrefS, StorI, StrbI, AlignPri, Lidx, LidxB, Idxaddr, IdxaddrB,
    Lctrl, Sctrl, Xchg, SwapPri, SwapAlt, Pick, Movs, Cmps, Fill,
    // stack and heap
    PushPri, PushAlt, PushC, Push, PushS, PushAdr, PushrPri, PushrC, PushrS, PushrAdr,
    PushmC, Pushm, PushmS, PushmAdr, PushrmC, PushrmS, PushrmAdr, PopPri, PopAlt, Stack, Heap,
    // control
    Proc, Ret, Retn, Call, Jump, Jzer, Jnz, Jeq, Jneq, Jsless, Jsleq, Jsgrtr, Jsgeq,
    Switch, Casetbl, Halt, Bounds, Sysreq, SysreqN, Nop, Break, Overlay,
    // arithmetic and logic
    Add, AddC, Sub, SubInv, Smul, SmulC, Sdiv, SdivInv, Shl, Shr, Sshr, ShlCPri, ShlCAlt,
    And, Or, Xor, Not, Neg, Invert, Eq, Neq, Sless, Sleq, Sgrtr, Sgeq, EqCPri, EqCAlt,
    IncPri, IncAlt, IncI, Inc, IncS, DecPri, DecAlt, DecI, Dec, DecS,
};

// How the operands follow the opcode.
enum class Form {
    None,         // no operand
    One,          // one cell
    Packed,       // the opcode cell's high half, sign-extended
    Two,          // two cells
    Many,         // a count cell, then that many cells
    PackedMany,   // the count in the opcode cell's high half, then that many cells
};

struct Instruction {
    const char* mnemonic;
    Op op;
    Form form;
};

// Every instruction of the assembler's table (its directives excepted).
std::span<const Instruction> instructions();

}  // namespace pawnrun
