// Code generator: small emitters that write assembler text through the staging buffer and
// keep `code_idx` equal to the size of the instructions written.
#include "stvcc/pawn/sc.h"

#include <cctype>
#include <cstring>
#include <string>

cell code_idx = 0;
int curseg = 0;
int ntv_funcid = 0;

namespace {

int curseg_file = -1;   // file number the current segment directive named

// Takes cells and adds bytes, so an opcode with a full operand (2 cells) adds 8 with 4-byte cells.
// A wrong count shifts every later code offset.
void grow(int cells) {
    code_idx += static_cast<cell>(cells) * pc_cellsize;
}

// In status 3 the segment directives and data lines are suppressed.
bool skipping() {
    return sc_status == 3;
}

std::string lowhalf(cell value) {
    std::string full = itoh(static_cast<ucell>(value));
    // Two hexadecimal digits make a byte, so as many digits as the cell has bytes are half a cell.
    // With 4-byte cells -8 is `fffffff8` and gives `fff8`.
    return full.substr(full.size() - static_cast<std::size_t>(pc_cellsize));
}

bool fits_halfcell(cell value) {
    // Half a cell has 4 bits per byte of cell size. With 4-byte cells the limit is 32768, so
    // -32768 to 32767 fit.
    const cell limit = cell{1} << (4 * pc_cellsize - 1);
    return value >= -limit && value < limit;
}

// The pieces of one line, handed to the staging buffer as one text by `write`: it joins the
// pieces of an unfinished line into one string anyway, and every piece cost it a length scan
// and a look at the string before it. Only the last piece may end the line. A line too long
// for the buffer goes out in pieces, which comes to the same. (Writing may end the compile
// with a fatal error, so it is never left to a destructor.)
class LinePieces {
public:
    LinePieces& operator<<(const char* piece) {
        if (!spilled_) {
            // Pieces are a few characters: copied as they are measured, without library calls.
            std::size_t at = used_;
            const char* p = piece;
            while (*p != '\0' && at + 1 < sizeof text_)
                text_[at++] = *p++;
            if (*p == '\0') {
                // `used_` advances only once a whole piece has been copied. If the piece does not
                // fit, the part already copied is ignored, the complete earlier pieces go out and
                // this piece is written whole.
                used_ = at;
                return *this;
            }
            if (used_ > 0)
                stgwrite_n(text_, used_);
        }
        spilled_ = true;
        stgwrite(piece);
        return *this;
    }
    // Call it once, after the last piece; without it a line that fitted the buffer would be lost.
    // A spilled line has been written already.
    void write() {
        if (!spilled_)
            stgwrite_n(text_, used_);
    }

private:
    char text_[96];
    std::size_t used_ = 0;
    bool spilled_ = false;
};

// One instruction line, "\t<mnemonic>[ <operand>]\n".
void write_instruction(const char* mnemonic, const char* operand, int operand_length = -1) {
    // When the staging buffer does not take the line directly, the same text is built from pieces
    // below.
    if (stgwrite_instruction(mnemonic, operand, operand_length))
        return;   // straight into the staging buffer
    LinePieces line;
    line << "\t" << mnemonic;
    if (operand != nullptr)
        line << " " << operand;
    (line << "\n").write();
}

// One instruction line with an optional full-form operand.
void instr(const char* mnemonic, int cells) {
    // In this two-argument form the number is the size in cells. In the three-argument form the
    // second value is the operand and the third the size, so `instr("load.i", 1)` has no operand
    // while `instr("align.pri", 1, 2)` does.
    write_instruction(mnemonic, nullptr);
    grow(cells);
}

void instr(const char* mnemonic, cell operand, int cells) {
    write_instruction(mnemonic, itoh(static_cast<ucell>(operand)), itoh_digits());
    grow(cells);
}

// Opcode and operand share one cell. The upper half of the operand is cut off, so it must have
// passed fits_halfcell or be known to be small.
void instr_packed(const char* mnemonic, cell operand) {
    const std::string half = lowhalf(operand);
    write_instruction(mnemonic, half.c_str(), static_cast<int>(half.size()));
    grow(1);
}

bool is_local(const symbol_t* sym) {
    return sym->scope == S_LOCAL;
}

void display_comment(const symbol_t* sym) {
    char display[2 * sNAMEMAX + 16];
    stgwrite("\t; ");
    stgwrite(funcdisplayname(display, sym->name));
}

}  // namespace

void outval(cell val, int fullcell, int newline) {
    if (fullcell)
        stgwrite(itoh(static_cast<ucell>(val)));
    else
        stgwrite(lowhalf(val).c_str());
    if (newline)
        stgwrite("\n");
}

void begcseg(void) {
    // A directive is needed only when the segment or the source file number changes; repeated
    // calls write nothing.
    if (skipping() || (curseg == sIN_CSEG && curseg_file == fcurrent))
        return;
    stgwrite("\n");
    stgwrite("CODE ");
    outval(fcurrent, 0, 0);
    stgwrite("\t; ");
    outval(code_idx, 1, 1);
    curseg = sIN_CSEG;
    curseg_file = fcurrent;
}

void begdseg(void) {
    if (skipping() || (curseg == sIN_DSEG && curseg_file == fcurrent))
        return;
    stgwrite("\n");
    stgwrite("DATA ");
    outval(fcurrent, 0, 0);
    stgwrite("\t; ");
    // The comment gives the address of the first literal about to be dumped, so `glb_declared`
    // must already include the queued and placed cells. With 100 declared, 4 queued and 6 placed
    // it is 90 cells, or 360 bytes with 4-byte cells.
    outval((glb_declared - litidx - litplacedcells()) * pc_cellsize, 1, 1);
    curseg = sIN_DSEG;
    curseg_file = fcurrent;
}

void setlabel(int number) {
    LinePieces line;
    line << "l." << itoh(static_cast<ucell>(number));
    // Staged code can still be reordered or dropped, so the current offset is shown only when the
    // label is written directly.
    if (!staging)
        line << "\t\t; " << itoh(static_cast<ucell>(code_idx));
    (line << "\n").write();
}

void startfunc(const char* fname, int index) {
    stgwrite("\tproc");
    if (sc_asmfile) {
        char display[2 * sNAMEMAX + 16];
        stgwrite("\t; ");
        stgwrite(funcdisplayname(display, fname));
        if (pc_overlays > 0) {
            stgwrite("/");
            outval(index, 0, 0);
        }
    }
    stgwrite("\n");
    // Counts the `proc` opcode; the name after it is an assembler comment and takes no code.
    grow(1);
}

void endfunc(void) {
    stgwrite("\n");
}

// Rounds the stack pointer down to a multiple of `numbytes` and makes the frame pointer equal to
// it. The mask works only for powers of two: with 16, an address of 1004 becomes 992.
void alignframe(int numbytes) {
    instr("lctrl", 4, 2);
    instr("const.alt", -numbytes, 2);
    instr("and", 1);
    instr("sctrl", 4, 2);
    instr("sctrl", 5, 2);
}

void nooperation(void) {
    instr("nop", 1);
}

void defstorage(void) {
    stgwrite("dump ");
}

void dumpzero(cell count) {
    if (count <= 0 || skipping())
        return;
    // A run of zeros is one value and a count: a large array would otherwise be formatted, staged
    // and read back cell by cell.
    defstorage();
    // Both numbers are hexadecimal, so 100 zeros have a count of 64. The result is a full line of
    // its own, so a data line in progress must be ended first.
    std::string line = itoh(0);
    line += '*';
    line += itoh(static_cast<ucell>(count));
    line += '\n';
    stgwrite(line.c_str());
}

namespace {

// Data lines of up to 32 / cell size values; zeros that fill a line or more (a static array, the
// padding of rows) become one count, however they arrive.
class DataLines {
public:
    void value(cell v) {
        // Zeros are only counted here; whether they become single values or a run is decided when
        // another value arrives or the output ends.
        if (v == 0) {
            ++zeros_;
            return;
        }
        flushzeros();
        put(v);
    }
    void zeros(cell count) { zeros_ += count; }
    // Required after the last value, since pending zeros and an open line would otherwise not be
    // written.
    void finish() {
        flushzeros();
        endline();
    }

private:
    void flushzeros() {
        // With 4-byte cells a line holds 8 values: 7 zeros are written one by one, 8 or more close
        // the current line and become one count.
        if (zeros_ >= perline_) {
            endline();
            dumpzero(zeros_);
        } else {
            for (cell i = 0; i < zeros_; ++i)
                put(0);
        }
        zeros_ = 0;
    }
    void put(cell v) {
        if (onLine_ == 0)
            defstorage();
        else
            stgwrite(" ");
        stgwrite(itoh(static_cast<ucell>(v)));
        // A full line is closed at once, so `onLine_` is 0 whenever the next value has to start
        // with `dump`.
        if (++onLine_ == perline_)
            endline();
    }
    void endline() {
        if (onLine_ != 0)
            stgwrite("\n");
        onLine_ = 0;
    }

    const int perline_ = 32 / pc_cellsize;
    int onLine_ = 0;
    cell zeros_ = 0;
};

}  // namespace

void dumplits(void) {
    if (!skipping()) {
        DataLines lines;
        // Placed runs come before the queued literals, the order in which begdseg's address counts
        // them. One DataLines serves both, so zeros at the end of one run join those that follow.
        for (const litplaced_t& run : litplaced()) {
            for (cell v : run.cells)
                lines.value(v);
            lines.zeros(run.zeros);
        }
        for (int i = 0; i < litidx; ++i)
            lines.value(litq[i]);
        lines.finish();
    }
    // Placed runs are cleared even when nothing is written, so they do not pile up into the next
    // dump. `litidx` is not reset here.
    litplaced_clear();
}

void setline(int chkbounds) {
    if (sc_asmfile) {
        stgwrite("\t; line ");
        stgwrite(std::to_string(pc_curline).c_str());
        stgwrite("\n");
    }
    // Bit 2 of `sc_debug` asks for a break on every line, bit 1 only where the caller wants bounds
    // checks.
    if ((sc_debug & 2) != 0 || ((sc_debug & 1) != 0 && chkbounds)) {
        stgwrite("\tbreak\t; ");
        outval(code_idx, 1, 1);
        grow(1);
    }
}

void setfiledirect(const char* name) {
    // Writes straight to the output file without passing through staging, and only in status 1
    // with a listing.
    if (sc_status == 1 && sc_listing) {
        pc_writeasm(outf, "#file ");
        pc_writeasm(outf, name);
        pc_writeasm(outf, "\n");
    }
}

void setlinedirect(int line) {
    if (sc_status == 1 && sc_listing) {
        char text[32];
        std::snprintf(text, sizeof text, "#line %d\n", line);
        pc_writeasm(outf, text);
    }
}

// The markers are assembler comments that split the staged text into expressions and parameters,
// so they do not advance `code_idx`.
void markexpr(int kind, const char* name, cell offset) {
    if (kind == 0) {
        stgwrite("\t;$exp\n");
    } else if (kind == 1) {
        stgwrite("\t;$par\n");
    } else if (kind == 2) {
        stgwrite("\t;$lcl ");
        stgwrite(name);
        stgwrite(" ");
        outval(offset, 1, 1);
    }
}

// Loads the value into PRI. For array cells and characters the address must already be in PRI and
// is replaced by the value; the other kinds are fetched through the symbol, which must not be
// null.
void rvalue(value* lval) {
    symbol_t* sym = lval->sym;
    if (lval->ident == iARRAYCHAR) {
        instr("lodb.i", 1, 2);
    } else if (lval->ident == iARRAYCELL) {
        instr("load.i", 1);
    } else if (lval->ident == K_REFERENCE) {
        instr("lref.s.pri", sym->address, 2);
        markusage(sym, U_READ);
    } else {
        instr(is_local(sym) ? "load.s.pri" : "load.pri", sym->address, 2);
        markusage(sym, U_READ);
    }
}

void address(symbol_t* sym, int reg) {
    // A reference's frame cell already contains the address, so it is loaded. A local's address is
    // computed from the frame, and a global's is a constant.
    if (sym->kind == K_REFERENCE || sym->kind == K_REFARRAY)
        instr(reg == sPRI ? "load.s.pri" : "load.s.alt", sym->address, 2);
    else if (is_local(sym))
        instr(reg == sPRI ? "addr.pri" : "addr.alt", sym->address, 2);
    else
        instr(reg == sPRI ? "const.pri" : "const.alt", sym->address, 2);
    markusage(sym, U_READ);
}

// The value is in PRI. For array cells and characters the target address must be in ALT; the other
// kinds take it from the symbol.
void store(value* lval) {
    symbol_t* sym = lval->sym;
    if (lval->ident == K_REFERENCE) {
        instr("sref.s", sym->address, 2);
    } else if (lval->ident == iARRAYCHAR) {
        instr("strb.i", 1, 2);
    } else if (lval->ident == iARRAYCELL) {
        instr("stor.i", 1);
    } else {
        markusage(sym, U_WRITTEN);
        instr(is_local(sym) ? "stor.s" : "stor", sym->address, 2);
    }
}

void loadreg(cell addr, int reg) {
    instr(reg == sPRI ? "load.pri" : "load.alt", addr, 2);
}

void storereg(cell addr) {
    instr("stor", addr, 2);
}

// Copies `size` bytes, not cells, from the address in PRI to the address in ALT.
void memcopy(cell size) {
    instr("movs", size, 2);
}

void fillarray(symbol_t* sym, cell size, cell val) {
    // `fill` writes PRI to the memory at ALT, so the value goes into PRI and the array's address
    // into ALT; `size` is in bytes.
    ldconst(val, sPRI);
    if (sym->kind == K_REFARRAY)
        instr("load.s.alt", sym->address, 2);
    else if (is_local(sym))
        instr("addr.alt", sym->address, 2);
    else
        instr("const.alt", sym->address, 2);
    instr("fill", size, 2);
}

void ldconst(cell val, int reg) {
    // Any other register writes no instruction at all.
    if (reg != sPRI && reg != sALT)
        return;
    if (val == 0 && pc_optimize >= 2)
        instr(reg == sPRI ? "zero.pri" : "zero.alt", 1);
    else
        instr(reg == sPRI ? "const.pri" : "const.alt", val, 2);
}

// Copies a two-dimensional array row by row from PRI to ALT. Each entry of the leading index table
// holds the distance from that entry to its row, so a row's address is the entry's address plus
// its content. The count is tested after a row is copied, so `majordim` must be at least 1.
void copyarray2d(int majordim, int minordim) {
    const int shift = cellshift();
    const bool basic = pc_optimize < 2;
    // The loop keeps the target, the source and the row index on the stack and picks them by
    // their distance from its top, which is counted in cells of this build.
    const cell onecell = pc_cellsize;
    const cell twocells = 2 * onecell;
    int label = getlabel();
    instr("push.alt", 1);
    instr("push.pri", 1);
    if (basic)
        instr("const.alt", 0, 2);
    else
        instr("zero.alt", 1);
    setlabel(label);
    instr("push.alt", 1);
    // The stack now holds, from the top, the row index, the source and the target; two cells down
    // is the target.
    instr("pick", twocells, 2);
    if (basic) {
        instr("shl.c.alt", shift, 2);
        instr("add", 1);
    } else {
        instr("xchg", 1);
        instr("idxaddr", 1);
    }
    // The entry's address is saved while its content is loaded, then both are added to give the
    // target row.
    instr("push.pri", 1);
    instr("load.i", 1);
    instr("pop.alt", 1);
    instr("add", 1);
    instr("push.pri", 1);
    // The target row is on top now, so everything lies one cell deeper: the index is one cell down
    // and the source two.
    if (basic) {
        instr("pick", onecell, 2);
        instr("xchg", 1);
        instr("shl.c.alt", shift, 2);
        instr("pick", twocells, 2);
        instr("add", 1);
    } else {
        instr("pick", twocells, 2);
        instr("xchg", 1);
        instr("pick", onecell, 2);
        instr("idxaddr", 1);
    }
    instr("push.pri", 1);
    instr("load.i", 1);
    instr("pop.alt", 1);
    instr("add", 1);
    // Takes back the target row, leaving the source row in PRI and the target row in ALT as `movs`
    // expects.
    instr("pop.alt", 1);
    instr("movs", static_cast<cell>(minordim) * pc_cellsize, 2);
    instr("pop.alt", 1);
    // The index stays in ALT through the comparison because the jump leads back to the push of
    // ALT.
    instr("inc.alt", 1);
    if (basic) {
        instr("const.pri", majordim, 2);
        instr("eq", 1);
    } else {
        instr("eq.c.alt", majordim, 2);
    }
    instr("jzer", label, 2);
    // Removes the two saved addresses and leaves PRI and ALT as they were on entry.
    instr("pop.pri", 1);
    instr("pop.alt", 1);
}

void cell2addr(void) {
    instr("shl.c.pri", cellshift(), 2);
}

void cell2addr_alt(void) {
    instr("shl.c.alt", cellshift(), 2);
}

void addr2cell(void) {
    // Needs ALT for the shift count, so its content is lost, unlike in cell2addr. With 4-byte
    // cells 20 is shifted by 2 and gives 5.
    instr("const.alt", cellshift(), 2);
    instr("shr", 1);
}

// Emits nothing because a character is one byte, so its index is already a byte offset.
void char2addr(void) {}

void charalign(void) {
    instr("align.pri", 1, 2);
}

void pushreg(int reg) {
    if (reg == sPRI)
        stgwrite("\tpush.pri\n");
    else if (reg == sALT)
        stgwrite("\tpush.alt\n");
    // The size is added whatever the register, so `reg` must be sPRI or sALT.
    grow(1);
}

void popreg(int reg) {
    if (reg == sPRI)
        stgwrite("\tpop.pri\n");
    else if (reg == sALT)
        stgwrite("\tpop.alt\n");
    grow(1);
}

void pushreloc(void) {
    instr("pushr.pri", 1);
}

void pushval(cell val) {
    // Below level 2 the constant passes through PRI and overwrites it; from level 2 on PRI is
    // kept.
    if (pc_optimize < 2) {
        instr("const.pri", val, 2);
        instr("push.pri", 1);
    } else {
        instr("push.c", val, 2);
    }
}

void swapregs(void) {
    instr("xchg", 1);
}

void swap1(void) {
    instr("swap.pri", 1);
}

// `delta` is in bytes; a positive value releases cells and a negative one reserves them. PRI is
// not touched, so a result can stay there.
void modstk(int delta) {
    if (delta == 0)
        return;
    if (pc_optimize >= 3 && !staging && fits_halfcell(delta))
        instr_packed("stack.p", delta);
    else
        instr("stack", delta, 2);
}

// A positive `delta` reserves bytes and leaves the old top, the start of the new block, in ALT.
// Callers rely on that address, but a `delta` of 0 emits nothing and leaves ALT unchanged.
void modheap(int delta) {
    if (delta == 0)
        return;
    if (pc_optimize >= 3 && !staging && fits_halfcell(delta))
        instr_packed("heap.p", delta);
    else
        instr("heap", delta, 2);
}

void setstk(cell val) {
    // Sets the stack pointer relative to the frame: -12 leaves room for three 4-byte cells of
    // locals and 0 returns to the frame itself. Values above 0 are not added.
    instr("lctrl", 5, 2);
    if (val < 0) {
        if (pc_optimize < 2) {
            instr("const.alt", val, 2);
            instr("add", 1);
        } else {
            instr("add.c", val, 2);
        }
    }
    instr("sctrl", 4, 2);
}

void setheap_pri(void) {
    if (pc_optimize >= 3 && !staging)
        instr_packed("heap.p", pc_cellsize);
    else
        instr("heap", pc_cellsize, 2);
    // The heap instruction put the new cell's address in ALT, so PRI is stored there; the exchange
    // then leaves the address in PRI and the value in ALT.
    instr("stor.i", 1);
    instr("xchg", 1);
}

void setheap(cell val) {
    instr("const.pri", val, 2);
    setheap_pri();
}

void addconst(cell val) {
    if (val == 0)
        return;
    if (pc_optimize < 2) {
        // This form overwrites ALT, which `add.c` leaves alone.
        instr("const.alt", val, 2);
        instr("add", 1);
    } else if (pc_optimize == 2 || !fits_halfcell(val)) {
        instr("add.c", val, 2);
    } else {
        instr("add.p.c", val, 1);
    }
}

void ffcall(symbol_t* sym, const char* label, int numargs) {
    if ((sym->usage & U_NATIVE) != 0) {
        // A native gets its number at its first use in status 2. U_READ serves as the sign that
        // this was done, so later calls reuse the number; a negative index is left as it is.
        if (sc_status == 2 && (sym->usage & U_READ) == 0 && sym->index >= 0) {
            sym->index = ntv_funcid++;
            markusage(sym, U_READ);
        }
        stgwrite("\tsysreq ");
        stgwrite(itoh(static_cast<ucell>(sym->index)));
        if (sc_asmfile)
            display_comment(sym);
        stgwrite("\n");
        grow(2);
        // A native does not remove its arguments, so the caller does, along with the cell holding
        // their size: 3 arguments in 4-byte cells release 16 bytes.
        modstk((numargs + 1) * pc_cellsize);
        return;
    }
    if (pc_overlays > 0) {
        stgwrite("\tcall.ovl ");
        stgwrite(label != nullptr ? label : itoh(static_cast<ucell>(sym->index)));
    } else if (label != nullptr) {
        stgwrite("\tcall l.");
        stgwrite(label);
    } else {
        stgwrite("\tcall ");
        stgwrite(sym->name);
    }
    unsigned char first = static_cast<unsigned char>(sym->name[0]);
    // The call already shows a plain function name, so a readable form is added only for labels,
    // overlay indexes and names that start otherwise.
    bool plainname = std::isalpha(first) || first == '_' || first == static_cast<unsigned char>(sc_ctrlchar);
    if (sc_asmfile && (label != nullptr || pc_overlays > 0 || !plainname))
        display_comment(sym);
    stgwrite("\n");
    grow(2);
}

void ffret(int remparams) {
    if (pc_overlays > 0)
        instr("retn.ovl", 1);
    else
        instr(remparams ? "retn" : "ret", 1);
}

void ffabort(int reason) {
    instr("halt", reason, 2);
}

void ffbounds(cell size) {
    // Emitted only with bit 1 of `sc_debug`. The operand is the highest index accepted, so ten
    // elements are checked with 9.
    if ((sc_debug & 1) != 0)
        instr("bounds", size, 2);
}

void jumplabel(int number) {
    instr("jump", number, 2);
}

void jmp_ne0(int number) {
    instr("jnz", number, 2);
}

void jmp_eq0(int number) {
    instr("jzer", number, 2);
}

void ffswitch(int label, int ovl) {
    instr(ovl ? "switch.ovl" : "switch", label, 2);
}

void ffcase(cell val, const char* labelname, int newtable, int ovl) {
    // The table's opcode is written once, before its first record. Each record takes two cells, so
    // a table of three records is 1 + 3 * 2 = 7 cells.
    if (newtable)
        instr(ovl ? "casetbl.ovl" : "casetbl", 1);
    LinePieces line;
    (line << (ovl ? "\tcase.ovl " : "\tcase ") << itoh(static_cast<ucell>(val)) << " " << labelname << "\n").write();
    grow(2);
}

void os_mult(void) { instr("smul", 1); }
void os_div(void) { instr("sdiv", 1); }
void os_mod(void) {
    instr("sdiv", 1);
    // `sdiv` leaves the remainder in ALT, and the exchange brings it to PRI as the result.
    instr("xchg", 1);
}
void ob_add(void) { instr("add", 1); }
void ob_sub(void) { instr("sub", 1); }
void ob_sal(void) {
    // The left operand waits in ALT, but the shift takes its value from PRI and its count from
    // ALT.
    instr("xchg", 1);
    instr("shl", 1);
}
void os_sar(void) {
    instr("xchg", 1);
    // Copies the sign bit in from the left, whereas ou_sar below shifts in zeros.
    instr("sshr", 1);
}
void ou_sar(void) {
    instr("xchg", 1);
    instr("shr", 1);
}
void ob_or(void) { instr("or", 1); }
void ob_xor(void) { instr("xor", 1); }
void ob_and(void) { instr("and", 1); }
void ob_eq(void) { instr("eq", 1); }
void ob_ne(void) { instr("neq", 1); }
void oa_eq(cell size) {
    // `cmps` gives 0 for equal blocks of `size` bytes, so one `not` turns equality into 1.
    instr("cmps", size, 2);
    instr("not", 1);
}
void oa_ne(cell size) {
    instr("cmps", size, 2);
    // The first `not` gives 1 for equal blocks and the second reverses it, so any nonzero
    // difference becomes exactly 1.
    instr("not", 1);
    instr("not", 1);
}
void relop_prefix(void) {
    // Used between chained comparisons: the earlier result is pushed and the previous right
    // operand, left in ALT, moves to PRI as the next left one.
    instr("push.pri", 1);
    instr("xchg", 1);
}
void relop_suffix(void) {
    // Takes the earlier result in exchange for the new right operand, combines both results and
    // restores the operand to ALT for a further link. For 1 < 5 < 3 the results 1 and 0 give 0.
    instr("swap.alt", 1);
    instr("and", 1);
    instr("pop.alt", 1);
}
void os_lt(void) {
    // After the exchange PRI holds the left operand. The right one stays in ALT after the
    // comparison, which relop_prefix depends on.
    instr("xchg", 1);
    instr("sless", 1);
}
void os_le(void) {
    instr("xchg", 1);
    instr("sleq", 1);
}
void os_gt(void) {
    instr("xchg", 1);
    instr("sgrtr", 1);
}
void os_ge(void) {
    instr("xchg", 1);
    instr("sgeq", 1);
}
void lneg(void) { instr("not", 1); }
void neg(void) { instr("neg", 1); }
void invert(void) { instr("invert", 1); }

namespace {

// Changes the variable in memory and leaves PRI as it was. For array cells and characters PRI must
// hold the address on entry.
void incdec(value* lval, bool increment) {
    symbol_t* sym = lval->sym;
    const char* cellop = increment ? "inc.i" : "dec.i";
    if (lval->ident == iARRAYCELL) {
        instr(cellop, 1);
    } else if (lval->ident == iARRAYCHAR) {
        // the character is read through its address in PRI and written back through ALT;
        // PRI keeps the address and ALT its value from before
        instr("push.alt", 1);
        instr("push.pri", 1);
        instr("lodb.i", 1, 2);
        instr(increment ? "inc.pri" : "dec.pri", 1);
        instr("pop.alt", 1);
        // Only one byte is written back, so a character of 255 becomes 0 when incremented and its
        // neighbours in the cell are untouched.
        instr("strb.i", 1, 2);
        instr("xchg", 1);
        instr("pop.alt", 1);
    } else if (lval->ident == K_REFERENCE) {
        instr("push.pri", 1);
        // The frame cell of a reference holds the target's address, so loading it makes the
        // operation change the target and not the reference.
        instr("load.s.pri", sym->address, 2);
        instr(cellop, 1);
        instr("pop.pri", 1);
    } else {
        instr("push.pri", 1);
        instr(is_local(sym) ? "addr.pri" : "const.pri", sym->address, 2);
        instr(cellop, 1);
        instr("pop.pri", 1);
    }
}

}  // namespace

void inc(value* lval) {
    incdec(lval, true);
}

void dec(value* lval) {
    incdec(lval, false);
}
