// Start and end of a compilation for the back end's state: every counter back to its
// default and every table freed, so that consecutive compilations are independent.
#include "stvcc/pawn/sc.h"

void backend_reset(void) {
    backend_cleanup();
    errnum = 0;
    warnnum = 0;
    errflag = 0;
    errstart = -1;
    errline = -1;
    errfile = -1;
    error_reset_place();
    error_reset_warnings();
    code_idx = 0;
    curseg = 0;
    ntv_funcid = 0;
    asm_measured_codesize = -1;
}

void backend_cleanup(void) {
    delete_symbols(&loctab, 0, 1, 1);
    delete_symbols(&glbtab, 0, 1, 1);
    symbols_reset_index();
    delete_consttable(&tagname_tab);
    delete_consttable(&libname_tab);
    delete_consttable(&ntvindex_tab);
    delete_consttable(&sc_automaton_tab);
    delete_consttable(&sc_state_tab);
    state_deletetable();
    docs_cleanup();
    delete_sourcefiletable();
    delete_inputfiletable();
    delete_pathtable();
    delete_undefsymboltable();
    delete_docstringtable();
    delete_autolisttable();
    delete_dbgstringtable();
    delete_aliastable();
    delete_substtable();
    delete_heaplisttable();
    litarray_deleteall();
    stgbuffer_cleanup();
    phopt_cleanup();
}
