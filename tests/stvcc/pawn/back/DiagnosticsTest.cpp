// The message routine: filtering, counting, line format, limits, warning switches, suggestions.
#include "BackFixture.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using stvcc::pawn::getErrors;

// Messages take their file name from inpfname and their line from pc_curline, so each test sets
// the line, calls error() and reads the collected text back with getErrors().
class DiagnosticsTest : public BackTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so nothing it does to inpfname can undo the name installed
        // here.
        BackTest::SetUp();
        std::strcpy(file, "t.p");
        inpfname = file;
    }
    void TearDown() override {
        // The pointer leads into this object's own buffer, so it must be dropped before the
        // fixture dies.
        inpfname = nullptr;
        BackTest::TearDown();
    }
    // The statement parser resets the flag between statements.
    void nextStatement(int line) {
        // Without this reset a second error() in the same test is swallowed, as
        // OneErrorPerStatement shows.
        errorset(0, 0);
        pc_curline = line;
    }
    // Room for 15 characters and the terminator; strcpy checks nothing, so a longer test name
    // needs a larger array.
    char file[16];
};

TEST_F(DiagnosticsTest, EachClassFormsOneLine) {
    pc_curline = 7;
    error(17, "foo");
    nextStatement(8);
    error(203, "bar");
    std::string text = getErrors();
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this prefix.
    EXPECT_EQ(text.rfind("t.p (7) : error 17: ", 0), 0u) << text;
    EXPECT_NE(text.find("\"foo\""), std::string::npos);
    // The leading line feed proves that the warning starts a line of its own.
    EXPECT_NE(text.find("\nt.p (8) : warning 203: "), std::string::npos) << text;
    EXPECT_EQ(errnum, 1);
    EXPECT_EQ(warnnum, 1);

    std::string fatal = expectFatal([] { error(100, "missing.inc"); });
    EXPECT_NE(fatal.find("t.p (8) : fatal error 100: "), std::string::npos) << fatal;
    EXPECT_NE(fatal.find("missing.inc"), std::string::npos);
    // The tail is 21 characters long: one line feed and the 20 of "Compilation aborted."
    EXPECT_EQ(fatal.substr(fatal.size() - 21), "\nCompilation aborted.");
    // A fatal error is counted with the ordinary ones: one from error 17, one from fatal error
    // 100.
    EXPECT_EQ(errnum, 2);
    EXPECT_EQ(outf, nullptr);   // the assembler text is discarded
}

TEST_F(DiagnosticsTest, RangeMarkGivesTwoLines) {
    pc_curline = 3;
    errorset(2, 0);
    pc_curline = 5;
    error(29);
    EXPECT_EQ(getErrors().rfind("t.p (3 -- 5) : error 29: ", 0), 0u) << getErrors();
}

TEST_F(DiagnosticsTest, ForcedLineAndFileAreUsedOnce) {
    insert_inputfile("main.p");
    insert_inputfile("lib.inc");
    pc_curline = 40;
    errorset(5, 1);
    errorset(4, 12);
    error(203, "x");
    errorset(3, 0);   // release the position, as the end-of-scope checks do
    nextStatement(41);
    error(203, "y");
    std::string text = getErrors();
    EXPECT_NE(text.find("lib.inc (12) : warning 203"), std::string::npos) << text;
    EXPECT_NE(text.find("t.p (41) : warning 203"), std::string::npos) << text;
}

TEST_F(DiagnosticsTest, FirstPassReportsOnlyFatalErrors) {
    sc_status = 1;
    error(17, "x");
    error(203, "x");
    EXPECT_EQ(errnum, 0);
    EXPECT_EQ(warnnum, 0);
    EXPECT_TRUE(getErrors().empty());
    // The first pass drops errors and warnings uncounted, but a fatal error must still stop the
    // compilation, and it raises errnum from 0 to 1.
    expectFatal([] { error(103); });
    EXPECT_EQ(errnum, 1);
}

TEST_F(DiagnosticsTest, OneErrorPerStatement) {
    error(17, "a");
    // Dropped without being counted, because the flag set by the first error is still up.
    error(17, "b");
    EXPECT_EQ(errnum, 1);
    nextStatement(2);
    error(17, "c");
    EXPECT_EQ(errnum, 2);
}

TEST_F(DiagnosticsTest, DisabledWarningIsNeitherShownNorCounted) {
    EXPECT_TRUE(pc_enablewarning(203, 0));
    error(203, "x");
    EXPECT_EQ(warnnum, 0);
    EXPECT_TRUE(getErrors().empty());
    // Passing 2 brings the disabled warning back here, so the next report is counted.
    EXPECT_TRUE(pc_enablewarning(203, 2));
    error(203, "x");
    EXPECT_EQ(warnnum, 1);
    // The warning table has 41 entries, numbers 200 to 240. 241 and 199 lie just outside its two
    // ends and are refused.
    EXPECT_FALSE(pc_enablewarning(241, 0));
    EXPECT_FALSE(pc_enablewarning(199, 0));
}

TEST_F(DiagnosticsTest, WarningStackRestoresAndReportsImbalance) {
    pushwarnings();
    pc_enablewarning(204, 0);
    popwarnings();
    // The pop brought back the state saved before 204 was disabled, so this warning counts.
    error(204, "x");
    EXPECT_EQ(warnnum, 1);
    // Nothing is left on the stack by now, and the surplus pop is reported as error 97. The
    // opposite case, a push still open when the stack is cleared, gives error 96.
    popwarnings();
    EXPECT_NE(getErrors().find("error 97"), std::string::npos);
    nextStatement(3);
    pc_enablewarning(205, 0);
    pushwarnings();
    clear_warningstack();
    EXPECT_NE(getErrors().find("error 96"), std::string::npos);
    EXPECT_EQ(warndisable.next, nullptr);
    nextStatement(4);
    error(205);
    EXPECT_EQ(warnnum, 2);   // clearing enables every warning again
}

TEST_F(DiagnosticsTest, TwentySixthErrorAborts) {
    for (int i = 1; i <= 25; ++i) {
        // A new line number for each error keeps the limit per line, error 107, from striking
        // before the total does.
        nextStatement(i);
        error(17, "x");
    }
    EXPECT_EQ(errnum, 25);
    nextStatement(26);
    std::string text = expectFatal([] { error(17, "x"); });
    // The error that breaks the limit of 25 is itself counted before the abort.
    EXPECT_EQ(errnum, 26);
    EXPECT_NE(text.find("Compilation aborted."), std::string::npos);
}

TEST_F(DiagnosticsTest, ThirdErrorOnOneLineIsFatal) {
    error(17, "a");
    nextStatement(1);
    error(17, "b");
    nextStatement(1);
    // The call asks for error 17, but the third error at the same place comes out as fatal error
    // 107 instead.
    std::string text = expectFatal([] { error(17, "c"); });
    EXPECT_NE(text.find("fatal error 107"), std::string::npos) << text;
}

// A compilation must not inherit the place count of the previous one: errors on the same
// line number in consecutive scripts are no reason for error 107.
TEST_F(DiagnosticsTest, PlaceCountStartsAfreshInEachCompilation) {
    error(17, "a");
    nextStatement(1);
    error(17, "b");
    EXPECT_EQ(errnum, 2);
    SetUp();   // what pc_compile does first
    error(17, "c");
    nextStatement(1);
    error(17, "d");
    EXPECT_EQ(errnum, 2);
    EXPECT_EQ(getErrors().find("107"), std::string::npos) << getErrors();
}

TEST_F(DiagnosticsTest, ErrorFileHeaderUsesThreeDigits) {
    const std::string path = ::testing::TempDir() + "diag-errors.txt";
    // The check below wants the first message at the start of the file, so a file left by an
    // earlier run has to go.
    std::remove(path.c_str());
    std::strcpy(errfname, path.c_str());
    pc_curline = 7;
    error(17, "x");
    nextStatement(9);
    errorset(2, 0);
    pc_curline = 11;
    error(203, "y");
    errfname[0] = '\0';
    std::ifstream in(path);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // The file format differs from the buffer's: no blank before the parenthesis, and the number
    // padded to three digits, 17 becoming 017.
    EXPECT_EQ(text.rfind("t.p(7) : error 017: ", 0), 0u) << text;
    EXPECT_NE(text.find("t.p(9 -- 11) : warning 203: "), std::string::npos) << text;
    EXPECT_TRUE(getErrors().empty());
    std::remove(path.c_str());
}

TEST_F(DiagnosticsTest, SuggestionNamesTheClosestVisibleSymbol) {
    addsym("count", 0, K_VARIABLE, S_GLOBAL, 0, U_DEFINED);
    addsym("total", 0, K_CONSTEXPR, S_GLOBAL, 0, U_DEFINED);
    // Swapping two letters costs two edits, which is still close enough for a name of five
    // letters.
    error_suggest(17, "cuont", K_VARIABLE);
    std::string text = getErrors();
    EXPECT_NE(text.find("\"cuont\""), std::string::npos) << text;
    EXPECT_NE(text.find("; "), std::string::npos) << text;
    EXPECT_NE(text.find("\"count\""), std::string::npos) << text;
    nextStatement(2);
    stvcc::pawn::resetCompilerState();
    // "xyzzy" shares no letter with either name added above, so the message must end without the
    // part that follows a semicolon.
    error_suggest(17, "xyzzy", K_VARIABLE);
    EXPECT_EQ(getErrors().find(";"), std::string::npos) << getErrors();
}

TEST_F(DiagnosticsTest, SuggestionDistanceLimits) {
    symbol_t* found = nullptr;
    addsym("abcde", 0, K_VARIABLE, S_GLOBAL, 0, U_DEFINED);
    // Two of five letters differ, c/x and d/y, which is the most accepted at this length. "axyze"
    // differs in three and yields INT_MAX with found set to null.
    EXPECT_EQ(find_closestsymbol_table("abxye", &glbtab, K_VARIABLE, &found), 2);
    EXPECT_EQ(found, glbtab.next);
    EXPECT_EQ(find_closestsymbol_table("axyze", &glbtab, K_VARIABLE, &found), INT_MAX);
    EXPECT_EQ(found, nullptr);
    addsym("abc", 0, K_ARRAY, S_GLOBAL, 0, U_DEFINED);
    // At three letters only one edit is accepted: "abd" passes, "axd" with two does not.
    EXPECT_EQ(find_closestsymbol_table("abd", &glbtab, K_ARRAY, &found), 1);
    EXPECT_EQ(find_closestsymbol_table("axd", &glbtab, K_ARRAY, &found), INT_MAX);
    // One edit from "abc", yet rejected, since that symbol is an array and a label is wanted.
    EXPECT_EQ(find_closestsymbol_table("abx", &glbtab, K_LABEL, &found), INT_MAX);
}

TEST(LevenshteinTest, IgnoresCase) {
    struct Row {
        const char *a, *b;
        int distance;
    } rows[] = {{"Count", "count", 0}, {"cnt", "count", 2}, {"", "abc", 3}, {"abc", "", 3}, {"kitten", "sitting", 3}};
    for (const Row& row : rows)
        EXPECT_EQ(levenshtein_distance(row.a, row.b), row.distance) << row.a << " / " << row.b;
}

TEST(StrexpandTest, ExpandsNestedPairsAndReportsFullLength) {
    unsigned char pairs[128][2] = {};
    pairs[0][0] = 'a';
    pairs[0][1] = 'b';
    // Codes from 0x80 up index the pair table, less 0x80, and either half may be such a code
    // again: 0x81 gives 0x80 and 'c', and 0x80 gives "ab".
    pairs[1][0] = 0x80;
    pairs[1][1] = 'c';   // 0x81 = "abc"
    const unsigned char packed[] = {'x', 0x81, 0x81, 'y', 0};
    char out[32];
    // The result counts the terminator: 1 + 3 + 3 + 1 characters and the zero make 9.
    EXPECT_EQ(strexpand(out, packed, sizeof out, pairs), 9);
    EXPECT_STREQ(out, "xabcabcy");
    // The size limits only what is stored, here three characters and the zero; the result stays
    // the full 9, so a caller can detect the cut.
    EXPECT_EQ(strexpand(out, packed, 4, pairs), 9);
    EXPECT_STREQ(out, "xab");
    // A known non-zero byte shows that even a buffer of one receives its terminator.
    out[0] = 'q';
    EXPECT_EQ(strexpand(out, packed, 1, pairs), 9);
    EXPECT_EQ(out[0], '\0');
}

// The packed tables hold exactly the texts of the message list.
TEST(MessageTablesTest, PackedTextsMatchTheMessageList) {
    std::ifstream in(STV_SOURCE_DIR "/tools/pawn_messages.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // A line holds class and number, a tab, then the text, which is taken verbatim.
        std::istringstream head(line.substr(0, line.find('\t')));
        std::string cls;
        int number = 0;
        head >> cls >> number;
        const std::string text = line.substr(line.find('\t') + 1);
        // Errors and notices are indexed by their number itself, fatal errors and warnings from
        // 100 and 200, so warning 203 is warnmsg[3].
        const unsigned char* packed = cls == "error"     ? errmsg[number]
                                      : cls == "fatal"   ? fatalmsg[number - 100]
                                      : cls == "warning" ? warnmsg[number - 200]
                                                         : noticemsg[number];
        char out[256];
        strexpand(out, packed, sizeof out, errstr_table);
        EXPECT_EQ(text, out) << cls << " " << number;
        ++checked;
    }
    EXPECT_EQ(checked, 97 + 13 + 41 + 3);
    EXPECT_EQ(errmsg_count, 98);
    EXPECT_EQ(fatalmsg_count, 13);
    EXPECT_EQ(warnmsg_count, 41);
}

}  // namespace
