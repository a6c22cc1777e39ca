// Byte-exact AMX images from hand-written assembler text and hand-built tables.
#include "BackFixture.h"
#include "stvcc/pawn/opcodes.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Builds compiler state by hand, assembles it and compares the resulting AMX image with expected
// bytes. A test fills the symbol and name tables, writes assembler text to the memory file behind
// outf, sets code_idx to the size that text must assemble to, and calls assembleImage, which
// checks that size. Expected images are put together with header and Bytes and compared as hex
// dumps. The core's state is global, so tests that assemble more than once must run SetUp between
// the runs. The malformed cases call assemble directly under expectFatal, since no image comes out
// of them.
symbol_t* function(const char* name, cell address, int usage, int index = 0) {
    symbol_t* sym = addsym(name, address, K_FUNCTN, S_GLOBAL, 0, usage);
    sym->index = index;
    return sym;
}

// Header of an image; offsets given in file order.
Bytes header(std::uint32_t flags, cell cod, cell dat, cell hea, cell stp, cell cip, cell natives, cell libraries,
             cell pubvars, cell tags, cell nametable, cell overlays) {
    Bytes b;
    // The leading size field takes the same value as hea, the end of the data section. These
    // fields fill 12 bytes and the twelve cells below another 48, so the header ends at 60, which
    // is why the publics table offset is fixed at 60.
    b.u32(static_cast<std::uint64_t>(hea)).u16(0xF1E0).u8(11).u8(11).u16(flags).u16(8);
    for (cell v : {cod, dat, hea, stp, cip, cell{60}, natives, libraries, pubvars, tags, nametable, overlays})
        b.u32(static_cast<std::uint64_t>(v));
    return b;
}

class AssembleTest : public BackTest {};

TEST_F(AssembleTest, EmptyProgramHasOnlyHeaderNameTableAndExitPoint) {
    writeAsm("\nCODE 0000\t; 00000000\n\thalt.p 0\t;program exit point\n\n\nSTKSIZE 00000010\n");
    code_idx = 4;
    // Code starts at 64, after the header, two bytes of name length and two of padding. One cell
    // of code puts data and heap at 68, and the 16-cell stack puts the top at 68 + 64 = 132.
    // Without a start function the entry point is -1.
    Bytes expected = header(0x00, 64, 68, 68, 132, -1, 60, 60, 60, 60, 60, 60);
    expected.u16(31).zeros(2).u32(173);
    EXPECT_EQ(hexdump(assembleImage()), hexdump(expected.data));
}

TEST_F(AssembleTest, FlagsFollowDebugLevelSleepOverlaysAndKey) {
    // Level 0 sets 0x04, levels 2 and 3 set 0x02 and level 1 sets neither; pc_memflags of 1 adds
    // 0x08, so level 0 with it gives 0x0C.
    struct Row {
        int debug;
        int memflags;
        std::uint32_t flags;
    } rows[] = {{0, 0, 0x04}, {0, 1, 0x0C}, {3, 0, 0x02}, {3, 1, 0x0A}, {1, 0, 0x00}, {2, 0, 0x02}};
    for (const Row& row : rows) {
        SetUp();
        sc_debug = row.debug;
        pc_memflags = row.memflags;
        writeAsm("\thalt.p 0\n");
        code_idx = 4;
        std::vector<unsigned char> image = assembleImage();
        ASSERT_GE(image.size(), 10u);
        EXPECT_EQ(image[8] | (image[9] << 8), static_cast<int>(row.flags)) << "debug " << row.debug;
        TearDown();
    }
    // The loop ends torn down, so a fresh state is set up for the TearDown that the framework
    // still runs.
    SetUp();
}

// Publics in name order, natives by index (one under its alias), a library, a public
// variable, an exported tag, jumps back and forth, a call by name and data with a sum.
TEST_F(AssembleTest, FullTablesCodeAndDataAreByteExact) {
    sc_debug = 0;
    pc_memflags = 1;
    sc_labnum = 2;
    glb_declared = 2;
    function("main", 36, U_DEFINED | U_READ)->flags |= SF_STARTFUNC;
    function("alpha", 4, U_DEFINED | U_PUBLIC);
    // The natives are added in the reverse of their index order, while the expected table lists
    // index 0 first.
    function("print", 0, U_NATIVE | U_READ, 1);
    function("abs", 0, U_NATIVE | U_READ, 0);
    // Without U_READ a native stays out of the image, as does the public variable "hidden" below.
    function("unused", 0, U_NATIVE, 2);
    insert_alias("abs", "absolute");
    addsym("counter", 0, K_VARIABLE, S_GLOBAL, 0, U_PUBLIC | U_READ);
    addsym("hidden", 4, K_VARIABLE, S_GLOBAL, 0, U_PUBLIC);
    append_constval(&tagname_tab, "_", 0, 0);
    // The top bit selects the tag for export and is absent from the stored value: the image holds
    // 0x40000001, and "_", which lacks the bit, gets no entry.
    append_constval(&tagname_tab, "Float", 0x40000001 | 0x80000000LL, 0);
    append_constval(&libname_tab, "core", 1, 0);
    // A library whose value is 0 gets no entry in the table; "core", with 1, does.
    append_constval(&libname_tab, "idle", 0, 0);
    // Mixed spellings are deliberate input: "PROC" in capitals, "l.0" beside "L. 1", short and
    // full-length numbers. The unknown mnemonic adds no bytes, so the jump after it still starts
    // at offset 64.
    writeAsm(
        "\nCODE 0000\t; 0\n"
        "\thalt.p 0\n"
        "\tproc\t; alpha\n"
        "\tpush.c 00000005\n"
        "\tsysreq 00000001\n"
        "\tstack 00000008\n"
        "\tret\n"
        "\n"
        "\tPROC\n"
        "\tcall alpha\n"
        "l.0\n"
        "\tsysreq 00000000\n"
        "\tjzer 00000001\n"
        "\tfrobnicate 00000001\t; not an instruction: skipped\n"
        "\tjump 00000000\n"
        "L. 1\n"
        "\tzero.pri\n"
        "\tret\n"
        "\nDATA 0000\t; 0\n"
        "dump 00000007 00000001+2\n"
        "\nSTKSIZE 00000010\n");
    code_idx = 80;

    // One public, two natives, one library, one variable and one tag take 8 bytes each, so the
    // tables run from 60 to 108. The names end at 150 and are padded to 152, where 80 bytes of
    // code and 8 of data follow.
    Bytes expected = header(0x0C, 152, 232, 240, 304, 36, 68, 84, 92, 100, 108, 108);
    expected.u32(4).u32(110);                      // public alpha
    expected.u32(0).u32(116).u32(0).u32(125);      // natives 0 (absolute), 1 (print)
    expected.u32(0).u32(131);                      // library core
    expected.u32(0).u32(136);                      // public variable counter
    expected.u32(0x40000001).u32(144);             // exported tag Float
    expected.u16(31).str("alpha").str("absolute").str("print").str("core").str("counter").str("Float");
    expected.zeros(2);
    expected.u32(173).u32(30).u32(85).u32(5).u32(69).u32(1).u32(28).u32(8).u32(31);
    // Call operands are relative to the call instruction itself: alpha is at 4 and the call at 40,
    // so the cell holds -36.
    expected.u32(30).u32(33).u32(static_cast<std::uint32_t>(4 - 40));
    // Labels 0 and 1 lie at 48 and 72. The jzer at 56 therefore holds 72 - 56 = 16, and the jump
    // at 64 holds 48 - 64 = -16.
    expected.u32(69).u32(0).u32(35).u32(16).u32(34).u32(static_cast<std::uint32_t>(-16)).u32(102).u32(31);
    expected.u32(7).u32(3);
    EXPECT_EQ(hexdump(assembleImage()), hexdump(expected.data));
}

TEST_F(AssembleTest, LibraryTableIsLeftOutWhenNotWanted) {
    pc_addlibtable = 0;
    append_constval(&libname_tab, "core", 1, 0);
    writeAsm("\thalt.p 0\n");
    code_idx = 4;
    std::vector<unsigned char> image = assembleImage();
    // Bytes 40 and 44 start the library and public variable offsets. Equal offsets mean a table of
    // no entries, although "core" is registered and marked as used.
    EXPECT_EQ(image[40], 60);   // libraries table empty
    EXPECT_EQ(image[44], 60);
}

TEST_F(AssembleTest, PackedInstructionsAndCaseTablesUseTheirOperandLayout) {
    sc_labnum = 2;
    // The offsets beside the rows are what the jump arithmetic below relies on; adding or removing
    // an instruction shifts them all.
    writeAsm(
        "\tstack.p fffc\n"          // 0
        "\tpushm.p.c 2 5 6\n"       // 4
        "\tpushm.c 00000001 9\n"    // 16
        "\tload2 1 2\n"             // 28
        "\tswitch 00000001\n"       // 40
        "l.0\n"
        "\tnop\n"                   // 48
        "l.1\n"
        "\tcasetbl\n"               // 52
        "\tcase 00000001 00000000\n"  // 56
        "\tcase.ovl 00000007 00000003\n");  // 64
    code_idx = 72;
    std::vector<unsigned char> image = assembleImage();
    Bytes code;
    // A packed instruction keeps its operand in the upper half of the opcode cell, as 0xFFFC does
    // here. For pushm.p.c only the count 2 is packed; the values 5 and 6 still take full cells.
    code.u32(0xFFFC0000u | 156).u32(149 | (2 << 16)).u32(5).u32(6).u32(113).u32(1).u32(9).u32(120).u32(1).u32(2);
    // The switch at 40 points forward to its table at 52. A case row measures from its own start,
    // 48 - 56 = -8, while case.ovl stores its second operand 3 unchanged.
    code.u32(70).u32(52 - 40).u32(0).u32(74).u32(1).u32(static_cast<std::uint32_t>(48 - 56)).u32(7).u32(3);
    std::vector<unsigned char> tail(image.begin() + 64, image.end());
    EXPECT_EQ(hexdump(tail), hexdump(code.data));
}

TEST_F(AssembleTest, DebugBlockFollowsTheDataSection) {
    sc_debug = 3;
    append_constval(&tagname_tab, "_", 0, 0);
    append_constval(&tagname_tab, "bool", 1, 0);
    append_constval(&sc_automaton_tab, "", 0, 0);
    append_constval(&sc_automaton_tab, "door", 8, 1);
    append_constval(&sc_state_tab, "open", 1, 1);
    // Debug strings are recorded by the parser; here they are placed directly.
    stringlist_t* tail = &dbgstrings;
    // Two file records share address 0, and only the later one, "t.p", reaches the expected block.
    // The dimensions of "grid" are hexadecimal, so "a 3" becomes 10 and 3.
    for (const char* s : {"F:0 first.p", "F:0 t.p", "L:0 0", "S:4 1:total 0 4 1 0", "S:8 0:grid 0 4 3 1 [ a 3 ]",
                          "F:4 inc.p"}) {
        auto* entry = new stringlist_t{nullptr, duplicatestring(s)};
        tail->next = entry;
        tail = entry;
    }
    writeAsm("\thalt.p 0\n");
    code_idx = 4;
    std::vector<unsigned char> image = assembleImage();
    Bytes debug;
    // The sum starts with the 22-byte debug header and then adds one bracket per record, fixed
    // part plus name with its terminator, in the order the records are written below.
    const std::uint32_t size = 22 + (4 + 4) + (4 + 6) + 8 + (19 + 5) + (19 + 4 + 12) + (3 + 1) + (3 + 4) + 7 + (7 + 4) +
                               (5 + 4);
    debug.u32(size).u16(0xF1EF).u8(11).u8(11).u16(0).u16(2).u16(1).u16(2).u16(2).u16(2).u16(1);
    debug.u32(0).str("t.p").u32(4).str("inc.p");
    debug.u32(0).u32(0);
    debug.u32(4).u16(1).u32(0).u32(4).u8(1).u8(0).u16(0).str("total");
    debug.u32(8).u16(0).u32(0).u32(4).u8(3).u8(1).u16(2).str("grid").u16(0).u32(10).u16(0).u32(3);
    debug.u16(0).str("_").u16(1).str("bool");
    debug.u16(0).u32(0).str("").u16(1).u32(8).str("door");
    debug.u16(1).u16(1).str("open");
    ASSERT_EQ(image.size(), 68 + debug.data.size());
    std::vector<unsigned char> tail2(image.begin() + 68, image.end());
    EXPECT_EQ(hexdump(tail2), hexdump(debug.data));
    EXPECT_EQ(image[0], 68);   // the header's size excludes the debug block
    // Assembling also empties the list of debug strings, including the entries allocated above.
    EXPECT_EQ(dbgstrings.next, nullptr);
}

TEST_F(AssembleTest, OverlayTableListsFixedOverlaysFunctionsAndIndexes) {
    pc_overlays = 1;
    pc_ovl0size[0][0] = 0;
    pc_ovl0size[0][1] = 4;
    // With overlays on, code is referred to by overlay index: the expected entry point is main's
    // index 1, not its address 4, and the public entry of tick holds 2.
    function("main", 4, U_DEFINED | U_READ, 1)->flags |= SF_STARTFUNC;
    symbol_t* pub = function("tick", 12, U_DEFINED | U_PUBLIC, 2);
    pub->code_end = 20;
    symbol_t* main = findglb("main", 0);
    main->code_end = 12;
    writeAsm("\thalt.p 0\n\tproc\n\tzero.pri\n\tretn.ovl\n\tproc\n\tretn.ovl\n");
    code_idx = 24;
    std::vector<unsigned char> image = assembleImage();
    // publics 1 (tick), overlays 3: fixed overlay 0, main, tick.
    Bytes expected = header(0x01, 100, 124, 124, 188, 1, 68, 68, 68, 68, 92, 68);
    expected.u32(2).u32(94);
    // Each row is an offset and a size, the size being code_end less the address: main gives 12 -
    // 4 = 8 and tick 20 - 12 = 8.
    expected.u32(0).u32(4).u32(4).u32(8).u32(12).u32(8);
    expected.u16(31).str("tick").zeros(1);
    // Only the header, tables and names, which end at 100, are compared; the 24 bytes of code are
    // covered by the size check alone.
    std::vector<unsigned char> head(image.begin(), image.begin() + 100);
    EXPECT_EQ(hexdump(head), hexdump(expected.data));
}

TEST(KeeLoqTest, PublishedVectorAndInverse) {
    const std::uint64_t key = 0x5CEC6701B79FD949ULL;
    EXPECT_EQ(KeeLoq_Encrypt(0xF741E2DBu, key), 0xE44F4CDFu);
    EXPECT_EQ(KeeLoq_Decrypt(0xE44F4CDFu, key), 0xF741E2DBu);
    // A round trip alone would also pass for two functions that are wrong in the same way, so it
    // adds to the fixed vector above and cannot replace it.
    for (std::uint32_t block : {0u, 1u, 0xADu, 0xFFFFFFFFu, 0x12345678u})
        EXPECT_EQ(KeeLoq_Decrypt(KeeLoq_Encrypt(block, 42), 42), block);
}

TEST_F(AssembleTest, KeyEnciphersCodeAndDataCellsOnly) {
    const std::string text = "\tproc\n\tconst.pri 00000007\n\tret\nDATA 0\ndump 00000001 00000002*2\n";
    sc_debug = 3;
    glb_declared = 3;
    writeAsm(text);
    code_idx = 16;
    std::vector<unsigned char> plain = assembleImage();
    // A full restart is needed between the runs, and it resets the debug level, data count and
    // key, so these are set again before the second image.
    TearDown();
    SetUp();
    sc_debug = 3;
    glb_declared = 3;
    pc_cryptkey = 0x5CEC6701B79FD949ULL;
    writeAsm(text);
    code_idx = 16;
    std::vector<unsigned char> cipher = assembleImage();
    ASSERT_EQ(plain.size(), cipher.size());
    EXPECT_EQ(cipher[8], plain[8] | 0x10);
    auto cellAt = [](const std::vector<unsigned char>& img, std::size_t ofs) {
        return static_cast<std::uint32_t>(img[ofs] | (img[ofs + 1] << 8) | (img[ofs + 2] << 16) |
                                          (static_cast<std::uint32_t>(img[ofs + 3]) << 24));
    };
    // Four code cells and three data cells, the repeat "*2" giving two of them, fill bytes 64 to
    // 91. Each is deciphered by itself, so a cell's result does not depend on its neighbours.
    for (std::size_t ofs = 64; ofs < 64 + 16 + 12; ofs += 4)
        EXPECT_EQ(KeeLoq_Decrypt(cellAt(cipher, ofs), pc_cryptkey), cellAt(plain, ofs)) << "cell at " << ofs;
    // Apart from the flag byte, everything outside those cells must stay identical, including the
    // tables and the debug block that level 3 appends.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i != 8 && (i < 64 || i >= 92)) {
            EXPECT_EQ(cipher[i], plain[i]) << "byte " << i;
        }
    }
}

// Malformed assembler text or tables end the compile with a fatal error, never a crash.
TEST_F(AssembleTest, MalformedInputIsAFatalError) {
    struct Row {
        const char* name;
        const char* text;
        int labels;
        cell size;
    } rows[] = {
        {"jump past the label table", "\tjump 00000009\n", 2, 8},
        {"jump without labels", "\tjump 00000000\n", 0, 8},
        {"label past the label table", "l.00000005\n\tnop\n", 2, 4},
        {"label without a number", "l.\n\tnop\n", 1, 4},
        {"call to an unknown name", "\tcall nosuch\n", 0, 8},
        {"case with a bad label", "\tcase 1 00000040\n", 1, 8},
        {"data that is no number", "\tdump zz\n", 0, 0},
        {"a repeat without a count", "\tdump 00000000*\n", 0, 0},
        {"a repeat beyond the image", "\tdump 00000000*7fffffff\n", 0, 0},
        {"operand count too large", "\tpushm.c 7fffffff\n", 0, 8},
        {"code size differs from the count", "\tnop\n\tnop\n", 0, 4},
    };
    for (const Row& row : rows) {
        SetUp();
        sc_labnum = row.labels;
        writeAsm(row.text);
        code_idx = row.size;
        // assembleImage is bypassed because the call leaves through an exception, before any
        // measured size could be compared.
        std::string messages = expectFatal([&] { assemble(pc_openbin(""), outf); });
        EXPECT_NE(messages.find("fatal error 110: "), std::string::npos) << row.name << ": " << messages;
        EXPECT_EQ(errnum, 1) << row.name;
        TearDown();
    }
    SetUp();
}

TEST_F(AssembleTest, NativeNumbersWithAGapAreAFatalError) {
    function("a", 0, U_NATIVE | U_READ, 0);
    // Indexes 0 and 3 leave 1 and 2 without a native, so the table cannot be filled without holes.
    function("b", 0, U_NATIVE | U_READ, 3);
    writeAsm("\tnop\n");
    code_idx = 4;
    std::string messages = expectFatal([&] { assemble(pc_openbin(""), outf); });
    EXPECT_NE(messages.find("fatal error 110"), std::string::npos) << messages;
}

TEST_F(AssembleTest, MnemonicTableIsSortedAndFindsEveryRow) {
    // Row 0 is left out because find_opcode returns 0 for a name it does not know.
    for (int row = 1; row < 180; ++row) {
        ASSERT_NE(opcodelist[row].name, nullptr);
        if (row > 1) {
            // The comparison ignores case, as the lookup does, and is strict, so two rows cannot
            // differ in case only.
            EXPECT_LT(strcasecmp(opcodelist[row - 1].name, opcodelist[row].name), 0) << opcodelist[row].name;
        }
        EXPECT_EQ(find_opcode(opcodelist[row].name), row);
        std::string upper = opcodelist[row].name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(find_opcode(upper.c_str()), row) << upper;
        // A known name with one more character must not be found, so a match on the beginning is
        // not enough.
        EXPECT_EQ(find_opcode((upper + "#").c_str()), 0) << upper;
    }
    EXPECT_EQ(opcodelist[find_opcode("CODE")].pass, 1);
    EXPECT_EQ(opcodelist[find_opcode("DATA")].pass, 2);
    EXPECT_EQ(find_opcode("nosuch"), 0);
    EXPECT_EQ(opcodelist[find_opcode("bounds.p")].opcode, 174);
}

}  // namespace
