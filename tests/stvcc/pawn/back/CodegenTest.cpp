// Code generator: the text each emitter writes and the code size it counts; every case is
// also assembled, so a count that differs from the assembled size fails.
#include "BackFixture.h"

#include <functional>
#include <string>

namespace {

// Calls the code generator's emitters one by one and compares the text they add to the assembler
// file and the bytes they add to code_idx. The helper emitted measures both as differences, so
// several calls can follow each other in one test. Most tests then hand the accumulated text to
// assembleImage, where the generator's count has to equal the size the assembler measures. The
// emitters read global settings such as pc_optimize, fcurrent and sc_status, so a test must set
// these before the call they are meant to affect.
class CodegenTest : public BackTest {
protected:
    // Emits with staging off, returns the text and checks the count against the assembler.
    std::string emitted(const std::function<void()>& body, cell expectedBytes) {
        const cell before = code_idx;
        const std::string textBefore = asmText();
        body();
        EXPECT_EQ(code_idx - before, expectedBytes);
        return asmText().substr(textBefore.size());
    }
};

TEST_F(CodegenTest, EmittersWriteTheirInstructionsAndCountThem) {
    symbol_t* global = addsym("g", 0x20, K_VARIABLE, S_GLOBAL, 0, U_DEFINED);
    symbol_t* local = addsym("l", -8, K_VARIABLE, S_LOCAL, 0, U_DEFINED);
    symbol_t* ref = addsym("r", 12, K_REFERENCE, S_LOCAL, 0, U_DEFINED);
    symbol_t* refarr = addsym("ra", 16, K_REFARRAY, S_LOCAL, 0, U_DEFINED);
    // These values are captured by reference in the rows below, so changing their sym later
    // changes what each row emits. The two array values carry no symbol, and their expected text
    // names no address.
    value vg{global, 0, 0, K_VARIABLE};
    value vl{local, 0, 0, K_VARIABLE};
    value vr{ref, 0, 0, K_REFERENCE};
    value vcell{nullptr, 0, 0, iARRAYCELL};
    value vchar{nullptr, 0, 0, iARRAYCHAR};
    // The expected size is given in cells: one for the opcode and one for each operand not packed
    // into it. For example, "stack.p fffc" is 1, while -40000 does not fit in 16 bits and needs
    // "stack ffff63c0", which is 2. Calls that have nothing to do, such as adding 0, must write no
    // text and count 0.
    struct Row {
        const char* name;
        std::function<void()> body;
        const char* text;
        int cells;
    } rows[] = {
        {"modstk packed", [] { modstk(-4); }, "\tstack.p fffc\n", 1},
        {"modstk wide", [] { modstk(-40000); }, "\tstack ffff63c0\n", 2},
        {"modstk zero", [] { modstk(0); }, "", 0},
        {"modheap", [] { modheap(8); }, "\theap.p 0008\n", 1},
        {"addconst zero", [] { addconst(0); }, "", 0},
        {"addconst packed", [] { addconst(1); }, "\tadd.p.c 00000001\n", 1},
        {"addconst wide", [] { addconst(0x10000); }, "\tadd.c 00010000\n", 2},
        {"ldconst zero", [] { ldconst(0, sALT); }, "\tzero.alt\n", 1},
        {"ldconst value", [] { ldconst(5, sPRI); }, "\tconst.pri 00000005\n", 2},
        {"ldconst other register", [] { ldconst(5, 7); }, "", 0},
        {"pushval", [] { pushval(3); }, "\tpush.c 00000003\n", 2},
        {"rvalue global", [&] { rvalue(&vg); }, "\tload.pri 00000020\n", 2},
        {"rvalue local", [&] { rvalue(&vl); }, "\tload.s.pri fffffff8\n", 2},
        {"rvalue reference", [&] { rvalue(&vr); }, "\tlref.s.pri 0000000c\n", 2},
        {"rvalue cell", [&] { rvalue(&vcell); }, "\tload.i\n", 1},
        {"rvalue char", [&] { rvalue(&vchar); }, "\tlodb.i 00000001\n", 2},
        {"store global", [&] { store(&vg); }, "\tstor 00000020\n", 2},
        {"store local", [&] { store(&vl); }, "\tstor.s fffffff8\n", 2},
        {"store reference", [&] { store(&vr); }, "\tsref.s 0000000c\n", 2},
        {"store cell", [&] { store(&vcell); }, "\tstor.i\n", 1},
        {"address refarray", [&] { address(refarr, sALT); }, "\tload.s.alt 00000010\n", 2},
        {"address local", [&] { address(local, sPRI); }, "\taddr.pri fffffff8\n", 2},
        {"fillarray", [&] { fillarray(global, 16, 0); }, "\tzero.pri\n\tconst.alt 00000020\n\tfill 00000010\n", 5},
        {"inc global", [&] { inc(&vg); }, "\tpush.pri\n\tconst.pri 00000020\n\tinc.i\n\tpop.pri\n", 5},
        {"inc reference", [&] { inc(&vr); }, "\tpush.pri\n\tload.s.pri 0000000c\n\tinc.i\n\tpop.pri\n", 5},
        {"dec char",
         [&] { dec(&vchar); },
         "\tpush.alt\n\tpush.pri\n\tlodb.i 00000001\n\tdec.pri\n\tpop.alt\n\tstrb.i 00000001\n\txchg\n\tpop.alt\n",
         10},
        {"inc cell", [&] { inc(&vcell); }, "\tinc.i\n", 1},
        {"alignframe", [] { alignframe(8); },
         "\tlctrl 00000004\n\tconst.alt fffffff8\n\tand\n\tsctrl 00000004\n\tsctrl 00000005\n", 9},
        {"setstk", [] { setstk(-8); }, "\tlctrl 00000005\n\tadd.c fffffff8\n\tsctrl 00000004\n", 6},
        {"setheap", [] { setheap(4); }, "\tconst.pri 00000004\n\theap.p 0004\n\tstor.i\n\txchg\n", 5},
        {"cell2addr", [] { cell2addr(); }, "\tshl.c.pri 00000002\n", 2},
        {"addr2cell", [] { addr2cell(); }, "\tconst.alt 00000002\n\tshr\n", 3},
        {"charalign", [] { charalign(); }, "\talign.pri 00000001\n", 2},
        {"os_mod", [] { os_mod(); }, "\tsdiv\n\txchg\n", 2},
        {"oa_ne", [] { oa_ne(12); }, "\tcmps 0000000c\n\tnot\n\tnot\n", 4},
        {"relop", [] { relop_prefix(); relop_suffix(); }, "\tpush.pri\n\txchg\n\tswap.alt\n\tand\n\tpop.alt\n", 5},
        {"compare", [] { os_le(); }, "\txchg\n\tsleq\n", 2},
        {"ffret", [] { ffret(1); }, "\tretn\n", 1},
        {"ffabort", [] { ffabort(2); }, "\thalt 00000002\n", 2},
        {"ffbounds", [] { ffbounds(9); }, "\tbounds 00000009\n", 2},
        {"startfunc", [] { startfunc("f", 0); }, "\tproc\n", 1},
        {"setline", [] { setline(1); }, "\tbreak\t; 00000000\n", 1},
        {"nop", [] { nooperation(); }, "\tnop\n", 1},
    };
    for (const Row& row : rows) {
        // Every row starts from a reset core, so the text assembled at its end is that row's
        // alone.
        SetUp();
        global = addsym("g", 0x20, K_VARIABLE, S_GLOBAL, 0, U_DEFINED);
        local = addsym("l", -8, K_VARIABLE, S_LOCAL, 0, U_DEFINED);
        ref = addsym("r", 12, K_REFERENCE, S_LOCAL, 0, U_DEFINED);
        refarr = addsym("ra", 16, K_REFARRAY, S_LOCAL, 0, U_DEFINED);
        // The reset discards the earlier symbols, so the values must point to the new ones before
        // the row's body runs.
        vg.sym = global;
        vl.sym = local;
        vr.sym = ref;
        EXPECT_EQ(emitted(row.body, row.cells * 4), row.text) << row.name;
        assembleImage();
        TearDown();
    }
    SetUp();
}

TEST_F(CodegenTest, LowerLevelsUseOnlyTheCoreSet) {
    // Level 1 replaces the short forms by longer sequences: pushing 3 takes const.pri and
    // push.pri, 12 bytes, where level 3 needs 8 for push.c.
    pc_optimize = 1;
    EXPECT_EQ(emitted([] { pushval(3); }, 12), "\tconst.pri 00000003\n\tpush.pri\n");
    EXPECT_EQ(emitted([] { ldconst(0, sPRI); }, 8), "\tconst.pri 00000000\n");
    EXPECT_EQ(emitted([] { addconst(1); }, 12), "\tconst.alt 00000001\n\tadd\n");
    EXPECT_EQ(emitted([] { modstk(-4); }, 8), "\tstack fffffffc\n");
    pc_optimize = 2;
    // Adding 1 shows all three levels: 12 bytes at level 1, 8 here with add.c, and 4 at level 3
    // with the packed add.p.c.
    EXPECT_EQ(emitted([] { addconst(1); }, 8), "\tadd.c 00000001\n");
    // Assembles the output of both levels together, 48 bytes in all.
    assembleImage();
}

TEST_F(CodegenTest, TwoDimensionalCopyLoopCountsEveryInstruction) {
    for (int level : {1, 3}) {
        SetUp();
        pc_optimize = level;
        cell before = code_idx;
        copyarray2d(3, 4);
        EXPECT_GT(code_idx, before);
        std::string text = asmText();
        // One inner row of 4 cells is moved as 16 bytes, hence the operand 10 in hexadecimal.
        EXPECT_NE(text.find("\tmovs 00000010\n"), std::string::npos) << text;
        // The end of the loop is tested against the 3 outer rows; level 3 has the constant inside
        // the compare instruction, level 1 uses a plain eq.
        EXPECT_NE(text.find(level == 1 ? "\teq\n" : "\teq.c.alt 00000003\n"), std::string::npos);
        // The exact size is not spelled out here; the check inside assembleImage is what ties the
        // count to the emitted loop.
        assembleImage();
        TearDown();
    }
    SetUp();
}

TEST_F(CodegenTest, NativeGetsItsNumberAtTheFirstCall) {
    symbol_t* first = addsym("first", 0, K_FUNCTN, S_GLOBAL, 0, U_NATIVE);
    symbol_t* second = addsym("second", 0, K_FUNCTN, S_GLOBAL, 0, U_NATIVE);
    // Calling second before first shows that numbers follow the order of calls, not of
    // declaration, and the third call shows that a number once given is reused.
    ffcall(second, nullptr, 1);
    ffcall(first, nullptr, 0);
    ffcall(second, nullptr, 2);
    EXPECT_EQ(second->index, 0);
    EXPECT_EQ(first->index, 1);
    // The stack is released by one cell more than the arguments: 1 argument gives 8 bytes, none
    // gives 4 and 2 give 12.
    EXPECT_EQ(asmText(),
              "\tsysreq 00000000\n\tstack.p 0008\n\tsysreq 00000001\n\tstack.p 0004\n\tsysreq 00000000\n"
              "\tstack.p 000c\n");
    EXPECT_EQ(code_idx, 9 * 4);
    assembleImage();
}

TEST_F(CodegenTest, CallsByLabelAndByName) {
    symbol_t* f = addsym("work", 0, K_FUNCTN, S_GLOBAL, 0, U_DEFINED);
    int label = getlabel();
    setlabel(label);
    startfunc("work", 0);
    ffret(0);
    ffcall(f, nullptr, 0);
    // A label text as the second argument makes the call go to that label instead of the
    // function's name; both lead to offset 0 here.
    ffcall(f, itoh(static_cast<ucell>(label)), 0);
    EXPECT_EQ(asmText(),
              "l.00000000\t\t; 00000000\n\tproc\n\tret\n\tcall work\n\tcall l.00000000\n");
    std::vector<unsigned char> image = assembleImage();
    ASSERT_EQ(image.size(), 64u + 24u);
    EXPECT_EQ(image[64 + 8], 33);
    // The calls start at 8 and 16 and their target is 0, so the operands are -8 and -16. Only the
    // low byte of each is compared.
    EXPECT_EQ(image[64 + 12], static_cast<unsigned char>(-8));   // relative to the call's own offset
    EXPECT_EQ(image[64 + 20], static_cast<unsigned char>(-16));
}

TEST_F(CodegenTest, SegmentsAreWrittenOncePerFile) {
    // The second begcseg writes nothing because the code segment is already current. For data, a
    // change of fcurrent forces a new heading even though the segment stays the same. The address
    // 0000000c is 3 declared cells of 4 bytes.
    begcseg();
    begcseg();
    glb_declared = 3;
    begdseg();
    fcurrent = 1;
    begdseg();
    EXPECT_EQ(asmText(), "\nCODE 0000\t; 00000000\n\nDATA 0000\t; 0000000c\n\nDATA 0001\t; 0000000c\n");
    sc_status = 3;   // skipping a function nothing calls
    begcseg();
    // The data segment staying current proves that begcseg returned without switching.
    EXPECT_EQ(curseg, sIN_DSEG);
}

TEST_F(CodegenTest, LiteralsAreDumpedEightPerLine) {
    std::int64_t cells[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::int64_t* saved = litq;
    // The literal queue is pointed at a local array, so the saved pointer must be put back before
    // the test ends, or the core would keep an address into a dead stack frame.
    litq = cells;
    litidx = 9;
    dumplits();
    EXPECT_EQ(asmText(),
              "dump 00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008\n"
              "dump 00000009\n");
    litq = saved;
    litidx = 0;
}

TEST_F(CodegenTest, LeaderWithoutStatesIsTheExitPoint) {
    // Starting from -1 shows that the call itself sets both values; they become 0, the offset of
    // the halt instruction.
    int nostate = -1;
    int ignorestate = -1;
    writeleader(&glbtab, &nostate, &ignorestate);
    EXPECT_EQ(nostate, 0);
    EXPECT_EQ(ignorestate, 0);
    EXPECT_EQ(code_idx, 4);
    // The single halt cell is also recorded as the size of the first fixed overlay entry.
    EXPECT_EQ(pc_ovl0size[0][1], 4);
    EXPECT_NE(asmText().find("\thalt.p 0\t;program exit point\n"), std::string::npos);
    assembleImage();
}

TEST_F(CodegenTest, TrailerPadsCodeAndDataToTheAlignment) {
    // With an alignment of 8, 12 bytes of code grow to 16 by one nop, and 3 data cells grow to 4
    // by one zero cell. The 12 bytes are only claimed, with no text behind them, so this output is
    // not passed to assembleImage, whose size check would fail.
    sc_dataalign = 8;
    code_idx = 12;
    glb_declared = 3;
    writetrailer();
    EXPECT_EQ(code_idx, 16);
    EXPECT_EQ(glb_declared, 4);
    std::string text = asmText();
    EXPECT_NE(text.find("\tnop\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dump 0 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSTKSIZE 00000010\n"), std::string::npos) << text;
}

}  // namespace
