// Auxiliary tables: files, undefined names, macros, aliases, heap list, literal arrays, debug strings.
#include "BackFixture.h"

#include <string>

namespace {

class TablesTest : public BackTest {};

TEST_F(TablesTest, InputFilesArePositional) {
    // A repeated name keeps its own entry, since files are referred to by position and merging
    // duplicates would shift later numbers.
    insert_inputfile("main.p");
    insert_inputfile("lib.inc");
    insert_inputfile("main.p");
    EXPECT_STREQ(get_inputfile(0), "main.p");
    EXPECT_STREQ(get_inputfile(2), "main.p");
    EXPECT_EQ(get_inputfile(3), nullptr);
    EXPECT_EQ(find_inputfile("lib.inc"), 1);
    EXPECT_EQ(find_inputfile("never.p"), -1);
    delete_inputfiletable();
    EXPECT_EQ(get_inputfile(0), nullptr);
}

TEST_F(TablesTest, UndefinedNamesKeepOneEntryPerNameAndLine) {
    insert_undefsymbol("feature", 10);
    insert_undefsymbol("feature", 10);
    insert_undefsymbol("feature", 0x2a);
    int line = 0;
    EXPECT_STREQ(get_undefsymbol(0, &line), "feature");
    EXPECT_EQ(line, 0x2a);
    EXPECT_STREQ(get_undefsymbol(1, &line), "feature");
    EXPECT_EQ(line, 10);
    EXPECT_EQ(get_undefsymbol(2, nullptr), nullptr);
}

TEST_F(TablesTest, DocumentationStringsInsertAtEitherEnd) {
    // The flag 1 appends and 0 inserts at the front, giving a, b, c. Deleting index 1 closes the
    // gap, so "c" moves to index 1. An index out of range is ignored.
    insert_docstring("b", 1);
    insert_docstring("a", 0);
    insert_docstring("c", 1);
    delete_docstring(1);
    EXPECT_STREQ(get_docstring(0), "a");
    EXPECT_STREQ(get_docstring(1), "c");
    delete_docstring(7);
    EXPECT_EQ(get_docstring(2), nullptr);
}

TEST_F(TablesTest, MacrosStaySortedWithAnIndexPerFirstCharacter) {
    // The index starts at '@', so names beginning with 'b' use slot 98 - 64 = 34. Each slot points
    // to the first macro with that letter in the sorted list, and deletion has to move it on to
    // the next one or clear it.
    insert_subst("b1", "one", 2);
    insert_subst("a", "A", 1);
    insert_subst("b2", "two", 2);
    EXPECT_STREQ(substpair.next->first, "a");
    EXPECT_STREQ(substpair.next->next->first, "b1");
    EXPECT_STREQ(substindex['b' - '@']->first, "b1");
    ASSERT_NE(find_subst("b2", 2), nullptr);
    EXPECT_STREQ(find_subst("b2", 2)->second, "two");
    EXPECT_EQ(find_subst("b3", 2), nullptr);
    EXPECT_EQ(find_subst("c", 1), nullptr);
    EXPECT_TRUE(delete_subst("b1", 2));
    EXPECT_STREQ(substindex['b' - '@']->first, "b2");
    EXPECT_TRUE(delete_subst("b2", 2));
    EXPECT_EQ(substindex['b' - '@'], nullptr);
    EXPECT_FALSE(delete_subst("b2", 2));
    delete_substtable();
    EXPECT_EQ(substindex['a' - '@'], nullptr);
}

TEST_F(TablesTest, AliasesMatchWholeNamesOnly) {
    insert_alias("print", "host_print");
    char target[64] = "";
    // A shorter name and a longer one that starts with the alias must both fail.
    EXPECT_TRUE(lookup_alias(target, "print"));
    EXPECT_STREQ(target, "host_print");
    EXPECT_FALSE(lookup_alias(target, "prin"));
    EXPECT_FALSE(lookup_alias(target, "printf"));
}

TEST_F(TablesTest, HeapListIsFirstInFirstOut) {
    push_heaplist(1, 2);
    push_heaplist(3, 4);
    std::int64_t a = 0, b = 0;
    // Pairs come out in the order they were pushed, and an empty list is reported by the return
    // value.
    EXPECT_TRUE(popfront_heaplist(&a, &b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(popfront_heaplist(&a, &b));
    EXPECT_EQ(a, 3);
    EXPECT_FALSE(popfront_heaplist(&a, &b));
}

TEST_F(TablesTest, LiteralArraysAreFoundByContents) {
    std::int64_t cells[] = {7, 8, 9, 7, 8};
    // litq is a global that the literal functions read through. It points at the local array
    // during the test and has to be put back before that array goes out of scope.
    std::int64_t* saved = litq;
    litq = cells;
    // Records cells 0 and 1, holding 7 and 8, as stored at address 100. Cells 3 and 4 hold the
    // same values and so find it. Cells 1 and 2 differ, and three cells from index 0 fail on the
    // length.
    litarray_add(100, 0, 2);
    EXPECT_EQ(litarray_find(3, 2), 100);
    EXPECT_EQ(litarray_find(1, 2), -1);
    EXPECT_EQ(litarray_find(0, 3), -1);
    litarray_deleteall();
    EXPECT_EQ(litarray_find(3, 2), -1);
    litq = saved;
}

TEST_F(TablesTest, DebugStringsFollowDebugLevelAndPass) {
    // Nothing is recorded at debug level 1, nor at level 3 while sc_status is 1. Both conditions
    // have to hold, so the first string appears only after sc_status becomes 2.
    sc_debug = 1;
    insert_dbgfile("t.p");
    EXPECT_EQ(get_dbgstring(0), nullptr);
    sc_debug = 3;
    sc_status = 1;
    insert_dbgline(5);
    insert_dbgfile("first.p");
    EXPECT_EQ(get_dbgstring(0), nullptr);
    sc_status = 2;
    code_idx = 0x1c;
    insert_dbgfile("t.p");
    insert_dbgline(1);
    insert_dbgline(17);
    symbol_t* f = addsym("main", 0x10, K_FUNCTN, S_GLOBAL, 0, U_DEFINED);
    f->code_end = 0x30;
    insert_dbgsymbol(f);
    // For the array the code range is the 0x14 set below followed by the current code_idx, 0x1c.
    // The function above uses its own address and code_end instead. The dimensions 10 and 3 are
    // printed as "a 3".
    cell dims[] = {10, 3};
    symbol_t* arr = addvariable("grid", 0x40, K_ARRAY, S_LOCAL, 2, dims, nullptr, 2, 0);
    arr->code_end = 0x14;
    insert_dbgsymbol(arr);
    EXPECT_STREQ(get_dbgstring(0), "F:1c t.p");
    EXPECT_STREQ(get_dbgstring(1), "L:1c 0");
    EXPECT_STREQ(get_dbgstring(2), "L:1c 10");
    EXPECT_STREQ(get_dbgstring(3), "S:10 0:main 10 30 9 0");
    EXPECT_STREQ(get_dbgstring(4), "S:40 2:grid 14 1c 3 1 [ a 3 ]");
}

}  // namespace
