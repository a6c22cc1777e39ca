// The fixed parts of the code: program leader, state dispatch tables and trailer.
#include "stvcc/pawn/sc.h"

#include <cstring>

namespace {

// Picks the functions that need a dispatch table. writeleader and writestatetables share this
// test, so both agree on whether there is stateful code.
bool has_states(const symbol_t* sym) {
    return sym->kind == K_FUNCTN && (sym->usage & (U_READ | U_PUBLIC)) != 0 && sym->states != nullptr;
}

void text(const char* s) {
    stgwrite(s);
}

}  // namespace

// Both labels stay 0 when no function has states. writestatetables takes them as default targets,
// so this has to run before it.
void writeleader(symbol_t* root, int* lbl_nostate, int* lbl_ignorestate) {
    *lbl_nostate = 0;
    *lbl_ignorestate = 0;
    begcseg();
    // A row of pc_ovl0size holds a start in the code and a length, taken from code_idx before and
    // after the text. code_idx must grow by exactly what is written: one cell for halt.p, two for
    // halt with its operand.
    pc_ovl0size[0][0] = static_cast<int>(code_idx);
    if (pc_optimize >= 3) {
        text("\thalt.p 0\t;program exit point\n\n");
        code_idx += pc_cellsize;
    } else {
        text("\thalt 0\t;program exit point\n\n");
        code_idx += 2 * pc_cellsize;
    }
    pc_ovl0size[0][1] = static_cast<int>(code_idx) - pc_ovl0size[0][0];

    symbol_t* first = root->next;
    while (first != nullptr && !has_states(first))
        first = first->next;
    if (first == nullptr)
        return;

    pc_ovl0size[1][0] = static_cast<int>(code_idx);
    text(";exit point for functions called from the wrong state\n");
    *lbl_nostate = getlabel();
    setlabel(*lbl_nostate);
    if (pc_optimize >= 3) {
        text("\thalt.p ");
        text(itoh(13));
        code_idx += pc_cellsize;
    } else {
        text("\thalt ");
        text(itoh(13));
        code_idx += 2 * pc_cellsize;
    }
    text("\n\n");
    pc_ovl0size[1][1] = static_cast<int>(code_idx) - pc_ovl0size[1][0];

    for (symbol_t* sym = first->next; sym != nullptr; sym = sym->next) {
        if (std::strcmp(sym->name, "exit") != 0)
            continue;
        pc_ovl0size[2][0] = static_cast<int>(code_idx);
        text(";catch-all for undefined exit states\n");
        *lbl_ignorestate = getlabel();
        setlabel(*lbl_ignorestate);
        text("\tproc\n");
        text(pc_overlays > 0 ? "\tretn.ovl\n" : "\tret\n");
        code_idx += 2 * pc_cellsize;
        pc_ovl0size[2][1] = static_cast<int>(code_idx) - pc_ovl0size[2][0];
        break;
    }
}

// Pads code and data up to sc_dataalign. With 4-byte cells and an alignment of 16, code_idx 24
// takes two nops to reach 32; the data gets zero cells, counted in glb_declared.
void writetrailer(void) {
    while (code_idx % sc_dataalign != 0) {
        begcseg();
        text("\tnop\n");
        code_idx += pc_cellsize;
    }
    if ((glb_declared * pc_cellsize) % sc_dataalign != 0) {
        begdseg();
        defstorage();
        while ((glb_declared * pc_cellsize) % sc_dataalign != 0) {
            text("0 ");
            glb_declared++;
        }
        text("\n");
    }
    // An alignment below one cell would divide to 0 and break the modulo, hence the 1. The stack
    // size is rounded down: 4099 with 4 cells per unit becomes 4096.
    const cell cellsPerAlign = sc_dataalign >= pc_cellsize ? sc_dataalign / pc_cellsize : 1;
    text("\nSTKSIZE ");
    text(itoh(static_cast<ucell>(pc_stksize - pc_stksize % cellsPerAlign)));
    text("\n");
}

void writestatetables(symbol_t* root, int lbl_nostate, int lbl_ignorestate) {
    bool any = false;
    for (const symbol_t* sym = root->next; sym != nullptr && !any; sym = sym->next)
        any = has_states(sym);
    if (!any)
        return;

    begdseg();
    for (constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next) {
        defstorage();
        text("0\t; automaton ");
        text(fsa->name[0] != '\0' ? fsa->name : "(anonymous)");
        text("\n");
        // The value field takes the byte address of the automaton's data cell: with 4-byte cells
        // and 10 cells declared before it, 40. The load.pri below uses it.
        fsa->value = glb_declared * pc_cellsize;
        glb_declared++;
    }
    begcseg();

    for (symbol_t* sym = root->next; sym != nullptr; sym = sym->next) {
        if (!has_states(sym))
            continue;
        // A list of -1 marks the fallback, which names no states, so the entry after it is taken
        // to find the automaton. A function with nothing but a fallback gets no table.
        statelist_t* chosen = sym->states->next;
        if (chosen != nullptr && chosen->list == -1)
            chosen = chosen->next;
        if (chosen == nullptr || chosen->list == -1) {
            if (chosen != nullptr)
                chosen->overlay = 0;
            continue;
        }
        // Done ahead of the test for "entry", so that such a function has its labels although no
        // table is written for it.
        if (pc_overlays == 0)
            for (statelist_t* entry = sym->states->next; entry != nullptr; entry = entry->next)
                entry->overlay = getlabel();   // the entry's label, without overlays
        if (std::strcmp(sym->name, "entry") == 0)
            continue;

        const bool ovl = pc_overlays > 0;
        const bool isexit = std::strcmp(sym->name, "exit") == 0;
        // The symbol's address becomes that of the dispatch code, not that of one of its bodies.
        sym->address = code_idx;
        int fsaindex = state_getfsa(chosen->list);
        // Where a state without a body goes. The overlay numbers 1 and 2 are the rows of
        // pc_ovl0size that writeleader fills; a fallback entry replaces either.
        int target = isexit ? (ovl ? 2 : lbl_ignorestate) : (ovl ? 1 : lbl_nostate);
        bool fallback = false;
        int count = 0;
        for (statelist_t* entry = sym->states->next; entry != nullptr; entry = entry->next) {
            if (entry->list == -1) {
                target = entry->overlay;
                fallback = true;
            } else {
                count += state_count(entry->list);
            }
        }
        cell fsaaddr = 0;
        for (const constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next)
            if (fsa->index == fsaindex)
                fsaaddr = fsa->value;

        text("\tload.pri ");
        text(itoh(static_cast<ucell>(fsaaddr)));
        text("\t; ");
        text(sym->name);
        if (ovl) {
            text("/");
            outval(sym->index, 0, 0);
        }
        text("\n");
        code_idx += 2 * pc_cellsize;
        int label = getlabel();
        text(ovl ? "\tswitch.ovl " : "\tswitch ");
        text(itoh(static_cast<ucell>(label)));
        text("\n");
        code_idx += 2 * pc_cellsize;
        setlabel(label);
        text(ovl ? "\tcasetbl.ovl\n" : "\tcasetbl\n");
        code_idx += pc_cellsize;
        // The first record holds the number of state records and the default target, which is why
        // the states are counted before the table is written.
        text(ovl ? "\tcase.ovl " : "\tcase ");
        text(itoh(static_cast<ucell>(count)));
        text(" ");
        text(itoh(static_cast<ucell>(target)));
        text("\n");
        code_idx += 2 * pc_cellsize;

        for (const constval_t* state = sc_state_tab.next; state != nullptr; state = state->next) {
            if (state->index != fsaindex)
                continue;
            // The first entry whose list holds the state wins. A state without one is reported,
            // unless the function is "exit" or has a fallback.
            const statelist_t* match = nullptr;
            for (const statelist_t* entry = sym->states->next; entry != nullptr && match == nullptr;
                 entry = entry->next)
                if (entry->list != -1 && state_inlist(entry->list, static_cast<int>(state->value)))
                    match = entry;
            if (match != nullptr) {
                text(ovl ? "\tcase.ovl " : "\tcase ");
                text(itoh(static_cast<ucell>(state->value)));
                text(" ");
                text(itoh(static_cast<ucell>(match->overlay)));
                text("\n");
                code_idx += 2 * pc_cellsize;
            } else if (!isexit && !fallback) {
                error(230, state->name, sym->name);
            }
        }
        text("\n");
        sym->code_end = code_idx;
    }
}
