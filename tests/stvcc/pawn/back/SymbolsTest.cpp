// Symbol lists, named-value lists and tags.
#include "BackFixture.h"

#include <string>
#include <vector>

namespace {

// Joins the symbol names in link order with single spaces, so one string comparison checks both
// the contents and the order of a list. The root only anchors the list: its own name is not
// printed, and an empty list gives "".
std::string names(const symbol_t& root) {
    std::string out;
    for (const symbol_t* sym = root.next; sym != nullptr; sym = sym->next)
        out += std::string(out.empty() ? "" : " ") + sym->name;
    return out;
}

class SymbolsTest : public BackTest {};

TEST_F(SymbolsTest, HashOfNameCombinesLengthAndThreeCharacters) {
    // The top byte is the length 4, followed by the first character 'm' (6D), the last 'n' (6E)
    // and the one at index 4 / 2, 'i' (69). For "x" all three positions fall on the same
    // character, hence 01 78 78 78.
    EXPECT_EQ(namehash("main"), 0x046D6E69u);
    EXPECT_EQ(namehash(""), 0u);
    EXPECT_EQ(namehash("x"), 0x01787878u);
}

TEST_F(SymbolsTest, GlobalListIsSortedAndLocalListNewestFirst) {
    // Globals are sorted by character code whatever the order of insertion, so the capital 'B'
    // (0x42) comes before 'a' (0x61).
    addsym("b", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    addsym("a", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    addsym("c", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    addsym("B", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    EXPECT_EQ(names(glbtab), "B a b c");
    // Locals go to the front of their list instead: "a" is added after "b" and is listed first.
    addsym("b", 0, K_VARIABLE, S_LOCAL, 0, 0);
    addsym("a", 0, K_VARIABLE, S_LOCAL, 0, 0);
    EXPECT_EQ(names(loctab), "a b");
}

TEST_F(SymbolsTest, FileLocalSymbolIsVisibleOnlyFromItsFile) {
    symbol_t* sym = addsym("hidden", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    // The symbol stays in glbtab throughout. Only the comparison of its file_scope with fcurrent
    // decides whether findglb returns it.
    sym->file_scope = 2;
    fcurrent = 2;
    EXPECT_EQ(findglb("hidden", 0), sym);
    fcurrent = 1;
    EXPECT_EQ(findglb("hidden", 0), nullptr);
}

TEST_F(SymbolsTest, LocalVariableDoesNotHideGlobalConstant) {
    // findconst must pass over a local that is not a constant and go on to the globals. Once a
    // local constant of the same name exists, that one wins.
    symbol_t* constant = addsym("limit", 10, K_CONSTEXPR, S_GLOBAL, 0, U_DEFINED);
    addsym("limit", -4, K_VARIABLE, S_LOCAL, 0, U_DEFINED);
    EXPECT_EQ(findconst("limit"), constant);
    symbol_t* local = addsym("limit", 3, K_CONSTEXPR, S_LOCAL, 0, U_DEFINED);
    EXPECT_EQ(findconst("limit"), local);
    EXPECT_EQ(findconst("nothing"), nullptr);
    addsym("var", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    EXPECT_EQ(findconst("var"), nullptr);
}

TEST_F(SymbolsTest, ArrayDimensionsAreChainedSymbols) {
    // Each dimension becomes a symbol of its own, reached from the previous one through
    // finddepend. dim_level counts the dimensions still to come, so 4, 3, 2 gives levels 2, 1, 0.
    // The usage flags passed in land on the last symbol only, while lookup by name returns the
    // first.
    cell dims[] = {4, 3, 2};
    symbol_t* top = addvariable("grid", 8, K_ARRAY, S_GLOBAL, 0, dims, nullptr, 3, U_NATIVE);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->dim_level, 2);
    symbol_t* second = finddepend(top);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->dim_or_args, 3);
    symbol_t* third = finddepend(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->dim_level, 0);
    EXPECT_NE(third->usage & U_NATIVE, 0);
    EXPECT_EQ(top->usage & U_NATIVE, 0);
    EXPECT_EQ(finddepend(third), nullptr);
    EXPECT_EQ(findglb("grid", 0), top);
    // With zero dimensions there is no symbol to create, so the result is null.
    EXPECT_EQ(addvariable("none", 0, K_ARRAY, S_GLOBAL, 0, dims, nullptr, 0, 0), nullptr);
}

TEST_F(SymbolsTest, ReferrersGrowAndIgnoreDuplicates) {
    symbol_t* callee = addsym("callee", 0, K_FUNCTN, S_GLOBAL, 0, 0);
    symbol_t* f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = addsym(("f" + std::to_string(i)).c_str(), 0, K_FUNCTN, S_GLOBAL, 0, 0);
    for (symbol_t* caller : f) {
        // markusage takes the caller from the global curfunc, so it has to be set before each
        // call. Marking twice from the same caller must add one entry, not two.
        curfunc = caller;
        markusage(callee, U_READ);
        markusage(callee, U_READ);
    }
    curfunc = nullptr;
    // referrer_count is the capacity of the array, not the number of callers: three callers sit in
    // four slots and the unused slot is null. Code that walks the array has to allow for null
    // entries.
    EXPECT_EQ(callee->referrer_count, 4);
    EXPECT_EQ(callee->referrers[0], f[0]);
    EXPECT_EQ(callee->referrers[2], f[2]);
    EXPECT_EQ(callee->referrers[3], nullptr);
    symbol_t* var = addsym("v", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    // Writing to a variable stores the current line in info. The end-of-scope check reports
    // warning 204 at that line.
    pc_curline = 12;
    markusage(var, U_WRITTEN);
    EXPECT_EQ(var->info, 12);
}

TEST_F(SymbolsTest, DeletingBetweenPassesKeepsFunctionsAndPredefinedConstants) {
    symbol_t* user = addsym("user", 0x40, K_FUNCTN, S_GLOBAL, 0, U_DECLARED | U_READ);
    symbol_t* defined = addsym("body", 0x80, K_FUNCTN, S_GLOBAL, 0, U_DECLARED | U_DEFINED);
    addsym("native1", 0, K_FUNCTN, S_GLOBAL, 0, U_NATIVE);
    addsym("mine", 1, K_CONSTEXPR, S_GLOBAL, 0, U_DEFINED);
    addsym("true", 1, K_CONSTEXPR, S_GLOBAL, 0, U_DEFINED | U_DECLARED);
    addsym("cellbits", 32, K_CONSTEXPR, S_GLOBAL, 0, U_DEFINED | U_DECLARED);
    symbol_t* op = addsym("+", 0, K_FUNCTN, S_GLOBAL, 0, U_DECLARED | U_DEFINED);
    cell dims[] = {2, 2};
    addvariable("arr", 0, K_ARRAY, S_GLOBAL, 0, dims, nullptr, 2, 0);
    addsym("lbl", 0, K_LABEL, S_GLOBAL, 0, U_DEFINED);
    // With a last argument of 0 the functions, the array and the constants carrying U_DECLARED
    // survive. The unused native, the script's own constant and the label go. "arr" appears twice
    // in the result because each of its two dimensions is a symbol.
    delete_symbols(&glbtab, 0, 1, 0);
    EXPECT_EQ(names(glbtab), "+ arr arr body cellbits true user");
    // A surviving function keeps its address. One that was declared and read but had no body is
    // now marked U_MISSING. One that had a body loses U_DEFINED, and the operator loses
    // U_DECLARED.
    EXPECT_EQ(user->address, 0x40);
    EXPECT_NE(user->usage & U_MISSING, 0);
    EXPECT_EQ(defined->usage & (U_MISSING | U_DEFINED), 0);
    EXPECT_EQ(op->usage & U_DECLARED, 0);
    // The temporary mark must not outlive the call, or a later deletion would start from stale
    // marks.
    for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next)
        EXPECT_EQ(sym->usage & U_TEMPMARK, 0) << sym->name;
    // A last argument of 1 removes everything that the previous call kept, and the names must
    // vanish from the lookup as well as from the list.
    delete_symbols(&glbtab, 0, 1, 1);
    EXPECT_EQ(glbtab.next, nullptr);
    EXPECT_EQ(findglb("user", 0), nullptr);
}

TEST_F(SymbolsTest, DeletingAnArrayRemovesItsDimensions) {
    cell dims[] = {2, 3};
    addvariable("a", -8, K_ARRAY, S_LOCAL, 0, dims, nullptr, 2, 0);
    addsym("b", -12, K_VARIABLE, S_LOCAL, 0, 0);
    // The list holds "b" in front of the two symbols of "a". Both dimensions have to go together
    // with the array, since a leftover one would stay in loctab without its parent.
    delete_symbols(&loctab, 0, 1, 1);
    EXPECT_EQ(loctab.next, nullptr);
    EXPECT_EQ(findloc("a"), nullptr);
}

TEST_F(SymbolsTest, BlockEndDeletesOnlyItsLevel) {
    symbol_t* outer = addsym("outer", -4, K_VARIABLE, S_LOCAL, 0, 0);
    symbol_t* inner = addsym("inner", -8, K_VARIABLE, S_LOCAL, 0, 0);
    outer->block_level = 1;
    inner->block_level = 2;
    // Level 2 is the block being closed. "outer" belongs to level 1 and has to remain in the list.
    delete_symbols(&loctab, 2, 1, 1);
    EXPECT_EQ(names(loctab), "outer");
}


// Hundreds of names fill the look-up table past several growths and put many names in the
// same probe runs; removing every third one in between must leave each other name findable
// (a removal that left a hole in a run would hide the names after it).
TEST_F(SymbolsTest, LookupsSurviveManyRemovalsAmongManyNames) {
    // Every name exists both as a local and as a global, so a lookup that mixed up the two scopes
    // would return the wrong pointer.
    constexpr int kNames = 600;
    std::vector<symbol_t*> locals, globals;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "v" + std::to_string(i);
        locals.push_back(addsym(name.c_str(), -4 * i, K_VARIABLE, S_LOCAL, 0, 0));
        globals.push_back(addsym(name.c_str(), 4 * i, K_VARIABLE, S_GLOBAL, 0, 0));
    }
    // Removes v0, v3, v6 and so on up to v597, which is 200 names from each list. The saved
    // pointers at these positions are stale afterwards, so the check below expects null there and
    // does not read them.
    for (int i = 0; i < kNames; i += 3) {
        delete_symbol(&loctab, locals[static_cast<std::size_t>(i)]);
        delete_symbol(&glbtab, globals[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < kNames; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "v" + std::to_string(i);
        const bool removed = i % 3 == 0;
        EXPECT_EQ(findloc(name.c_str()), removed ? nullptr : locals[static_cast<std::size_t>(i)]);
        EXPECT_EQ(findglb(name.c_str(), 0), removed ? nullptr : globals[static_cast<std::size_t>(i)]);
    }
    // A removed name comes back as a new symbol.
    symbol_t* again = addsym("v0", 0, K_VARIABLE, S_LOCAL, 0, 0);
    EXPECT_EQ(findloc("v0"), again);
}
TEST_F(SymbolsTest, RenameKeepsOrderAndLookup) {
    addsym("a", 0, K_FUNCTN, S_GLOBAL, 0, 0);
    symbol_t* sym = addsym("z", 0, K_FUNCTN, S_GLOBAL, 0, 0);
    addsym("m", 0, K_FUNCTN, S_GLOBAL, 0, 0);
    // Renaming has to relink the symbol, because the global list is sorted: "z" moves from the end
    // to between "a" and "m". The stored hash must follow the new name, while the symbol pointer
    // stays the same.
    rename_symbol(sym, "b");
    EXPECT_EQ(names(glbtab), "a b m");
    EXPECT_EQ(findglb("b", 0), sym);
    EXPECT_EQ(findglb("z", 0), nullptr);
    EXPECT_EQ(sym->hash, namehash("b"));
}

TEST_F(SymbolsTest, FetchfuncCreatesOrReusesFunctions) {
    // A new function starts with an argument list holding only its terminator, an entry of kind 0.
    // The name "main" also sets SF_STARTFUNC.
    symbol_t* f = fetchfunc("main", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, K_FUNCTN);
    EXPECT_NE(f->flags & SF_STARTFUNC, 0);
    EXPECT_EQ(f->info, 1);
    EXPECT_EQ(symbol_args(f)[0].kind, 0);
    // Fetching a known function returns the same symbol and moves its address to the current
    // code_idx.
    code_idx = 40;
    EXPECT_EQ(fetchfunc("main", 0), f);
    EXPECT_EQ(f->address, 40);
    // A name already taken by something other than a function gives error 21 and a null result, so
    // callers have to check for null.
    addsym("value", 0, K_VARIABLE, S_GLOBAL, 0, 0);
    EXPECT_EQ(fetchfunc("value", 0), nullptr);
    EXPECT_NE(stvcc::pawn::getErrors().find("error 21"), std::string::npos);
    // A pending deprecation text is used up by the next new function: it ends up in doc and
    // pc_deprecate becomes null, so the function after that is not marked as well.
    pc_deprecate = duplicatestring("use other");
    symbol_t* old = fetchfunc("old", 0);
    EXPECT_NE(old->flags & SF_DEPRECATED, 0);
    EXPECT_STREQ(old->doc, "use other");
    EXPECT_EQ(pc_deprecate, nullptr);
}

TEST_F(SymbolsTest, EndOfScopeChecksWarnAndFindEntryPoints) {
    symbol_t* unused = addsym("helper", 0, K_FUNCTN, S_GLOBAL, 0, U_DEFINED);
    // An unused function is reported at its line field, whereas a variable that is written but not
    // read is reported at info, the line of the write. The different values 4 and 9 tell the two
    // sources apart.
    unused->line = 4;
    addsym("spare", 0, K_VARIABLE, S_GLOBAL, 0, U_DEFINED);
    symbol_t* assigned = addsym("result", 0, K_VARIABLE, S_GLOBAL, 0, U_DEFINED | U_WRITTEN);
    assigned->info = 9;
    // The result says whether an entry point was seen. "helper" is defined but not public, so it
    // does not count; adding the public "tick" turns the result to true.
    EXPECT_FALSE(testsymbols(&glbtab, 0, 1, 0));
    std::string text = stvcc::pawn::getErrors();
    EXPECT_NE(text.find("(4) : warning 203: \"helper\""), std::string::npos) << text;
    EXPECT_NE(text.find("warning 203: \"spare\""), std::string::npos) << text;
    EXPECT_NE(text.find("(9) : warning 204: \"result\""), std::string::npos) << text;
    addsym("tick", 0, K_FUNCTN, S_GLOBAL, 0, U_DEFINED | U_PUBLIC);
    EXPECT_TRUE(testsymbols(&glbtab, 0, 1, 0));
}

TEST_F(SymbolsTest, ConstantListsAppendFindAndCompare) {
    // The list heads are plain local objects, zeroed so that next starts as null. The entries are
    // appended behind them and have to be released with delete_consttable.
    constval_t a{}, b{}, c{};
    append_constval(&a, "x", 1, 0);
    append_constval(&b, "x", 1, 0);
    append_constval(&b, "y", 2, 0);
    append_constval(&c, "x", 2, 0);
    // Equality is one-sided here: b holds the extra entry "y" and still matches, because what is
    // checked is that the entries of a agree with b. List c fails since its "x" has the value 2.
    // Two null lists are equal, one null list is not.
    EXPECT_TRUE(compare_consttable(&a, &b));
    EXPECT_FALSE(compare_consttable(&a, &c));
    EXPECT_FALSE(compare_consttable(&a, nullptr));
    EXPECT_TRUE(compare_consttable(nullptr, nullptr));
    // The last argument filters by index. -1 accepts any index, while 1 finds nothing because "y"
    // was added with index 0.
    EXPECT_EQ(find_constval(&b, "y", -1)->value, 2);
    EXPECT_EQ(find_constval(&b, "y", 1), nullptr);
    // Names are cut to 31 characters when stored, so the search uses exactly the first 31
    // characters of the long name.
    append_constval(&a, "a_name_much_longer_than_thirty_one_characters", 5, 0);
    EXPECT_NE(find_constval(&a, "a_name_much_longer_than_thirty_", -1), nullptr);
    for (constval_t* list : {&a, &b, &c})
        delete_consttable(list);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(SymbolsTest, TagsAreNumberedAndExported) {
    // The two seeded entries take the numbers 0 and 1, so the first new tag gets 2.
    append_constval(&tagname_tab, "_", 0, 0);
    append_constval(&tagname_tab, "bool", 1, 0);
    // A capital first letter makes a tag strong, which adds bit 0x40000000 to the number: Float
    // becomes 0x40000002, fixed just 3. Asking again returns the same value without using up a
    // number.
    EXPECT_EQ(pc_addtag("Float"), 0x40000002);
    EXPECT_EQ(pc_addtag("Float"), 0x40000002);
    EXPECT_EQ(pc_addtag("fixed"), 3);
    // Exporting sets bit 0x80000000 in the table entry only, giving 0xC0000002. pc_addtag still
    // returns the value without that bit, and the numbering goes on undisturbed with 4.
    exporttag(0x40000002);
    EXPECT_EQ(find_constval(&tagname_tab, "Float", -1)->value, 0xC0000002LL);
    EXPECT_EQ(pc_addtag("Float"), 0x40000002);
    EXPECT_EQ(pc_addtag("next"), 4);
}

}  // namespace
