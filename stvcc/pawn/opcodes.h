// Opcode table of the abstract machine: each mnemonic's opcode, pass and emitter kind for the assembler.
#pragma once
// The opcode table the assembler looks mnemonics up in.
#include "stvcc/pawn/sc.h"

enum opcode_emitter {
    emit_noop,
    emit_parm0,
    emit_parm1,
    emit_parm1_p,
    emit_parm2,
    emit_parmx,
    emit_parmx_p,
    emit_do_jump,
    emit_do_switch,
    emit_do_call,
    emit_do_case,
    emit_do_caseovl,
    emit_do_dump,
    emit_set_currentfile,
};

struct opcode_row {
    cell opcode;
    const char* name;   // null for the sentinel row 0
    int pass;           // 0 ignored, 1 code passes, 2 data pass
    opcode_emitter emitter;
    int instrclass;     // 1 core, 2 supplemental, 3 packed, 0 directive
};

// Row 0 is the sentinel; rows 1..179 are sorted by mnemonic without regard to case.
extern const opcode_row opcodelist[180];

// Row of a mnemonic (case-insensitive), or 0 when there is none.
int find_opcode(const char* mnemonic);

// Size in bytes of one instruction line's operands under an emitter, as the assembler counts it.
cell opcode_size(opcode_emitter emitter, const char* params);
