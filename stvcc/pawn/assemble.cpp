// Assembler: reads the assembler text back and writes the AMX image (file version 11).
#include "stvcc/pawn/sc.h"
#include "stvcc/pawn/mnemonic_key.h"
#include "stvcc/pawn/opcodes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <cstring>
#include <string>
#include <vector>

// Turns the code generator's assembler text and symbol lists into an AMX image. assemble() counts
// the table records, derives the header offsets from the counts, writes header, records and names,
// and then goes through the text for label offsets, code and data. emit() both sizes and writes a
// line, which keeps label offsets in step with the bytes written. Output gathers in the shared
// `pending` block, so the write position may only be moved through resetbin(). This variable is
// the code size the last assembly measured, or -1 while it has not got that far.
cell asm_measured_codesize = -1;

namespace {

// 4 bytes of size, 2 of magic, 2 version bytes, 2 of flags and 2 of record size make 12; twelve
// 4-byte fields add 48.
constexpr int kHeaderSize = 60;
// A 4-byte value and the 4-byte offset of the name.
constexpr int kRecordSize = 8;
constexpr int kLineMax = 512;

// Code offset of each label by number, filled by the first pass of assemble() and freed by
// LabelTableGuard. It is null when the text has no labels.
cell* lbltab = nullptr;
// Stays set once a write fails. Writing goes on, and assemble() turns it into an error after its
// flushes.
bool writeerror = false;

// Malformed assembler text or tables end the compile; the core never reads past its tables.
[[noreturn]] void bad_input(const char* what) {
    error(110, what);
    throw pc_exit{2};   // not reached: a fatal error always leaves
}

// Code goes out a cell at a time: the bytes gather here and reach the image in blocks. Every
// move of the write position (`resetbin`) and the end of the assembly hand them on first.
struct PendingBytes {
    // The handle the waiting bytes belong to; a write to another handle flushes them first.
    void* fout = nullptr;
    std::uint32_t used = 0;
    unsigned char bytes[4096];
};
PendingBytes pending;

void flush_pending() {
    // The block is emptied even when the write fails, so the same bytes are not handed on twice.
    if (pending.used > 0 && !pc_writebin(pending.fout, pending.bytes, pending.used))
        writeerror = true;
    pending.used = 0;
}

void writebytes(void* fout, const void* bytes, std::uint32_t count) {
    // With 4090 bytes waiting, 10 more do not fit the 6 left, so the block is flushed and the 10
    // start a new one.
    if (fout != pending.fout || count > sizeof pending.bytes - pending.used) {
        flush_pending();
        pending.fout = fout;
        // A run larger than the block goes straight to the image. The flush above has already put
        // the earlier bytes in front of it.
        if (count > sizeof pending.bytes) {
            if (!pc_writebin(fout, bytes, count))
                writeerror = true;
            return;
        }
    }
    std::memcpy(pending.bytes + pending.used, bytes, count);
    pending.used += count;
}

void resetbin(void* fout, cell offset) {
    // Waiting bytes belong at the old position and must reach the image before it moves.
    flush_pending();
    pc_resetbin(fout, offset);
}

void write_u8(void* fout, std::uint8_t v) {
    writebytes(fout, &v, 1);
}

void write_u16(void* fout, std::uint32_t v) {
    // Lowest byte first, whatever the host's byte order: 0xF1E0 goes out as E0 F1.
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    writebytes(fout, b, 2);
}

void write_u32(void* fout, std::uint64_t v) {
    // Holds the low 32 bits of the value; higher bits are dropped.
    unsigned char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    writebytes(fout, b, 4);
}

void write_name(void* fout, const char* name) {
    // The terminating zero is written too, so a name takes its length plus one. The size sums in
    // count_tables() and write_debug_block() rely on that.
    writebytes(fout, name, static_cast<std::uint32_t>(std::strlen(name) + 1));
}

// A code or data cell as the image stores it: enciphered when a key is set.
ucell encipher_cell(ucell value) {
    // KeeLoq works on 32-bit blocks, so 2-byte cells are stored plain even with a key set.
    if (pc_cryptkey == 0 || pc_cellsize < 4)
        return value;
    std::uint32_t low = KeeLoq_Encrypt(static_cast<std::uint32_t>(value), pc_cryptkey);
    if (pc_cellsize != 8)
        return low;
    // The two halves of an 8-byte cell are enciphered separately with the same key.
    std::uint32_t high = KeeLoq_Encrypt(static_cast<std::uint32_t>(value >> 32), pc_cryptkey);
    return (static_cast<ucell>(high) << 32) | low;
}

void write_cell(void* fout, ucell value) {
    value = encipher_cell(value);
    const auto size = static_cast<std::uint32_t>(pc_cellsize);
    // The usual case, a cell that fits the pending block, is stored there directly.
    if (fout == pending.fout && size <= sizeof pending.bytes - pending.used) {
        unsigned char* out = pending.bytes + pending.used;
        for (std::uint32_t i = 0; i < size; ++i)
            out[i] = static_cast<unsigned char>(value >> (8 * i));
        pending.used += size;
        return;
    }
    // Reached when the pending block is too full or belongs to another handle; writebytes() sorts
    // out both cases.
    unsigned char b[8];
    for (int i = 0; i < pc_cellsize; ++i)
        b[i] = static_cast<unsigned char>(value >> (8 * i));
    writebytes(fout, b, static_cast<std::uint32_t>(pc_cellsize));
}

// `count` equal cells, written a block at a time: a zero-filled array can take millions.
void write_cells(void* fout, ucell value, ucell count) {
    if (count == 1) {
        write_cell(fout, value);
        return;
    }
    // Equal cells encipher to equal values, so one call serves the whole run. From here on the
    // bytes must not pass through write_cell(), which would encipher them again.
    value = encipher_cell(value);
    // A cell of one repeated byte (zeros above all) makes the whole run one fill of the image.
    const auto byte = static_cast<unsigned char>(value);
    // Builds the cell that consists of the lowest byte alone. With 4-byte cells 0xFFFFFFFF gives
    // itself and qualifies, while 1 gives 0x01010101 and does not.
    ucell repeated = 0;
    for (int i = 0; i < pc_cellsize; ++i)
        repeated = (repeated << 8) | byte;
    // Bits above the cell size are masked off before comparing. The 8-byte case is kept apart
    // because shifting a 64-bit value by 64 is undefined.
    if (repeated == (pc_cellsize < 8 ? value & ((ucell{1} << (8 * pc_cellsize)) - 1) : value)) {
        // pc_fillbin() writes at the image's own position, past the pending block, so the waiting
        // bytes have to go first.
        flush_pending();
        pending.fout = fout;
        if (!pc_fillbin(fout, byte, static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(pc_cellsize)))
            writeerror = true;
        return;
    }
    constexpr ucell kBlockCells = 4096;
    // One block of at most 4096 cells is prepared and written repeatedly, which bounds the memory
    // for a long run.
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min(count, kBlockCells) * pc_cellsize));
    for (std::size_t at = 0; at < block.size(); ++at)
        block[at] = static_cast<unsigned char>(value >> (8 * (at % static_cast<std::size_t>(pc_cellsize))));
    for (ucell left = count; left > 0;) {
        const ucell cells = std::min(left, kBlockCells);
        writebytes(fout, block.data(), static_cast<std::uint32_t>(cells * pc_cellsize));
        left -= cells;
    }
}

// isspace of the "C" locale, inline: the assembler text is read three times.
bool is_blank(char c) {
    // The range from tab to carriage return also covers line feed, vertical tab and form feed, so
    // line ends count as blanks.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Per byte of a line: 0 where it ends a word (the line's end or a blank), else its lower-case form.
constexpr std::array<unsigned char, 256> kWordByte = [] {
    std::array<unsigned char, 256> bytes{};
    // Byte 0 keeps the zero it was initialised with and so ends a word as well.
    for (int c = 1; c < 256; ++c)
        bytes[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (int c = '\t'; c <= '\r'; ++c)
        bytes[static_cast<std::size_t>(c)] = 0;
    bytes[' '] = 0;
    return bytes;
}();

// Operands are read digit by digit in every pass: the "C" locale's case folding, inline.
int hexdigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

ucell hex2ucell(const char* s, const char** endptr) {
    // Numbers are hexadecimal without a prefix: "1F" is 31 and "-1" sets all bits of the cell.
    // Text without a digit gives 0, so callers that must tell a missing number from a zero check
    // the text or the end pointer themselves.
    while (is_blank(*s))
        ++s;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    ucell result = 0;
    for (int digit; (digit = hexdigit(*s)) >= 0; ++s)
        result = (result << 4) | static_cast<ucell>(digit);
    if (endptr != nullptr)
        *endptr = s;
    return negative ? static_cast<ucell>(-static_cast<cell>(result)) : result;
}

// One number, or several joined by "+", summed.
ucell getparamvalue(const char* s, const char** endptr) {
    // "10+4" gives 0x14. The "+" has to follow the digits directly, because a blank ends the sum
    // and separates it from the next operand.
    ucell result = hex2ucell(s, &s);
    while (*s == '+')
        result += hex2ucell(s + 1, &s);
    if (endptr != nullptr)
        *endptr = s;
    return result;
}

cell label_offset(ucell label) {
    // Refuses numbers beyond the table, and any label when no table was made.
    if (lbltab == nullptr || label >= static_cast<ucell>(sc_labnum))
        bad_input("label number out of range in the assembler text");
    return lbltab[label];
}

// Sizes (and with an output handle, writes) one instruction or data line.
cell emit(opcode_emitter emitter, void* fout, const char* params, cell opcode, cell codeofs) {
    // With a null handle nothing is written and operands are read only where the size depends on
    // them. `codeofs` is the offset of the line being emitted, and code targets are stored
    // relative to it.
    const cell cs = pc_cellsize;
    switch (emitter) {
    case emit_noop:
        return 0;
    case emit_parm0:
        if (fout != nullptr)
            write_cell(fout, static_cast<ucell>(opcode));
        return cs;
    case emit_parm1:
        if (fout != nullptr) {
            write_cell(fout, static_cast<ucell>(opcode));
            write_cell(fout, getparamvalue(params, nullptr));
        }
        return 2 * cs;
    case emit_parm1_p:
        if (fout != nullptr) {
            // The packed form puts the operand in the upper half of the opcode's cell: with 4-byte
            // cells, opcode 0x10 and operand 3 give 0x00030010.
            ucell operand = getparamvalue(params, nullptr);
            write_cell(fout, static_cast<ucell>(opcode) | (operand << (cs * 4)));
        }
        return cs;
    case emit_parm2:
        if (fout != nullptr) {
            const char* p = params;
            write_cell(fout, static_cast<ucell>(opcode));
            write_cell(fout, getparamvalue(p, &p));
            write_cell(fout, getparamvalue(p, &p));
        }
        return 3 * cs;
    case emit_parmx:
    case emit_parmx_p: {
        const char* p = params;
        // The count is read on a sizing call too, since the length depends on it. With 4-byte
        // cells three operands take 20 bytes, or 16 when the count is packed into the opcode's
        // cell.
        ucell count = getparamvalue(p, &p);
        if (count > static_cast<ucell>(sMAXARGS))
            bad_input("operand count out of range in the assembler text");
        if (fout != nullptr) {
            if (emitter == emit_parmx) {
                write_cell(fout, static_cast<ucell>(opcode));
                write_cell(fout, count);
            } else {
                write_cell(fout, static_cast<ucell>(opcode) | (count << (cs * 4)));
            }
            for (ucell i = 0; i < count; ++i)
                write_cell(fout, getparamvalue(p, &p));
        }
        return static_cast<cell>(count + (emitter == emit_parmx ? 2 : 1)) * cs;
    }
    case emit_do_jump:
    case emit_do_switch:
        if (fout != nullptr) {
            // Looked up only when writing: during the label pass a forward label has no offset
            // yet. A target at 0x20 seen from an instruction at 0x30 is stored as -0x10.
            cell target = label_offset(getparamvalue(params, nullptr));
            write_cell(fout, static_cast<ucell>(opcode));
            write_cell(fout, static_cast<ucell>(target - codeofs));
        }
        return 2 * cs;
    case emit_do_call:
        if (fout != nullptr) {
            const char* p = params;
            while (std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            cell target;
            // "l." and a number is a label; anything else is the name of a global function, whose
            // address is the target.
            if ((p[0] == 'l' || p[0] == 'L') && p[1] == '.') {
                target = label_offset(hex2ucell(p + 2, nullptr));
            } else {
                std::string name;
                while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)))
                    name += *p++;
                const symbol_t* sym = find_global_function(name.c_str());
                if (sym == nullptr)
                    bad_input("call to an unknown function in the assembler text");
                target = sym->address;
            }
            write_cell(fout, static_cast<ucell>(opcode));
            write_cell(fout, static_cast<ucell>(target - codeofs));
        }
        return 2 * cs;
    case emit_do_case:
        if (fout != nullptr) {
            const char* p = params;
            ucell value = getparamvalue(p, &p);
            // The distance counts from this case record, not from the switch it belongs to.
            cell target = label_offset(getparamvalue(p, &p));
            write_cell(fout, value);
            write_cell(fout, static_cast<ucell>(target - codeofs));
        }
        return 2 * cs;
    case emit_do_caseovl:
        if (fout != nullptr) {
            const char* p = params;
            ucell value = getparamvalue(p, &p);
            write_cell(fout, value);
            // Unlike the plain case, the second operand is written as it stands and not resolved
            // as a label.
            write_cell(fout, getparamvalue(p, &p));
        }
        return 2 * cs;
    case emit_do_dump: {
        // Values, each written once or, followed by "*" and a count, that many times.
        cell size = 0;
        // Counts are hexadecimal like the values: "0*10 5" is sixteen zeros and a five, 17 cells
        // or 68 bytes with 4-byte cells.
        const char* p = params;
        while (true) {
            while (std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            if (*p == '\0')
                break;
            const char* start = p;
            ucell value = getparamvalue(p, &p);
            // No progress means the text holds something that is not a number; without this stop
            // the loop would never end.
            if (p == start)
                bad_input("data value not valid in the assembler text");
            ucell count = 1;
            if (*p == '*') {
                // A missing count would read as 0 and silently drop the value, so a digit is
                // required. The upper limit keeps the multiplication by the cell size within the
                // image limit.
                const bool digits = hexdigit(*++p) >= 0;
                count = hex2ucell(p, &p);
                if (!digits || count > static_cast<ucell>(sIMAGE_MAX / cs))
                    bad_input("data repeat count not valid in the assembler text");
            }
            if (fout != nullptr)
                write_cells(fout, value, count);
            size += static_cast<cell>(count) * cs;
        }
        return size;
    }
    case emit_set_currentfile:
        // Takes no space in the image, but changes fcurrent on a sizing call as well.
        fcurrent = static_cast<short>(getparamvalue(params, nullptr));
        return 0;
    }
    return 0;
}

// The row of a mnemonic packed in lower case and padded with zeros, or 0.
int find_opcode_packed(const unsigned char (&packed)[mnemonic_key::kMax]);

// Skip is a line that is empty or holds just a comment.
enum class LineKind { Skip, Label, Instruction };

struct ParsedLine {
    LineKind kind = LineKind::Skip;
    ucell label = 0;
    int row = 0;
    // Points into the caller's line buffer, or into the kept text on a replay, so it is good only
    // during the handler's call.
    const char* params = nullptr;
};

// Splits one line of assembler text (comment cut off in place).
ParsedLine parse_line(char* line) {
    ParsedLine result;
    if (char* comment = std::strchr(line, ';'); comment != nullptr)
        *comment = '\0';
    char* p = line;
    while (is_blank(*p))
        ++p;
    if (*p == '\0')
        return result;
    // Labels are tested before mnemonics, so a word beginning with "l." is never looked up as an
    // opcode.
    if ((p[0] == 'l' || p[0] == 'L') && p[1] == '.') {
        const char* q = p + 2;
        while (is_blank(*q))
            ++q;
        // Without a digit the number would read as 0 and redefine label 0.
        if (hexdigit(*q) < 0)
            bad_input("label not valid in the assembler text");
        result.kind = LineKind::Label;
        result.label = hex2ucell(q, nullptr);
        return result;
    }
    // The mnemonic is packed for the opcode look-up as it is scanned.
    std::size_t length = 0;
    // Zeros pad a short mnemonic, so two packed names are equal exactly when the folded names are.
    unsigned char packed[mnemonic_key::kMax] = {};
    for (unsigned char c; length < mnemonic_key::kMax && (c = kWordByte[static_cast<unsigned char>(*p)]) != 0; ++p)
        packed[length++] = c;
    // The rest of an overlong word is only counted. Its length then rules out a match, where the
    // packed start alone might equal a real mnemonic.
    for (; kWordByte[static_cast<unsigned char>(*p)] != 0; ++p)
        ++length;
    while (is_blank(*p))
        ++p;
    result.kind = LineKind::Instruction;
    result.row = length > mnemonic_key::kMax ? 0 : find_opcode_packed(packed);
    result.params = p;
    return result;
}

struct Counts {
    int publics = 0, natives = 0, libraries = 0, pubvars = 0, tags = 0, overlays = 0;
    // Starts at 2 for the 16-bit name length limit that stands before the names.
    cell nametablesize = 2;
    // Stays -1 in the header when no start function is defined.
    cell cip = -1;
};

// This test and those below decide both the counting in count_tables() and the writing in
// assemble(). The two must agree, or records would run into the next table.
bool is_public_function(const symbol_t* sym) {
    return sym->kind == K_FUNCTN && sym->parent == nullptr && (sym->usage & (U_DEFINED | U_PUBLIC)) == (U_DEFINED | U_PUBLIC);
}

// A native enters the table only when it is used and has been given a number.
bool is_used_native(const symbol_t* sym) {
    return sym->kind == K_FUNCTN && sym->parent == nullptr && (sym->usage & (U_NATIVE | U_READ)) == (U_NATIVE | U_READ) &&
           sym->index >= 0;
}

bool is_public_variable(const symbol_t* sym) {
    return sym->kind == K_VARIABLE && sym->parent == nullptr && (sym->usage & U_PUBLIC) != 0 &&
           (sym->usage & (U_READ | U_WRITTEN)) != 0;
}

bool is_overlay_function(const symbol_t* sym) {
    return sym->kind == K_FUNCTN && sym->parent == nullptr && (sym->usage & U_DEFINED) != 0 &&
           (sym->usage & U_NATIVE) == 0 && (sym->usage & (U_READ | U_PUBLIC)) != 0;
}

std::string native_name(const symbol_t* sym) {
    // An alias replaces the symbol's name and is cut to sNAMEMAX. Counting and writing both come
    // here, so they see the same length.
    char alias[256];
    if (lookup_alias(alias, sym->name))
        return std::string(alias).substr(0, sNAMEMAX);
    return sym->name;
}

bool library_used(const constval_t* lib) {
    return pc_addlibtable && lib->value >= 1;
}

bool tag_exported(const constval_t* tag) {
    return (static_cast<std::uint64_t>(tag->value) & TAG_EXPORTED) != 0;
}

Counts count_tables() {
    Counts c;
    // The tests are independent ifs, and each table adds its own copy of the name: a public
    // function "main" adds 5 bytes.
    for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
        if (is_public_function(sym)) {
            c.publics++;
            c.nametablesize += static_cast<cell>(std::strlen(sym->name)) + 1;
        }
        if (is_used_native(sym)) {
            c.natives++;
            c.nametablesize += static_cast<cell>(native_name(sym).size()) + 1;
        }
        if (is_public_variable(sym)) {
            c.pubvars++;
            c.nametablesize += static_cast<cell>(std::strlen(sym->name)) + 1;
        }
        if (pc_overlays > 0 && is_overlay_function(sym)) {
            // The function named "entry" gets no overlay record of its own, though its states do;
            // the writing loop in assemble() makes the same exception.
            if (std::strcmp(sym->name, "entry") != 0)
                c.overlays++;
            if (sym->states != nullptr)
                for (const statelist_t* e = sym->states->next; e != nullptr; e = e->next)
                    c.overlays++;
        }
        // With overlays the entry point is the function's overlay index, otherwise its code
        // address.
        if (sym->kind == K_FUNCTN && (sym->flags & SF_STARTFUNC) != 0 && sym->parent == nullptr &&
            (sym->usage & U_DEFINED) != 0)
            c.cip = pc_overlays > 0 ? sym->index : sym->address;
    }
    for (const constval_t* lib = libname_tab.next; lib != nullptr; lib = lib->next)
        if (library_used(lib)) {
            c.libraries++;
            c.nametablesize += static_cast<cell>(std::strlen(lib->name)) + 1;
        }
    for (const constval_t* tag = tagname_tab.next; tag != nullptr; tag = tag->next)
        if (tag_exported(tag)) {
            c.tags++;
            c.nametablesize += static_cast<cell>(std::strlen(tag->name)) + 1;
        }
    if (pc_overlays > 0)
        for (auto& fixed : pc_ovl0size)
            if (fixed[1] != 0)
                c.overlays++;
    return c;
}

// Writes one table record and its name; advances the record slot and the name position.
void write_record(void* fout, cell& slot, cell& nameofs, ucell value, const char* name) {
    // Record and name lie in different parts of the image, so each call moves the position twice.
    // The caller starts `slot` afresh for each table, while `nameofs` runs on through all of them.
    resetbin(fout, slot);
    write_u32(fout, value);
    write_u32(fout, static_cast<ucell>(nameofs));
    resetbin(fout, nameofs);
    write_name(fout, name);
    slot += kRecordSize;
    nameofs += static_cast<cell>(std::strlen(name)) + 1;
}

// The assembler text is gone through two or three times. The first time reads and splits
// each line and keeps what the later passes need (the operands copied out of the line
// buffer), so that a line is read, split and looked up once. Lines reach the first pass
// exactly as before, so a fault in the text stops the compile where it did. The later
// passes look only at instructions of pass 1 or 2, so only those are kept, in 8 bytes each:
// a record per line of every kind was the largest block of memory the compiler touched.
class AssemblerLines {
public:
    explicit AssemblerLines(void* fin) : fin_(fin) {}

    template <typename Handle>
    void each(Handle&& handle) {
        // A replay delivers kept instructions only, no labels, so the label pass has to be the
        // first call.
        if (read_) {
            for (const Kept& k : kept_)
                handle(ParsedLine{LineKind::Instruction, 0, static_cast<int>(k.row), text_.data() + k.params});
            return;
        }
        pc_resetasm(fin_);
        // Room for about every instruction at once: grown by doubling, the copies and the
        // pages they touched were a good part of the assembler's cost. An instruction has at
        // least one cell of code, or is one of the few that only describe it.
        const std::size_t expected = static_cast<std::size_t>(code_idx / pc_cellsize) + 64;
        kept_.reserve(expected);
        text_.reserve(expected * 12);
        char line[kLineMax];
        while (pc_readasm(fin_, line, kLineMax) != nullptr) {
            const ParsedLine parsed = parse_line(line);
            if (parsed.kind == LineKind::Instruction &&
                (opcodelist[parsed.row].pass == 1 || opcodelist[parsed.row].pass == 2)) {
                // An offset is kept rather than a pointer, because text_ may move as it grows.
                const std::size_t at = text_.size();
                text_.insert(text_.end(), parsed.params, parsed.params + std::strlen(parsed.params) + 1);
                kept_.push_back(Kept{at, static_cast<std::uint64_t>(parsed.row)});
            }
            handle(parsed);
        }
        // Set only after the whole text was read; a handler that throws leaves the lines marked as
        // unread.
        read_ = true;
    }

private:
    struct Kept {
        std::uint64_t params : 48;   // offset in text_
        std::uint64_t row : 16;      // in opcodelist
    };
    void* fin_;
    bool read_ = false;
    std::vector<Kept> kept_;
    std::vector<char> text_;
};

struct DebugCounts {
    int files = 0, lines = 0, symbols = 0, tags = 0, automata = 0, states = 0;
    // 4 bytes of size, 2 of magic, 2 version bytes, 2 of flags and six 2-byte counts.
    cell size = 22;
};

struct SymbolRecord {
    ucell address = 0, tag = 0, codestart = 0, codeend = 0, ident = 0, vclass = 0;
    std::string name;
    std::vector<ucell> dims;
};

SymbolRecord parse_symbol(const char* text) {
    SymbolRecord r;
    // The text reads "S:address tag:name codestart codeend ident vclass", with an optional list of
    // sizes in brackets; the numbers are hexadecimal. For "S:10 0:n 20 40 1 1 [5]" the address is
    // 0x10, the name "n" and the one dimension 5.
    const char* p = text + 2;
    r.address = hex2ucell(p, &p);
    r.tag = hex2ucell(p, &p);
    if (*p != ':')
        bad_input("debug symbol not valid");
    ++p;
    while (*p != '\0' && *p != ' ')
        r.name += *p++;
    r.codestart = hex2ucell(p, &p);
    r.codeend = hex2ucell(p, &p);
    r.ident = hex2ucell(p, &p);
    r.vclass = hex2ucell(p, &p);
    while (*p == ' ')
        ++p;
    if (*p == '[') {
        ++p;
        while (true) {
            while (*p == ' ')
                ++p;
            if (*p == ']' || *p == '\0')
                break;
            // A character that is no digit would leave p in place and the loop running for ever.
            const char* start = p;
            r.dims.push_back(hex2ucell(p, &p));
            if (p == start)
                bad_input("debug symbol not valid");
        }
    }
    return r;
}

void write_debug_block(void* fout) {
    struct FileRecord {
        ucell offset;
        std::string name;
    };
    std::vector<FileRecord> files;
    std::vector<std::pair<ucell, ucell>> lines;
    std::vector<SymbolRecord> symbols;
    // The three kinds are gathered apart because the block stores files, lines and symbols as
    // separate groups, whatever their order in the list.
    for (const stringlist_t* s = dbgstrings.next; s != nullptr; s = s->next) {
        const char* text = s->line;
        if (text[0] == 'F' && text[1] == ':') {
            const char* p = text + 2;
            ucell offset = hex2ucell(p, &p);
            if (*p == ' ')
                ++p;
            // A file that starts where the one before it started leaves that one no code, so its
            // name replaces the earlier name.
            if (!files.empty() && files.back().offset == offset)
                files.back().name = p;
            else
                files.push_back({offset, p});
        } else if (text[0] == 'L' && text[1] == ':') {
            const char* p = text + 2;
            ucell offset = hex2ucell(p, &p);
            ucell line = hex2ucell(p, &p);
            lines.emplace_back(offset, line);
        } else if (text[0] == 'S' && text[1] == ':') {
            symbols.push_back(parse_symbol(text));
        }
    }
    // The size is the block's first field and is summed before anything is written. Each summand
    // below must match the fields its record gets further down.
    DebugCounts dc;
    for (const FileRecord& f : files)
        dc.size += 4 + static_cast<cell>(f.name.size()) + 1;
    dc.size += 8 * static_cast<cell>(lines.size());
    // The fixed fields take 18 bytes and the name's terminator 1; each dimension takes 6. A symbol
    // "x" with one dimension needs 26.
    for (const SymbolRecord& r : symbols)
        dc.size += 19 + static_cast<cell>(r.name.size()) + 6 * static_cast<cell>(r.dims.size());
    // All tags go into the debug block, not just the exported ones of the header table. A record
    // is a 2-byte number, the name and its terminator.
    for (const constval_t* tag = tagname_tab.next; tag != nullptr; tag = tag->next, dc.tags++)
        dc.size += 3 + static_cast<cell>(std::strlen(tag->name));
    for (const constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next, dc.automata++)
        dc.size += 7 + static_cast<cell>(std::strlen(fsa->name));
    for (const constval_t* state = sc_state_tab.next; state != nullptr; state = state->next, dc.states++)
        dc.size += 5 + static_cast<cell>(std::strlen(state->name));

    write_u32(fout, static_cast<ucell>(dc.size));
    write_u16(fout, 0xF1EF);
    write_u8(fout, 11);
    write_u8(fout, 11);
    write_u16(fout, 0);
    write_u16(fout, static_cast<std::uint32_t>(files.size()));
    write_u16(fout, static_cast<std::uint32_t>(lines.size()));
    write_u16(fout, static_cast<std::uint32_t>(symbols.size()));
    write_u16(fout, static_cast<std::uint32_t>(dc.tags));
    write_u16(fout, static_cast<std::uint32_t>(dc.automata));
    write_u16(fout, static_cast<std::uint32_t>(dc.states));
    for (const FileRecord& f : files) {
        write_u32(fout, f.offset);
        write_name(fout, f.name.c_str());
    }
    for (const auto& [offset, line] : lines) {
        write_u32(fout, offset);
        write_u32(fout, line);
    }
    for (const SymbolRecord& r : symbols) {
        write_u32(fout, r.address);
        write_u16(fout, static_cast<std::uint32_t>(r.tag));
        write_u32(fout, r.codestart);
        write_u32(fout, r.codeend);
        write_u8(fout, static_cast<std::uint8_t>(r.ident));
        write_u8(fout, static_cast<std::uint8_t>(r.vclass));
        write_u16(fout, static_cast<std::uint32_t>(r.dims.size()));
        write_name(fout, r.name.c_str());
        for (ucell dim : r.dims) {
            write_u16(fout, 0);   // the debug strings carry no per-dimension tag
            write_u32(fout, dim);
        }
    }
    for (const constval_t* tag = tagname_tab.next; tag != nullptr; tag = tag->next) {
        write_u16(fout, static_cast<std::uint32_t>(tag->value) & 0xFFFFu);
        write_name(fout, tag->name);
    }
    for (const constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next) {
        write_u16(fout, static_cast<std::uint32_t>(fsa->index));
        write_u32(fout, static_cast<ucell>(fsa->value));
        write_name(fout, fsa->name);
    }
    for (const constval_t* state = sc_state_tab.next; state != nullptr; state = state->next) {
        write_u16(fout, static_cast<std::uint32_t>(state->value));
        write_u16(fout, static_cast<std::uint32_t>(state->index));
        write_name(fout, state->name);
    }
}

struct LabelTableGuard {
    // Runs on a normal return and on an exception alike, so no table of one assembly is left for
    // the next.
    ~LabelTableGuard() {
        delete[] lbltab;
        lbltab = nullptr;
    }
};

// Mnemonics are looked up for every instruction line: the packed, lower-cased name picks the
// row from an open table. The mnemonics are unique, so the row found is the same as by name.
constexpr std::size_t kOpcodeSlots = 512;

// An open table with linear probing. At most 179 of the 512 slots are filled, so a probe always
// meets an empty one and ends.
struct OpcodeIndex {
    std::uint8_t slot[kOpcodeSlots] = {};   // row, 0 for an empty slot
    mnemonic_key key[kOpcodeSlots];
    OpcodeIndex() {
        // Row 0 is left out because 0 marks an empty slot; the remaining rows fit a byte.
        for (int row = 1; row < 180; ++row) {
            const mnemonic_key k = mnemonic_key::of(opcodelist[row].name, std::strlen(opcodelist[row].name));
            std::size_t i = k.slot(kOpcodeSlots);
            // On a collision the next slot is tried, wrapping from 511 to 0. The look-up walks the
            // same way.
            while (slot[i] != 0)
                i = (i + 1) % kOpcodeSlots;
            slot[i] = static_cast<std::uint8_t>(row);
            key[i] = k;
        }
    }
};

int find_opcode_packed(const unsigned char (&packed)[mnemonic_key::kMax]) {
    // Built by the first look-up and kept for the life of the process.
    static const OpcodeIndex index;
    mnemonic_key k;
    std::memcpy(k.words, packed, sizeof packed);
    for (std::size_t i = k.slot(kOpcodeSlots); index.slot[i] != 0; i = (i + 1) % kOpcodeSlots)
        if (index.key[i] == k)
            return index.slot[i];
    return 0;
}

}  // namespace

int find_opcode(const char* mnemonic) {
    std::size_t length = 0;
    while (mnemonic[length] != '\0')
        if (++length > mnemonic_key::kMax)
            return 0;   // longer than any mnemonic
    unsigned char packed[mnemonic_key::kMax] = {};
    const mnemonic_key k = mnemonic_key::of(mnemonic, length);
    std::memcpy(packed, k.words, sizeof packed);
    return find_opcode_packed(packed);
}

// Runs emit() without output, so the size given here is the one assembly will use. The opcode and
// offset passed as 0 have no influence on it.
cell opcode_size(opcode_emitter emitter, const char* params) {
    return emit(emitter, nullptr, params, 0, 0);
}

namespace {

// Where the stack ends above the heap's start, refused beyond what the header holds.
cell stack_top(cell hea) {
    // Checked by division first, so the multiplication below cannot overflow; the sum is then
    // checked separately.
    if (pc_stksize > sIMAGE_MAX / pc_cellsize)
        error(105);
    const cell stp = hea + pc_stksize * pc_cellsize;
    if (stp > sIMAGE_MAX)
        error(105);
    return stp;
}

// Kept so that restack_image() can work out a new stack top without assembling again.
cell asm_heap_start = 0;   // of the last assembled image

}  // namespace

void restack_image(void* fout) {
    // The stack top follows the size, the magic, two version bytes, the flags, the record size,
    // and the code, data and heap offsets.
    constexpr cell kStackTopOffset = 24;
    // Takes the current pc_stksize, so the new size must be set before the call, and the image
    // must be the one assembled last.
    const cell stp = stack_top(asm_heap_start);
    // pc_lengthbin() tells the write position; going back there at the end leaves the image's
    // reported length unchanged.
    const std::int64_t end = pc_lengthbin(fout);
    resetbin(fout, kStackTopOffset);
    write_u32(fout, static_cast<ucell>(stp));
    resetbin(fout, end);
}

cell assemble(void* fout, void* fin) {
    writeerror = false;
    pending.used = 0;   // a compile that stopped with a fatal error may have left bytes
    asm_measured_codesize = -1;
    // Every offset below follows from these counts, so the symbol and name lists must not change
    // until the tables are written.
    const Counts c = count_tables();

    // Each table begins where the one before it ends: with 2 publics and 1 native, the natives
    // start at 76 and the libraries at 84.
    const cell publics = kHeaderSize;
    const cell natives = publics + kRecordSize * c.publics;
    const cell libraries = natives + kRecordSize * c.natives;
    const cell pubvars = libraries + kRecordSize * c.libraries;
    const cell tags = pubvars + kRecordSize * c.pubvars;
    const cell overlays = tags + kRecordSize * c.tags;
    const cell nametable = overlays + kRecordSize * c.overlays;
    // An alignment that is not positive counts as 1, which avoids a division by zero.
    const cell align = sc_dataalign > 0 ? sc_dataalign : 1;
    // Rounds up to the alignment: a name table ending at 90 with alignment 4 puts the code at 92.
    const cell cod = (nametable + c.nametablesize + align - 1) / align * align;
    // Relies on the code generator's count; the code pass checks it against the bytes it emitted.
    const cell dat = cod + code_idx;
    // The header holds every offset in 32 bits; a larger image is refused before a byte is written.
    if (code_idx > sIMAGE_MAX || glb_declared > sIMAGE_MAX / pc_cellsize)
        error(105);
    const cell hea = dat + glb_declared * pc_cellsize;
    const cell stp = stack_top(hea);
    asm_heap_start = hea;

    // With sc_debug at 0 the flag is 0x04; otherwise just its 0x02 bit is carried over, so a value
    // of 3 gives 0x02.
    std::uint32_t flags = sc_debug == 0 ? 0x04u : static_cast<std::uint32_t>(sc_debug & 0x02);
    if ((pc_memflags & 1) != 0)
        flags |= 0x08;
    if (pc_overlays > 0)
        flags |= 0x01;
    if (pc_cryptkey != 0)
        flags |= 0x10;
    // The magic tells a reader of the image its cell size.
    const std::uint32_t magic = pc_cellsize == 8 ? 0xF1E1 : pc_cellsize == 2 ? 0xF1E2 : 0xF1E0;

    resetbin(fout, 0);
    // The size field is the heap's start: heap and stack take no room in the file, and a debug
    // block lies beyond this size.
    write_u32(fout, static_cast<ucell>(hea));
    write_u16(fout, magic);
    write_u8(fout, 11);
    write_u8(fout, 11);
    write_u16(fout, flags);
    write_u16(fout, kRecordSize);
    // The order is fixed by the header format. The stack top, fourth here, lands at byte 24, where
    // restack_image() overwrites it.
    for (cell field : {cod, dat, hea, stp, c.cip, publics, natives, libraries, pubvars, tags, nametable, overlays})
        write_u32(fout, static_cast<ucell>(field));
    // Moving here extends the image with zeros up to the code, so the alignment gap holds zeros.
    resetbin(fout, cod);

    // Tables and the name table.
    cell nameofs = nametable + 2;
    cell slot = publics;
    for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next)
        if (is_public_function(sym))
            write_record(fout, slot, nameofs, static_cast<ucell>(pc_overlays > 0 ? sym->index : sym->address),
                         sym->name);
    // Natives are stored in the order of their numbers, not of the symbol list, so a record's
    // place equals its number.
    std::vector<const symbol_t*> nativelist(static_cast<std::size_t>(c.natives), nullptr);
    for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
        if (!is_used_native(sym))
            continue;
        // As many natives are placed as there are slots. With none out of range and no number used
        // twice, every slot is filled before the loop below reads it.
        if (sym->index >= c.natives || nativelist[static_cast<std::size_t>(sym->index)] != nullptr)
            bad_input("native function numbers are not consecutive");
        nativelist[static_cast<std::size_t>(sym->index)] = sym;
    }
    slot = natives;
    for (const symbol_t* sym : nativelist)
        write_record(fout, slot, nameofs, 0, native_name(sym).c_str());
    slot = libraries;
    for (const constval_t* lib = libname_tab.next; lib != nullptr; lib = lib->next)
        if (library_used(lib))
            write_record(fout, slot, nameofs, 0, lib->name);
    slot = pubvars;
    for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next)
        if (is_public_variable(sym))
            write_record(fout, slot, nameofs, static_cast<ucell>(sym->address), sym->name);
    slot = tags;
    for (const constval_t* tag = tagname_tab.next; tag != nullptr; tag = tag->next)
        if (tag_exported(tag))
            write_record(fout, slot, nameofs, static_cast<std::uint64_t>(tag->value) & ~std::uint64_t{TAG_EXPORTED},
                         tag->name);
    // These are the two bytes that `nameofs` skipped at the start of the name table.
    resetbin(fout, nametable);
    write_u16(fout, sNAMEMAX);
    if (pc_overlays > 0) {
        // Overlay records hold an offset and a length, no name, and are written one after another
        // without moving the position.
        resetbin(fout, overlays);
        for (auto& fixed : pc_ovl0size)
            if (fixed[1] != 0) {
                write_u32(fout, static_cast<ucell>(fixed[0]));
                write_u32(fout, static_cast<ucell>(fixed[1]));
            }
        for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
            if (!is_overlay_function(sym))
                continue;
            if (std::strcmp(sym->name, "entry") != 0) {
                write_u32(fout, static_cast<ucell>(sym->address));
                write_u32(fout, static_cast<ucell>(sym->code_end - sym->address));
            }
            if (sym->states != nullptr)
                for (const statelist_t* e = sym->states->next; e != nullptr; e = e->next) {
                    write_u32(fout, static_cast<ucell>(e->address));
                    write_u32(fout, static_cast<ucell>(e->end - e->address));
                }
        }
    }
    // The table writes moved the position, so it returns to the code's start.
    resetbin(fout, cod);

    // Declared ahead of the allocation, so the table is freed even if a pass throws.
    LabelTableGuard guard;
    AssemblerLines lines(fin);
    // Without labels this pass is skipped, and the code pass becomes the one that reads the text.
    if (sc_labnum > 0) {
        // The allocation does not throw, so a lack of memory reaches the user as the compiler's
        // own error.
        lbltab = new (std::nothrow) cell[static_cast<std::size_t>(sc_labnum)]();
        if (lbltab == nullptr)
            error(103);
        cell codeofs = 0;
        lines.each([&](const ParsedLine& parsed) {
            if (parsed.kind == LineKind::Label) {
                if (parsed.label >= static_cast<ucell>(sc_labnum))
                    bad_input("label number out of range in the assembler text");
                // A label takes the offset of the instruction after it: behind one of 8 bytes and
                // one of 4, it stands at 12.
                lbltab[parsed.label] = codeofs;
            } else if (parsed.kind == LineKind::Instruction && opcodelist[parsed.row].pass == 1) {
                codeofs += emit(opcodelist[parsed.row].emitter, nullptr, parsed.params, opcodelist[parsed.row].opcode,
                                codeofs);
            }
        });
    }

    // Offsets count from the code's start, as in the label pass, so the distances emit() stores do
    // not depend on where the code lies in the image.
    cell codeofs = 0;
    lines.each([&](const ParsedLine& parsed) {
        if (parsed.kind == LineKind::Instruction && opcodelist[parsed.row].pass == 1)
            codeofs += emit(opcodelist[parsed.row].emitter, fout, parsed.params, opcodelist[parsed.row].opcode, codeofs);
    });
    // Stored ahead of the check, so the measured size is there even when the check ends the
    // compile.
    asm_measured_codesize = codeofs;
    // The data offset in the header was computed from code_idx; a different size would put the
    // data somewhere else than the header says.
    if (codeofs != code_idx)
        bad_input("the code size differs from the code generator's count");

    // Data follows the code directly, so the position is already right and need not be moved.
    lines.each([&](const ParsedLine& parsed) {
        if (parsed.kind == LineKind::Instruction && opcodelist[parsed.row].pass == 2)
            emit(opcodelist[parsed.row].emitter, fout, parsed.params, opcodelist[parsed.row].opcode, 0);
    });

    // A failed write may show only now, when the last bytes leave the block, so the flag is tested
    // after the flush.
    flush_pending();
    if (writeerror)
        error(101, "disk full");
    if ((sc_debug & 2) != 0) {
        // The debug block starts at the heap's offset, right behind the data.
        resetbin(fout, hea);
        write_debug_block(fout);
        // The block's last bytes are still waiting, so they need a flush of their own before the
        // second test.
        flush_pending();
        delete_dbgstringtable();
        if (writeerror)
            error(101, "disk full");
    }
    return cod;
}
