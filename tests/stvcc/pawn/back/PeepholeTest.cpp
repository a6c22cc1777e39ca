// Staging buffer and peephole optimiser.
#include "BackFixture.h"
#include "stvcc/pawn/opcodes.h"
#include "stvcc/pawn/peephole_rules.h"

#include <cctype>
#include <sstream>
#include <string>

namespace {

// Code bytes of assembler text, counted the way the assembler counts them.
cell measure(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    cell size = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string mnemonic;
        words >> mnemonic;
        if (mnemonic.empty() || mnemonic[0] == ';' || mnemonic.rfind("l.", 0) == 0)
            continue;
        int row = find_opcode(mnemonic.c_str());
        std::string params;
        std::getline(words, params);
        if (opcodelist[row].pass == 1)
            size += opcode_size(opcodelist[row].emitter, params.c_str());
    }
    return size;
}

// Concrete assembler text a find pattern matches.
std::string instantiate(const std::string& pattern) {
    std::string out = "\t";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '!') {
            out += "\n";
            if (i + 1 < pattern.size())
                out += "\t";
        } else if (c == '~') {
        } else if (c == '%') {
            int n = pattern[++i] - '0';
            out += n == 0 ? "00000004" : (n == 1 ? "00000001" : "00000002");
        } else if ((c == '+' || c == '-') && i + 1 < pattern.size() && std::isxdigit(static_cast<unsigned char>(pattern[i + 1]))) {
            cell value = 0;
            while (i + 1 < pattern.size() && std::isxdigit(static_cast<unsigned char>(pattern[i + 1])))
                value = value * 16 + std::stoi(std::string(1, pattern[++i]), nullptr, 16);
            out += itoh(static_cast<ucell>(c == '-' ? -value : value));
        } else {
            out += c;
        }
    }
    return out;
}

class PeepholeTest : public BackTest {
protected:
    void SetUp() override {
        BackTest::SetUp();
        ASSERT_TRUE(phopt_init());
    }
    // Stages the text line by line, writes it out and returns what reached the file.
    std::string optimise(const std::string& text) {
        stgset(1);
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            stgwrite((line + "\n").c_str());
        stgout(0);
        stgset(0);
        return asmText();
    }
};

// Every rule saves exactly the cells it claims: the staged text shrinks, code_idx follows,
// and the assembled code has the size code_idx says.
TEST_F(PeepholeTest, EveryRuleSavesExactlyItsCells) {
    int level = 1;
    int rules = 0;
    for (int i = 0; i < peephole_packed_count; ++i) {
        char find[160];
        strexpand(find, peephole_packed[i].find, sizeof find, peephole_pairs);
        if (static_cast<unsigned char>(find[0]) <= 3) {
            level = find[0];
            continue;
        }
        SetUp();
        pc_optimize = level;
        sc_labnum = 3;
        const std::string text = instantiate(find);
        code_idx = measure(text);
        const std::string result = optimise(text);
        EXPECT_NE(result, text) << "rule " << i << " did not apply to:\n" << text;
        EXPECT_EQ(code_idx, measure(result)) << "rule " << i << ": " << text << "became\n" << result;
        writeAsm("l.00000000\nl.00000001\nl.00000002\n");
        assembleImage();
        TearDown();
        ++rules;
    }
    SetUp();
    EXPECT_GT(rules, 40);
}

TEST_F(PeepholeTest, LevelZeroLeavesTheTextAlone) {
    pc_optimize = 0;
    const std::string text = "\tpush.pri\n\tpop.pri\n\tconst.pri 00000004\n";
    code_idx = measure(text);
    EXPECT_EQ(optimise(text), text);
    EXPECT_EQ(code_idx, 16);
}

TEST_F(PeepholeTest, RulesAboveTheLevelDoNotApply) {
    pc_optimize = 1;
    const std::string text = "\tconst.pri 00000000\n";
    code_idx = 8;
    EXPECT_EQ(optimise(text), text);
    pc_optimize = 2;
    EXPECT_EQ(optimise(text), text + "\tzero.pri\n");
    EXPECT_EQ(code_idx, 4);   // only the second run saved a cell
}

TEST_F(PeepholeTest, RulesChainAndKeepComments) {
    const std::string text = "\tpush.pri\t; save\n\tpop.pri\n\tconst.pri 00000007\n\tconst.pri fffffffe\n";
    code_idx = measure(text);
    EXPECT_EQ(optimise(text), "\tconst.p.pri fffe\n");
    EXPECT_EQ(code_idx, 4);
    assembleImage();
}

// A replacement further on can complete a pattern that starts one or two lines before it:
// the next scan must begin far enough back for the widest pattern. (Level 1, so that no
// rule packs an operand before the pattern is complete.)
TEST_F(PeepholeTest, LaterScansReachBackAsFarAsAPatternSpans) {
    const struct {
        const char* text;
        const char* optimised;
    } cases[] = {
        {"\tconst.pri 00000001\n\tpush.pri\n\tpop.pri\n\tconst.pri 00000002\n", "\tconst.pri 00000002\n"},
        {"\tnot\n\tnot\n\tpush.pri\n\tpop.pri\n\tnot\n", "\tnot\n"},
        {"\tnop\n\tnot\n\tnot\n\tpush.alt\n\tpop.alt\n\tnot\n\tnop\n", "\tnop\n\tnot\n\tnop\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        pc_optimize = 1;
        code_idx = measure(c.text);
        EXPECT_EQ(optimise(c.text), c.optimised) << c.text;
        EXPECT_EQ(code_idx, measure(c.optimised)) << c.text;
        TearDown();
    }
    SetUp();
}

// Rules are found by the instruction a line starts with; its case and the blanks around it
// must not hide a rule.
TEST_F(PeepholeTest, InstructionsMatchWithoutRegardToCaseOrBlanks) {
    const std::string text = "  PUSH.PRI \t; keep\n\tPop.Pri\n\tConst.Alt 00000001\n\tconst.alt\t00000003\n";
    code_idx = 24;
    EXPECT_EQ(optimise(text), "\tconst.p.alt 0003\n");
    EXPECT_EQ(code_idx, 4);
}

TEST_F(PeepholeTest, WideOperandsStayUnpacked) {
    const std::string text = "\tconst.pri 00012345\n";
    code_idx = 8;
    EXPECT_EQ(optimise(text), text);
    EXPECT_EQ(code_idx, 8);
}

// Constants in patterns and packed operands take the width of the cell: a zero written at
// another width is not "+0", and a packed operand keeps the low half's digits.
TEST_F(PeepholeTest, ConstantsAndPackedOperandsFollowTheCellSize) {
    struct Case {
        int cellsize;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {2, "\tconst.pri 0000\n", "\tzero.pri\n"},
        {2, "\tconst.pri 000\n", "\tconst.p.pri 0\n"},
        {2, "\tconst.pri fffe\n", "\tconst.p.pri fe\n"},
        {4, "\tconst.pri 00000000\n", "\tzero.pri\n"},
        {4, "\tconst.pri 0000\n", "\tconst.p.pri 0\n"},
        {4, "\tconst.pri fffffffe\n", "\tconst.p.pri fffe\n"},
        {8, "\tconst.pri 0000000000000000\n", "\tzero.pri\n"},
        {8, "\tconst.pri fffffffffffffffe\n", "\tconst.p.pri fffffffe\n"},
        {8, "\tconst.pri 000000007fffffff\n", "\tconst.p.pri 7fffffff\n"},
        {8, "\tconst.pri 0000000080000000\n", "\tconst.pri 0000000080000000\n"},
    };
    for (const Case& c : cases) {
        pc_cellsize = c.cellsize;
        code_idx = 64;
        const std::size_t before = asmText().size();   // the file keeps the earlier cases
        EXPECT_EQ(optimise(c.text).substr(before), c.expected) << c.cellsize << ": " << c.text;
    }
}

TEST_F(PeepholeTest, ReorderGroupWritesPartsLastFirst) {
    pc_optimize = 0;
    stgset(1);
    stgmark(1);
    stgmark(static_cast<char>(128 + 0));
    stgwrite("\tpush.c 00000000\n");
    stgmark(static_cast<char>(128 + 1));
    stgwrite("\tpush.c 00000001\n");
    stgmark(1);   // a group inside part 1
    stgmark(static_cast<char>(128 + 0));
    stgwrite("\tconst.pri 0000000a\n");
    stgmark(static_cast<char>(128 + 1));
    stgwrite("\tconst.pri 0000000b\n");
    stgmark(2);
    stgmark(static_cast<char>(128 + 2));
    stgwrite("\tpush.c 00000002\n");
    stgmark(2);
    stgout(0);
    stgset(0);
    EXPECT_EQ(asmText(),
              "\tpush.c 00000002\n\tpush.c 00000001\n\tconst.pri 0000000b\n\tconst.pri 0000000a\n"
              "\tpush.c 00000000\n");
}

TEST_F(PeepholeTest, PiecesWithoutLineFeedFormOneLine) {
    stgset(1);
    stgwrite("\tconst.pri ");
    stgwrite("00000009\n");
    stgwrite("\tpush.pri\n");
    code_idx = 12;
    stgout(0);
    stgset(0);
    EXPECT_EQ(asmText(), "\tconst.p.pri 0009\n\tpush.pri\n");
    EXPECT_EQ(code_idx, 8);
}

TEST_F(PeepholeTest, DeletedTextAndItsSizeAreDropped) {
    stgset(1);
    int index = 0;
    cell size = 0;
    ASSERT_TRUE(stgget(&index, &size));
    stgwrite("\tnop\n");
    code_idx += 4;
    stgdel(index, size);
    stgout(0);
    stgset(0);
    EXPECT_EQ(asmText(), "");
    EXPECT_EQ(code_idx, 0);
    EXPECT_FALSE(stgget(&index, &size));
}

TEST_F(PeepholeTest, FirstPassCountsButWritesNothing) {
    sc_status = 1;
    stgwrite("\tnop\n");
    modstk(-4);
    stgset(1);
    stgwrite("\tpush.pri\n\tpop.pri\n");
    stgout(0);
    stgset(0);
    EXPECT_EQ(asmText(), "");
    EXPECT_EQ(code_idx, 4);
}

TEST_F(PeepholeTest, OverflowingTheStagingBufferIsFatal) {
    stgset(1);
    std::string line = "\t" + std::string(100, 'x') + "\n";
    std::string text = expectFatal([&] {
        for (int i = 0; i < 400; ++i)
            stgwrite(line.c_str());
    });
    EXPECT_NE(text.find("fatal error 102"), std::string::npos) << text;
    EXPECT_NE(text.find("staging buffer"), std::string::npos);
    // The same limit reached by the code generator's own lines.
    SetUp();
    stgset(1);
    text = expectFatal([] {
        for (int i = 0; i < 4000; ++i) {
            setlabel(i);
            ffcase(i, "00000001", 0, 0);
        }
    });
    EXPECT_NE(text.find("fatal error 102"), std::string::npos) << text;
}

}  // namespace
