// Statements of a function body: blocks, expression statements, conditionals, loops,
// switch with its case table, jumps and labels, returns, assert, exit, sleep and the
// state change. Every exit of a block leaves the frame balanced.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "stvcc/pawn/expr_shared.h"
#include "stvcc/pawn/sc.h"

// Parses the statements of a function body token by token and emits their code as it goes:
// statement() dispatches on the first token, and blocks, loops and conditionals call it again for
// nested bodies. Expressions pass through doexpr() and test(), which stage their output so that it
// can be dropped or reordered before it is written. The routines share `declared` (frame depth in
// cells), nestlevel (block depth), the wq stack of open loops and lastst, the kind of the last
// statement, which steers unreachable-code warnings and block cleanup. Where a scope ends,
// destructsymbols() must come before modstk(), and both before the symbols are deleted.
int lastst;
int nestlevel;
int pc_memflags;
int wqptr;

namespace {

// One open loop: frame levels for break and continue, and the two jump targets.
struct loopentry_t {
    // Both levels hold `declared` as it was when the loop was opened; a jump releases whatever was
    // declared since.
    std::int64_t brklevel;
    std::int64_t contlevel;
    int contlabel;
    int exitlabel;
};

// pushloop() reports an error once 23 loops are open, so slots 0 to 22 of wq are used.
constexpr int sMAXLOOPS = 23;   // nested loops that may be open at one time
loopentry_t wq[sMAXLOOPS + 1];
// Result of the current loop's test(): nonzero when the condition is constantly true or absent.
// Each loop saves the outer value and restores it after choosing lastst.
int endlessloop;

// A case table larger than this cannot come from a sensible script; it would only
// exhaust memory (a range such as 0 .. 2000000000 expands value by value).
constexpr std::size_t sMAXCASES = 65536;

// Heap stack used through pushstk() and popstk(); doswitch() keeps sc_allowtags on it so that
// nested switches restore in the right order.
cell* valuestack;
int valuestack_top;
int valuestack_size;

// Labels are printed by number; ffcase and ffcall take the text, which must outlive
// the next itoh call.
std::string labeltext(int label) {
    return itoh(static_cast<ucell>(label));
}

// dofor() calls this after its declaration, so the loop variable lies below the recorded level and
// survives break and continue. If the loop opens at 4 cells and a break is met at 6, the break
// releases 2.
void pushloop(int contlabel, int exitlabel) {
    if (wqptr >= sMAXLOOPS) error(102, "loop table");
    wq[wqptr++] = loopentry_t{declared, declared, contlabel, exitlabel};
}

void poploop() {
    if (wqptr > 0) --wqptr;
}

// With optional semicolons a "}" on the same line also ends a statement.
void endstatement() {
    // The brace is only peeked at: compound() must still find it to end the block.
    if (!sc_needsemicolon && lexpeek() == '}') return;
    needtoken(TK_TERM);
}

void compound(int sameline);

// Value and tag of "exit" and "sleep": the value in PRI, its tag in ALT and in the image.
void exitvalue() {
    int tag = 0;
    if (matchtoken(TK_TERM) == 0 && (sc_needsemicolon || lexpeek() != '}')) {
        symbol_t* sym = nullptr;
        doexpr(0, 0, 0, 0, &tag, &sym, 1);
        endstatement();
    } else {
        ldconst(0, sPRI);
    }
    // Loaded after the expression, because doexpr() sets the tag; without an expression both value
    // and tag are 0.
    ldconst(tag, sALT);
    exporttag(tag);
}

// In rettype, 0x04 records a return with a value and 0x10 one without, so mixing the two in a
// function is reported whichever comes first. An array result is copied into a hidden symbol that
// hangs off the function and is shared by its array returns.
void doreturn() {
    if (curfunc == nullptr) return;
    if (matchtoken(TK_TERM) == 0 && (sc_needsemicolon || lexpeek() != '}')) {
        if ((rettype & 0x10) != 0) error(78);
        int tag = 0;
        symbol_t* sym = nullptr;
        int ident = doexpr(1, 0, 1, 0, &tag, &sym, 1);
        endstatement();
        bool isarray = ident == K_ARRAY || ident == K_REFARRAY;
        // Without a symbol there are no dimensions to read, so after the error the result is
        // handled as a single cell.
        if (isarray && sym == nullptr) {
            error(39);
            isarray = false;
        }
        // Null until an array return has created the result symbol below and made this function
        // its parent.
        symbol_t* result = finddepend(curfunc);
        if ((rettype & 0x04) != 0) {
            // From the second value return on, the kind must agree with the first: a scalar after
            // an array finds a result symbol although isarray is false, and gets error 79.
            if (isarray != (result != nullptr)) error(79);
            if (isarray && (curfunc->usage & U_PUBLIC) != 0) error(90, curfunc->name);
        }
        rettype |= 0x04;
        // Untagged functions accept weakly tagged results ("return a == b"), as assignments do.
        if (!matchtag(curfunc->tag, tag, 1)) error(213);
        if (isarray) {
            cell dim[sDIMEN_MAX] = {};
            constval_t* dimnames[sDIMEN_MAX] = {};
            int numdim = 0;
            // Each dependent symbol is one dimension further in, so dim[] fills from the outermost
            // dimension inwards.
            for (symbol_t* level = sym; level != nullptr && numdim < sDIMEN_MAX; level = finddepend(level)) {
                dim[numdim] = level->dim_or_args;
                dimnames[numdim] = level->dim_names;   // borrowed: compared, or copied for the result
                if (dim[numdim] <= 0) error(46, sym->name);
                ++numdim;
            }
            if (result == nullptr) {
                const int argcount = countArgs(curfunc);
                // The result symbol outlives the local array, whose symbols go at the end of its
                // block, so it gets its own copies of the name tables.
                constval_t* copies[sDIMEN_MAX] = {};
                for (int d = 0; d < numdim; ++d)
                    if (dimnames[d] != nullptr) copies[d] = clone_consttable(dimnames[d]);
                symbol_t* last = sym;
                while (finddepend(last) != nullptr) last = finddepend(last);
                // The address follows from the argument count: with 2 arguments and a cell size of
                // 4 it is (2 + 3) * 4 = 20.
                result = addvariable(curfunc->name, static_cast<cell>(argcount + 3) * pc_cellsize, K_REFARRAY, S_GLOBAL,
                                     curfunc->tag, dim, copies, numdim, last->usage & U_NATIVE);
                if (result != nullptr) result->parent = curfunc;
            } else {
                int resultdims = 0;
                symbol_t* level = result;
                // Later array returns must match the first in every size and name table. Levels
                // beyond numdim are only counted here; the comparison after the loop reports them.
                for (int i = 0; level != nullptr && i < sDIMEN_MAX; ++i, level = finddepend(level)) {
                    ++resultdims;
                    if (i < numdim && (level->dim_or_args != dim[i] ||
                                       compare_consttable(level->dim_names, dimnames[i]) == 0))
                        error(47);
                }
                if (resultdims != numdim) error(48);
            }
            if (result != nullptr) {
                // PRI still holds the source array from the expression, so only the destination is
                // loaded. The size is counted in cells and scaled to bytes.
                address(result, sALT);
                memcopy(calc_arraysize(dim, numdim, 0) * pc_cellsize);
            }
        }
    } else {
        ldconst(0, sPRI);
        if ((rettype & 0x04) != 0) {
            char name[2 * sNAMEMAX + 16];
            error(209, funcdisplayname(name, curfunc->name));
        }
        rettype |= 0x10;
    }
    // Level 0 takes in the locals of every open block. The return value survives because
    // destructsymbols() saves PRI around the destructor calls.
    destructsymbols(0);
    // Releases the whole frame but leaves `declared` alone: code after this return, such as the
    // rest of the block around an "if", still runs with the locals in place.
    modstk(static_cast<int>(declared * pc_cellsize));
    ffret(curfunc != nullptr && isEntryOrExit(curfunc->name) ? 0 : 1);
    lastst = TK_RETURN;
}

// Emits the cleanup for the jump only. `declared` keeps its value, since the statements that
// follow in the source are compiled for the path that did not jump.
void dobreak(bool iscontinue) {
    endstatement();
    if (wqptr == 0) {
        error(24);
        return;
    }
    const loopentry_t& loop = wq[wqptr - 1];
    destructsymbols(nestlevel);
    modstk(static_cast<int>((declared - (iscontinue ? loop.contlevel : loop.brklevel)) * pc_cellsize));
    jumplabel(iscontinue ? loop.contlabel : loop.exitlabel);
}

// test() jumps to skiplabel when the condition is false; that label sits at the start of the else
// part, or after the body when there is none.
void doif() {
    int ifindent = pc_stmtindent;
    int skiplabel = getlabel();
    test(skiplabel, 1, 0);
    statement(nullptr, 0);
    int thenst = lastst;
    if (matchtoken(TK_ELSE)) {
        if (_lexnewline && pc_stmtindent < ifindent && !indent_nowarn) error(217);
        int endlabel = getlabel();
        // A then-branch that ends in return or goto never reaches this point, so it needs no jump
        // over the else part.
        if (thenst != TK_RETURN && thenst != TK_GOTO) jumplabel(endlabel);
        // Lets doexpr() add a hint about "if" when the statement after "else" is an expression
        // without effect.
        lastst = TK_ELSE;
        setlabel(skiplabel);
        statement(nullptr, 0);
        setlabel(endlabel);
        // The kind survives only if both branches end alike. Two returns leave TK_RETURN, so
        // compound() skips its cleanup and warns about what follows; a return and a break leave
        // TK_IF.
        if (lastst != thenst) lastst = TK_IF;
    } else {
        setlabel(skiplabel);
        // The body may have been skipped, so even a return inside it does not make the next
        // statement unreachable.
        lastst = TK_IF;
    }
}

// The continue label stands before the condition, so both "continue" and the end of the body test
// it again.
void dowhile() {
    int saved_endless = endlessloop;
    int contlabel = getlabel();
    int exitlabel = getlabel();
    pushloop(contlabel, exitlabel);
    setlabel(contlabel);
    endlessloop = test(exitlabel, 1, 0);
    statement(nullptr, 0);
    jumplabel(contlabel);
    setlabel(exitlabel);
    poploop();
    lastst = endlessloop ? TK_ENDLESS : TK_WHILE;
    endlessloop = saved_endless;
}

// Needs a third label: the body starts at toplabel, while "continue" must go to the condition
// behind the body.
void dodo() {
    int saved_endless = endlessloop;
    int contlabel = getlabel();
    int exitlabel = getlabel();
    pushloop(contlabel, exitlabel);
    int toplabel = getlabel();
    setlabel(toplabel);
    statement(nullptr, 0);
    needtoken(TK_WHILE);
    setlabel(contlabel);
    setline(1);
    endlessloop = test(exitlabel, 1, 0);
    jumplabel(toplabel);
    setlabel(exitlabel);
    poploop();
    endstatement();
    lastst = endlessloop ? TK_ENDLESS : TK_DO;
    endlessloop = saved_endless;
}

// The emitted order is: initialisation, jump to the condition, increment, condition, body, jump to
// the increment. "continue" therefore lands on the increment, and the first round skips it.
void dofor() {
    int saved_endless = endlessloop;
    int saved_nestlevel = nestlevel;
    std::int64_t saved_declared = declared;
    bool haslocals = false;
    needtoken('(');
    if (matchtoken(';') == 0) {
        if (matchtoken(TK_NEW)) {
            // The loop variable gets a block level of its own, so that it can be removed when the
            // loop ends without touching the surrounding block.
            nestlevel++;
            haslocals = true;
            declloc(0);   // reads up to and including the ";"
        } else {
            int tag;
            symbol_t* sym;
            doexpr(1, 1, 0, 0, &tag, &sym, 1);
            needtoken(';');
        }
    }
    int contlabel = getlabel();
    int exitlabel = getlabel();
    int condlabel = getlabel();
    pushloop(contlabel, exitlabel);
    jumplabel(condlabel);
    setlabel(contlabel);

    // The increment is written before the condition: the staging buffer reorders the parts.
    int index = 0;
    cell cidx = 0;
    // Only the call that switched staging on may flush and switch it off; otherwise an enclosing
    // expression would lose control of its buffer.
    bool localstaging = !staging;
    if (localstaging) stgset(1);
    stgget(&index, &cidx);
    stgmark(1);
    // Part 0 is the condition and part 1 the increment. stgstring() writes the parts from the
    // highest number down, so the increment comes out first although it is parsed second.
    stgmark(static_cast<char>(128 + 0));
    setlabel(condlabel);
    if (matchtoken(';')) {
        // An absent condition counts as constantly true, and no exit test is emitted.
        endlessloop = TK_ENDLESS;
    } else {
        endlessloop = test(exitlabel, 0, 0);
        needtoken(';');
    }
    stgmark(static_cast<char>(128 + 1));
    if (matchtoken(')') == 0) {
        int tag;
        symbol_t* sym;
        doexpr(1, 1, 0, 0, &tag, &sym, 1);
        needtoken(')');
    }
    stgmark(2);
    if (localstaging) {
        stgout(index);
        stgset(0);
    }
    statement(nullptr, 0);
    jumplabel(contlabel);
    setlabel(exitlabel);
    poploop();
    // This follows exitlabel, so a normal end and a break both run it. The usage check has to come
    // before the symbols are deleted.
    if (haslocals) {
        destructsymbols(nestlevel);
        modstk(static_cast<int>((declared - saved_declared) * pc_cellsize));
        testsymbols(&loctab, nestlevel, 0, 1);
        declared = saved_declared;
        delete_symbols(&loctab, nestlevel, 0, 1);
        nestlevel = saved_nestlevel;
    }
    lastst = endlessloop ? TK_ENDLESS : TK_FOR;
    endlessloop = saved_endless;
}

// The bodies are emitted first and the case table after them, because the values and labels are
// complete only at the closing brace; ffswitch() refers to the table by its label.
void doswitch() {
    needtoken('(');
    int tag;
    symbol_t* sym;
    doexpr(1, 0, 0, 0, &tag, &sym, 1);
    needtoken(')');
    int tablelabel = getlabel();
    ffswitch(tablelabel, 0);
    needtoken('{');
    int exitlabel = getlabel();
    // Stays -1 without a "default"; the table then sends unmatched values to exitlabel.
    int deflabel = -1;
    std::map<cell, int> cases;   // case value -> label, ascending
    bool tooMany = false;
    // A duplicate value is reported and keeps its first label. The size limit is reported once,
    // and tooMany then also stops the expansion of a range.
    auto addcase = [&](cell value, int label) {
        if (cases.count(value) != 0) {
            error(40, std::to_string(value).c_str());
            return;
        }
        if (cases.size() >= sMAXCASES) {
            if (!tooMany) error(102, "case table");
            tooMany = true;
            return;
        }
        cases.emplace(value, label);
    };
    for (;;) {
        cell val;
        char* str;
        int tok = lex(&val, &str);
        if (tok == TK_CASE) {
            if (deflabel >= 0) error(15);
            int caselabel = getlabel();
            // In Pawn a name followed by a colon can be a tag, so tags are switched off until the
            // colon that ends the case has been read. The old setting is restored before the body
            // is parsed.
            pushstk(sc_allowtags);
            sc_allowtags = 0;
            do {
                cell low = 0;
                int ltag = 0;
                constexprpwn(&low, &ltag, nullptr);
                if (matchtoken(TK_RANGE)) {
                    cell high = 0;
                    int htag = 0;
                    constexprpwn(&high, &htag, nullptr);
                    // The bounds must rise strictly, so "5 .. 5" is refused as well as "7 .. 5".
                    if (low >= high) {
                        error(50);
                    } else {
                        for (cell v = low; !tooMany; ++v) {
                            addcase(v, caselabel);
                            // Leaving from inside the loop avoids stepping past `high`, which
                            // would overflow if it were the largest cell value. "3 .. 5" adds 3, 4
                            // and 5 under the same label.
                            if (v == high) break;
                        }
                    }
                } else {
                    addcase(low, caselabel);
                }
            } while (matchtoken(','));
            needtoken(':');
            sc_allowtags = static_cast<int>(popstk());
            setlabel(caselabel);
        } else if (tok == TK_DEFAULT) {
            if (deflabel >= 0) error(16);
            deflabel = getlabel();
            setlabel(deflabel);
            needtoken(':');
        } else if (tok == '}') {
            break;
        } else if (!freading || tok == 0) {
            // The token is pushed back so that needtoken() reports the missing brace, and the
            // table is still written.
            lexpush();
            needtoken('}');
            break;
        } else {
            // A second statement after a case label: report it and compile it anyway.
            error(2);
            lexpush();
            statement(nullptr, 0);
            continue;
        }
        // A label takes exactly one statement, followed by a jump to the end: cases do not fall
        // through.
        statement(nullptr, 0);
        jumplabel(exitlabel);
    }
    setlabel(tablelabel);
    std::string deftext = labeltext(deflabel >= 0 ? deflabel : exitlabel);
    // The first record carries the number of cases and the default label; the case records follow
    // in ascending order of value, as the map yields them.
    ffcase(static_cast<cell>(cases.size()), deftext.c_str(), 1, 0);
    for (const auto& [value, label] : cases) {
        std::string text = labeltext(label);
        ffcase(value, text.c_str(), 0, 0);
    }
    setlabel(exitlabel);
    lastst = TK_SWITCH;
}

// The label of that name, created on first sight by a "goto" or its definition.
symbol_t* fetchlab(const char* name) {
    symbol_t* sym = findloc(name);
    if (sym != nullptr) {
        if (sym->kind != K_LABEL) {
            error(19, name);
            return nullptr;
        }
        return sym;
    }
    // The symbol's address field holds the label number. Depth and block level are provisional for
    // a forward goto; dolabel() overwrites them at the definition.
    sym = addsym(name, getlabel(), K_LABEL, S_LOCAL, 0, 0);
    if (sym != nullptr) {
        sym->info = declared;
        sym->block_level = nestlevel;
    }
    return sym;
}

void dogoto() {
    cell val;
    char* str;
    if (lex(&val, &str) != TK_SYMBOL) {
        error_suggest(20, str, K_LABEL);
        lexclr(1);
        return;
    }
    symbol_t* sym = fetchlab(str);
    if (sym != nullptr) {
        // Only a label already defined has its final block level. From level 3 to a label at level
        // 1, the locals of levels 2 and 3 are destroyed.
        if ((sym->usage & U_DEFINED) != 0 && sym->block_level < nestlevel) destructsymbols(sym->block_level + 1);
        jumplabel(static_cast<int>(sym->address));
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_READ);
    }
    endstatement();
}

// The definition completes a symbol that an earlier goto may have created; U_DEFINED tells a
// second definition from a first.
void dolabel(const char* name) {
    if (find_constval(&tagname_tab, name, -1) != nullptr) error(221, name);
    symbol_t* sym = fetchlab(name);
    if (sym == nullptr) return;
    if ((sym->usage & U_DEFINED) != 0) error(21, name);
    sym->info = declared;
    sym->block_level = nestlevel;
    setlabel(static_cast<int>(sym->address));
    // Jumps can arrive with different stack depths, and dogoto() does not adjust the stack, so the
    // label sets it outright: 3 cells of 4 bytes give -12.
    setstk(-declared * pc_cellsize);
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_DEFINED);
}

// With the debug bit set, test() is called inverted: a true condition jumps over the abort.
// Without the bit the expressions are still parsed, so errors in them are reported, but their code
// is thrown away.
void doassert() {
    if ((sc_debug & 1) != 0) {
        int passlabel = getlabel();
        test(passlabel, 0, 1);
        insert_dbgline(pc_curline);
        ffabort(2);
        setlabel(passlabel);
    } else {
        bool localstaging = !staging;
        if (localstaging) stgset(1);
        int index = 0;
        cell cidx = 0;
        stgget(&index, &cidx);
        do {
            cell val;
            int tag;
            symbol_t* sym;
            expression(&val, &tag, &sym, 0, nullptr);
        } while (matchtoken(','));
        // Has to run while staging is on, as stgdel() does nothing otherwise. It also puts the
        // code index back.
        stgdel(index, cidx);
        if (localstaging) stgset(0);
    }
    endstatement();
}

// Documentation of a transition: target, the states it may start from, and its condition.
// A target not declared yet (first pass) is recorded by its name alone.
void recordtransition(const constval_t* automaton, const char* statename, const std::string& condition) {
    std::string text = "<transition target=\"";
    if (automaton != nullptr && automaton->name[0] != '\0') text += std::string(automaton->name) + ":";
    text += std::string(statename) + "\"";
    int count = state_count(sc_curstates);
    int fsa = state_getfsa(sc_curstates);
    // Writes one source attribute for each state of the current state list that can be found in
    // its automaton.
    for (int i = 0; i < count; ++i) {
        const constval_t* source = state_findid(state_listitem(sc_curstates, i), fsa);
        if (source != nullptr) text += std::string(" source=\"") + source->name + "\"";
    }
    if (!condition.empty()) {
        text += " condition=\"";
        for (char c : condition) {
            if (c == '&') text += "&amp;";
            else if (c == '<') text += "&lt;";
            else if (c == '>') text += "&gt;";
            else if (c == '"') text += "&quot;";
            else text += c;
        }
        text += "\"";
    }
    text += "/>";
    insert_docstring(text.c_str(), 1);
}

// Emits, in this order, the optional condition, the call of "exit", the store of the new state and
// the call of the matching "entry". A false condition jumps past all three.
void dostate() {
    int skiplabel = 0;
    std::string condition;
    if (matchtoken('(')) {
        skiplabel = getlabel();
        pc_docexpr = 1;
        // Cleared before the condition so that no older pieces get into the documentation text,
        // and again once they have been joined with spaces.
        delete_autolisttable();
        test(skiplabel, 0, 0);
        pc_docexpr = 0;
        for (int i = 0; const char* piece = get_autolist(i); ++i) {
            if (!condition.empty()) condition += ' ';
            condition += piece;
        }
        delete_autolisttable();
        needtoken(')');
    }
    constval_t* automaton = nullptr;
    constval_t* state = nullptr;
    char statename[sNAMEMAX + 1] = "";
    int found = sc_getstateid(&automaton, &state, statename);
    endstatement();
    lastst = TK_STATE;
    if (!found || automaton == nullptr || state == nullptr) {
        if (sc_status == 1 && statename[0] != '\0') recordtransition(automaton, statename, condition);
        return;
    }

    // Must precede the store of the new state, so that "exit" still runs under the state being
    // left.
    symbol_t* exitfunc = findglb("exit", 0);
    if (exitfunc != nullptr && exitfunc->kind == K_FUNCTN) {
        if (pc_overlays > 0) pushval(0);
        ffcall(exitfunc, nullptr, 0);
        markusage(exitfunc, U_READ);
    }
    ldconst(state->value, sPRI);
    storereg(automaton->value);
    if (sc_status != 1) {
        symbol_t* entryfunc = findglb("entry", 0);
        // The implementation for the new state is known here, so it is called directly by its
        // label. The walk skips list -1 and other automata, and stops at the first match.
        if (entryfunc != nullptr && entryfunc->kind == K_FUNCTN && entryfunc->states != nullptr) {
            for (statelist_t* impl = entryfunc->states->next; impl != nullptr; impl = impl->next) {
                if (impl->list == -1 || state_getfsa(impl->list) != automaton->index) continue;
                if (!state_inlist(impl->list, static_cast<int>(state->value))) continue;
                if (pc_overlays > 0) pushval(0);
                std::string label = labeltext(impl->overlay);
                ffcall(entryfunc, label.c_str(), 0);
                markusage(entryfunc, U_READ);
                break;
            }
        }
    }
    if (skiplabel != 0) setlabel(skiplabel);
    if (sc_status == 1) recordtransition(automaton, state->name, condition);
}

void compound(int sameline) {
    (void)sameline;   // the first statement sets the block's indentation either way
    // -1 means no indentation is known yet; statement() fills it in from the first statement and
    // compares later ones with it.
    int indent = -1;
    int startline = pc_curline;
    nestlevel++;
    std::int64_t saved_declared = declared;
    while (matchtoken('}') == 0) {
        if (!freading) {
            error(30, startline);
            break;
        }
        // These kinds pass control elsewhere, so a further statement in the block cannot be
        // reached by running on from the previous one.
        if (lastst == TK_RETURN || lastst == TK_BREAK || lastst == TK_CONTINUE || lastst == TK_ENDLESS) error(225);
        statement(&indent, 1);
    }
    // doreturn() has already destroyed the locals and released the frame. After a goto the stack
    // is left alone, because the target label sets it.
    if (lastst != TK_RETURN) {
        destructsymbols(nestlevel);
        if (lastst != TK_GOTO) modstk(static_cast<int>((declared - saved_declared) * pc_cellsize));
    }
    testsymbols(&loctab, nestlevel, 0, 1);
    // Restored after a return or goto too, since the code behind the block is compiled for the
    // frame as it was before it.
    declared = saved_declared;
    delete_symbols(&loctab, nestlevel, 0, 1);
    nestlevel--;
}

}  // namespace

// `lastindent` belongs to the enclosing block and is null for the single body of an "if" or a
// loop, which then skips the indentation check. Those bodies also pass allow_decl as 0, so a
// declaration there needs braces.
void statement(int* lastindent, int allow_decl) {
    if (!freading) {
        error(36);
        return;
    }
    errorset(0, 0);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok != '{') {
        insert_dbgline(pc_curline);
        setline(1);
    }
    // Labels neither get checked nor set the reference, so they may stand at a different
    // indentation from the statements around them.
    if (lastindent != nullptr && tok != TK_LABEL) {
        if (*lastindent >= 0 && *lastindent != pc_stmtindent && !indent_nowarn) {
            if (!lex_adjusttabsize(*lastindent)) error(217);
        }
        *lastindent = pc_stmtindent;
        // The suppression is used up by one check.
        indent_nowarn = 0;
    }
    switch (tok) {
    case 0:
        break;
    case ';':
        error(36);
        break;
    case '{':
        // An empty block never enters compound(), so lastst keeps the kind of the statement before
        // it.
        if (!matchtoken('}')) compound(!_lexnewline);
        break;
    case TK_ASSERT:
        doassert();
        lastst = tok;
        break;
    case TK_BREAK:
    case TK_CONTINUE:
        dobreak(tok == TK_CONTINUE);
        lastst = tok;
        break;
    case TK_CASE:
    // doswitch() reads its own case labels, so one that arrives here is out of place.
    case TK_DEFAULT:
        error(14);
        break;
    case TK_CONST:
        decl_const(S_LOCAL);
        lastst = tok;
        break;
    case TK_DO:
        dodo();
        break;
    case TK_EXIT:
        exitvalue();
        destructsymbols(0);
        ffabort(1);
        lastst = tok;
        break;
    case TK_FOR:
        dofor();
        break;
    case TK_GOTO:
        dogoto();
        lastst = tok;
        break;
    case TK_IF:
        doif();
        break;
    case TK_NEW:
    case TK_STATIC:
        if (allow_decl) {
            declloc(tok == TK_STATIC);
            lastst = TK_NEW;
        } else {
            error(3);
            lexclr(1);
        }
        break;
    case TK_RETURN:
        doreturn();
        break;
    case TK_SLEEP:
        exitvalue();
        ffabort(12);
        pc_memflags |= 1;
        lastst = tok;
        break;
    case TK_STATE:
        dostate();
        break;
    case TK_SWITCH:
        doswitch();
        break;
    case TK_WHILE:
        dowhile();
        break;
    case TK_LABEL:
        dolabel(str);
        lastst = tok;
        break;
    default: {
        // The token belongs to the expression and must be read again by the expression parser.
        lexpush();
        int tag;
        symbol_t* sym;
        sc_allowproccall = optproccall;
        doexpr(1, 1, 1, 1, &tag, &sym, 0);
        sc_allowproccall = 0;
        // A token no expression can start stays unread: skip the line, or the block loops forever.
        if (lexpeek() != '}' && !needtoken(TK_TERM)) lexclr(1);
        // Set only after doexpr(), which still looks at the previous kind to recognise a statement
        // directly after "else".
        lastst = TK_EXPRSTMT;
        break;
    }
    }
}

// Parses one expression, or a comma-separated list when `comma` is set; the returned kind, tag and
// symbol are those of the last one. The code is flushed here only if staging was off on entry.
int doexpr(int comma, int chkeffect, int allowarray, int mark_endexpr, int* tag, symbol_t** symptr,
           int chkfuncresult) {
    int index = 0;
    cell cidx = 0;
    bool localstaging = !staging;
    if (localstaging) stgset(1);
    stgget(&index, &cidx);
    int ident = 0;
    do {
        // Separates a further expression from the code staged before it; in the first round
        // nothing has been staged since stgget(), so no mark is written.
        if (index != stgidx) markexpr(0, nullptr, 0);
        pc_sideeffect = 0;
        cell val = 0;
        ident = expression(&val, tag, symptr, chkfuncresult, nullptr);
        if (!allowarray && (ident == K_ARRAY || ident == K_REFARRAY)) error(33, "-unknown-");
        // Checked for each expression in the list, so in "a, b = 1" the first part is reported.
        if (chkeffect && !pc_sideeffect) {
            if (lastst == TK_ELSE) error(withNotice(215, 3), "if");
            else error(215);
        }
    } while (comma && matchtoken(','));
    if (mark_endexpr) markexpr(0, nullptr, 0);
    if (localstaging) {
        stgout(index);
        stgset(0);
    }
    return ident;
}

// Jumps to `label` when the condition is false, or when it is true if `invert` is set. Returns
// TK_ENDLESS for a constant true condition and 0 otherwise, which is what the loops store in
// endlessloop. In a comma list the last expression decides.
int test(int label, int parens, int invert) {
    int index = 0;
    cell cidx = 0;
    bool localstaging = !staging;
    if (localstaging) stgset(1);
    stgget(&index, &cidx);
    int saved_intest = sc_intest;
    sc_intest = 1;
    if (parens) needtoken('(');
    value lval;
    int ident = 0;
    cell constval = 0;
    int tag = 0;
    bool first = true;
    do {
        if (!first) markexpr(0, nullptr, 0);
        first = false;
        symbol_t* sym = nullptr;
        ident = expression(&constval, &tag, &sym, 1, &lval);
    } while (matchtoken(','));
    if (parens) needtoken(')');
    if (ident == K_ARRAY || ident == K_REFARRAY) error(33, lval.sym != nullptr ? lval.sym->name : "-unknown-");
    int result = 0;
    if (ident == iCONSTEXPR) {
        // A constant needs no run-time test. "while (0)" becomes a plain jump to the exit label,
        // and "while (1)" emits no jump at all.
        stgdel(index, cidx);
        if (constval != 0) {
            error(206);
            result = TK_ENDLESS;
        } else {
            error(205);
        }
        // With invert the jump is taken on a true value: assert(true) must pass, not halt.
        if ((constval != 0) == (invert != 0)) jumplabel(label);
    } else {
        // A user-defined "!" for this tag leaves the negated truth value behind, so the sense of
        // the jump has to be swapped.
        if (tag != 0 && tag != kBoolTag && check_userop(lneg, tag, 0, 1, nullptr, &tag)) invert = !invert;
        if (invert) jmp_ne0(label);
        else jmp_eq0(label);
    }
    markexpr(0, nullptr, 0);
    sc_intest = saved_intest;
    if (localstaging) {
        stgout(index);
        stgset(0);
    }
    return result;
}

// Calls the user-defined "~" operator for tagged locals at block level `level` or deeper. It
// neither releases stack nor removes symbols, so the caller does both afterwards.
void destructsymbols(int level) {
    bool savedpri = false;
    for (symbol_t* sym = loctab.next; sym != nullptr; sym = sym->next) {
        if (sym->block_level < level || (sym->kind != K_VARIABLE && sym->kind != K_ARRAY) || sym->tag == 0) continue;
        if (sym->parent != nullptr) continue;   // sub-arrays belong to their top level
        char opname[2 * sNAMEMAX + 16];
        operator_symname(opname, "~", sym->tag, 0, 1, 0);
        symbol_t* opsym = findglb(opname, 0);
        if (opsym == nullptr || opsym->kind != K_FUNCTN) continue;
        // PRI may hold a return value. It is saved once, before the first destructor call, and
        // nothing is emitted when no destructor applies.
        if (!savedpri) {
            pushreg(sPRI);
            savedpri = true;
        }
        // A plain variable is passed as one element at offset 0; for an array the count and the
        // offset of its data are computed.
        cell elements = 1;
        cell offset = 0;
        if (sym->kind == K_ARRAY) {
            elements = calc_array_datasize(sym, &offset);
            if (elements == 0) error(46, sym->name);
        }
        // The element count is pushed first and the address second, giving the operator its two
        // arguments.
        pushval(elements);
        address(sym, sPRI);
        addconst(offset);
        pushreg(sPRI);
        callsymbol(opsym, 2);
    }
    if (savedpri) popreg(sPRI);
}

// The capacity starts at 16 and doubles when full, which moves the block, so pointers into it must
// not be kept.
void pushstk(cell val) {
    if (valuestack_top >= valuestack_size) {
        int newsize = valuestack_size == 0 ? 16 : valuestack_size * 2;
        auto* grown = static_cast<cell*>(std::realloc(valuestack, sizeof(cell) * static_cast<std::size_t>(newsize)));
        if (grown == nullptr) error(102, "parser stack");
        valuestack = grown;
        valuestack_size = newsize;
    }
    valuestack[valuestack_top++] = val;
}

cell popstk() {
    // An empty stack gives a value that could also have been pushed, so callers have to pair each
    // pop with a push.
    if (valuestack_top == 0) return static_cast<cell>(0xFFFFFFFFu);
    return valuestack[--valuestack_top];
}

// With the size back at 0, the next pushstk() allocates afresh, so the stack can be used again
// after this.
void clearstk() {
    std::free(valuestack);
    valuestack = nullptr;
    valuestack_top = 0;
    valuestack_size = 0;
}
