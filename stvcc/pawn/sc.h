// Shared declarations of the script compiler core: cells, symbols, lists, host hooks, code generation.
#pragma once
// Shared core of the embedded Pawn compiler: cell type, symbol and list records,
// memory files, the host boundary, diagnostics, tables, code generator, staging,
// assembler and cipher. The front end's tokens, lexer, preprocessor and driver
// globals live in scfront.h.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "stvcc/pawn/CompileJob.h"
#include "stvcc/pawn/scfront.h"

// ---------------------------------------------------------------------------
// Cells and limits

typedef std::int64_t cell;   // wide enough for every supported cell size (2, 4 or 8 bytes)
typedef std::uint64_t ucell;

// A value as a cell of pc_cellsize bytes holds it: the low 8*pc_cellsize bits, sign-extended.
inline cell wrapcell(cell value) {
    if (pc_cellsize >= 8)
        return value;
    const int bits = 8 * pc_cellsize;
    const ucell low = (ucell{1} << bits) - 1;
    ucell u = static_cast<ucell>(value) & low;
    if ((u >> (bits - 1)) != 0)
        u |= ~low;
    return static_cast<cell>(u);
}

// log2 of the cell size: the shift that turns a cell index into a byte offset.
inline int cellshift() {
    return pc_cellsize == 2 ? 1 : pc_cellsize == 8 ? 3 : 2;
}

constexpr int sTAGS_MAX = 16;        // accepted tags of one argument
constexpr int sDIMEN_MAX = 3;        // dimensions of one array
constexpr int sERRMSG_ROOM = 256;    // expansion buffer of one message text
constexpr int sSTG_LIMIT = 20480;    // staging buffer and pipe limit in bytes
constexpr std::int64_t sIMAGE_MAX = 0x7FFFFFFF;   // largest offset an image header field holds
constexpr int sSUBSTINDEX = 59;      // first characters '@' .. 'z' of macro patterns

// ---------------------------------------------------------------------------
// Symbol kinds, storage classes and usage marks

enum : std::uint8_t {
    K_LABEL = 0,
    K_VARIABLE = 1,
    K_REFERENCE = 2,
    K_ARRAY = 3,
    K_REFARRAY = 4,
    K_ARRAYCELL = 5,   // values of the expression compiler, never symbols
    K_ARRAYCHAR = 6,
    K_EXPRESSION = 7,
    K_CONSTEXPR = 8,
    K_FUNCTN = 9,
    K_REFFUNC = 10,
    K_VARARGS = 11,
};

enum : std::uint8_t { S_GLOBAL = 0, S_LOCAL = 1, S_STATIC = 2 };

enum : std::uint16_t {
    U_DEFINED = 0x01,
    U_READ = 0x02,
    U_WRITTEN = 0x04,
    U_DECLARED = 0x08,   // functions: prototype seen; constants: predefined; variables: const
    U_PUBLIC = 0x10,
    U_NATIVE = 0x20,     // functions: native; arrays: flag on the last dimension
    U_STOCK = 0x40,
    U_MISSING = 0x80,    // functions: not defined in the previous pass
    U_FORWARD = 0x100,
    U_TEMPMARK = 0x200,  // only inside delete_symbols
};

enum : std::uint8_t { SF_DEPRECATED = 0x01, SF_STARTFUNC = 0x02 };

// Tag identifier bits.
constexpr std::uint32_t TAG_FIXED = 0x40000000u;   // name starts with an upper-case letter
constexpr std::uint32_t TAG_EXPORTED = 0x80000000u;
constexpr std::uint32_t TAG_NUMBERMASK = 0x3FFFFFFFu;

// ---------------------------------------------------------------------------
// Records

// Named value; also the root record of a list (root.next is the first entry).
struct constval_t {
    constval_t* next;
    char name[sNAMEMAX + 1];
    cell value;
    int index;
    std::uint8_t flag;
};

// One implementation of a state-specific function or variable; lists are headed
// by a root record of the same type.
struct statelist_t {
    statelist_t* next;
    int overlay;
    cell address;
    cell end;
    int list;   // state-list id, or -1 for the fall-back implementation
};

// One argument of a function; a list ends with a record of kind 0.
struct arginfo_t {
    char name[sNAMEMAX + 1];
    std::uint8_t kind;        // K_VARIABLE, K_REFERENCE, K_REFARRAY, K_VARARGS, 0 = end
    std::uint8_t usage;       // 0x08 const argument, plus sizeof/tagof default marks
    int numtags;
    int* tags;                // heap array of numtags tag identifiers, or null
    int numdim;
    cell dim[sDIMEN_MAX];
    constval_t* dimnames[sDIMEN_MAX];   // heap list roots, or null
    std::uint8_t defkind;     // 0 none, 1 value; +128 sizeof, +64 tagof
    cell defvalue;            // a plain default value
    int deftag;
    cell* defarray;           // heap cells of an array default, or null
    cell defarraycells;
    cell defarraysize;
    cell defarrayaddr;        // -1 until the first call places it
    char* defsymname;         // heap name of a sizeof/tagof default, or null
    int deflevels;
};

struct symbol_t {
    symbol_t* next;
    symbol_t* parent;
    char name[sNAMEMAX + 1];
    std::uint32_t hash;
    cell address;
    cell code_end;
    int index;
    std::uint8_t scope;
    std::uint8_t kind;
    std::uint16_t usage;
    std::uint8_t flags;
    int block_level;
    int tag;
    std::int64_t info;
    std::int64_t dim_or_args;   // array length, or (arginfo_t*) of a function
    std::int16_t dim_level;
    constval_t* dim_names;
    statelist_t* states;        // root record, or null
    int file_scope;
    int file;
    int line;
    symbol_t** referrers;
    int referrer_count;
    symbol_t* last_referrer;    // null, or an entry of `referrers`: repeated uses skip the search
    char* doc;
};

inline arginfo_t* symbol_args(const symbol_t* sym) {
    return reinterpret_cast<arginfo_t*>(static_cast<std::intptr_t>(sym->dim_or_args));
}

inline int countArgs(const symbol_t* sym) {
    int count = 0;
    for (const arginfo_t* arg = symbol_args(sym); arg != nullptr && arg->kind != 0; ++arg) ++count;
    return count;
}

// Copies a name into a buffer of `size` bytes, cut to fit: what snprintf with "%s" does,
// without its format machinery, which the parser paid for every name it read.
inline void copyname(char* target, std::size_t size, const char* name) {
    const std::size_t length = strnlen(name, size - 1);
    std::memcpy(target, name, length);
    target[length] = '\0';
}

// The functions run on entering and leaving a state; they return no value.
inline bool isEntryOrExit(const char* name) {
    return std::strcmp(name, "entry") == 0 || std::strcmp(name, "exit") == 0;
}

// Growable in-memory file holding the assembler text.
struct memfile_t {
    char* name;
    char* data;
    std::uint64_t position;
    std::uint64_t length;
    std::uint64_t capacity;
};

// Records of the auxiliary tables.
struct stringlist_t {
    stringlist_t* next;
    char* line;
};

struct stringpair_t {
    stringpair_t* next;
    char* first;
    char* second;
    int matchlength;
};

struct heaplist_t {
    heaplist_t* next;
    std::int64_t first;
    std::int64_t second;
};

struct litarray_t {
    litarray_t* next;
    std::int64_t address;
    std::int64_t count;
    cell* cells;
};

// The non-local exit of the core: thrown by `error` (fatal error, error limit,
// host abort) and by the driver's usage path, caught once in `pc_compile`.
struct pc_exit {
    int code;   // 2 fatal error or error limit, 3 host abort or usage text
};

// ---------------------------------------------------------------------------
// Host layer (process-wide state and its API)

namespace stvcc::pawn {

extern std::mutex g_compileMutex;
extern std::vector<unsigned char> g_pawnBytecode;
extern std::uint64_t g_bytecodePos;
extern std::ostringstream g_pawnLog;
extern std::ostringstream g_pawnErrors;
extern SourceRewriteFn g_sourceRewriteFn;
extern SourceObserverFn g_sourceObserverFn;
extern std::fpos_t g_srcPositions[4];
extern unsigned char g_srcPosAlloc[4];

std::unique_lock<std::mutex> acquireCompilerLock();
void resetCompilerState();
const std::vector<unsigned char>& getBytecode();
std::string getLog();
std::string getErrors();
void setSourceRewrite(SourceRewriteFn fn);
void clearSourceRewrite();
void setSourceObserver(SourceObserverFn fn);
void clearSourceObserver();

}  // namespace stvcc::pawn

// Host callbacks: plain names, called only by the core.
extern "C" {
int pc_printf(const char* format, ...);
int pc_error(int number, const char* message, const char* filename, int firstline, int lastline, va_list argptr);
void* pc_opensrc(const char* filename);
void* pc_createsrc(const char* filename);
void pc_closesrc(void* handle);
char* pc_readsrc(void* handle, unsigned char* target, int maxchars);
int pc_writesrc(void* handle, const unsigned char* source);
void pc_clearpossrc(void);
void* pc_getpossrc(void* handle, void* position);
void pc_resetsrc(void* handle, void* position);
int pc_eofsrc(void* handle);
void* pc_openasm(const char* filename);
void pc_closeasm(void* handle, int deletefile);
void pc_resetasm(void* handle);
int pc_writeasm(void* handle, const char* str);
char* pc_readasm(void* handle, char* target, int maxchars);
void* pc_openbin(const char* filename);
void pc_closebin(void* handle, int deletefile);
void pc_resetbin(void* handle, std::int64_t offset);
void pc_sizebin(void* handle, std::int64_t size);
int pc_fillbin(void* handle, unsigned char byte, std::uint64_t size);
int pc_writebin(void* handle, const void* buffer, std::uint32_t size);
std::int64_t pc_lengthbin(void* handle);
}

// Memory files.
memfile_t* memfile_creat(const char* name, std::size_t size);
void memfile_destroy(memfile_t* mf);
void memfile_seek(memfile_t* mf, std::int64_t offset);
std::int64_t memfile_tell(memfile_t* mf);
std::size_t memfile_read(memfile_t* mf, void* buffer, std::size_t count);
bool memfile_write(memfile_t* mf, const void* buffer, std::size_t count);

memfile_t* mfcreate(const char* filename);
void mfclose(memfile_t* mf);
int mfdump(memfile_t* mf);
std::int64_t mflength(const memfile_t* mf);
std::int64_t mfseek(memfile_t* mf, std::int64_t offset, int whence);
std::size_t mfwrite(memfile_t* mf, const unsigned char* buffer, std::size_t size);
std::size_t mfread(memfile_t* mf, unsigned char* buffer, std::size_t size);
char* mfgets(memfile_t* mf, char* string, std::size_t size);
int mfputs(memfile_t* mf, const char* string);

// ---------------------------------------------------------------------------
// Diagnostics

struct warnstack_t {
    warnstack_t* next;
    unsigned char disable[6];
};

extern int errnum;
extern int warnnum;
extern char errflag;
extern int errstart;
extern int errline;
extern int errfile;
extern warnstack_t warndisable;   // current switches; `next` chains the saved states
extern char errfname[256];

// number: message in the low 32 bits, notice in the high 32 bits.
constexpr std::int64_t withNotice(int number, int notice) {
    return (static_cast<std::int64_t>(notice) << 32) | static_cast<std::uint32_t>(number);
}

int error(std::int64_t number, ...);
void errorset(int code, int line);
int pc_enablewarning(int number, int mode);
void pushwarnings(void);
void popwarnings(void);
void clear_warningstack(void);
int error_suggest(int number, const char* name, int kind);
int error_suggest_list(int number, const char* name, constval_t* list);
symbol_t* find_closestsymbol(const char* name, int kind);
int find_closestsymbol_table(const char* name, symbol_t* table, int kind, symbol_t** result);
int levenshtein_distance(const char* s, const char* t);
int strexpand(char* dest, const unsigned char* source, int maxlen, const unsigned char pairtable[128][2]);

// Packed message texts (indexed by number, number-100, number-200, notice).
extern const unsigned char* const errmsg[];
extern const unsigned char* const fatalmsg[];
extern const unsigned char* const warnmsg[];
extern const unsigned char* const noticemsg[];
extern const unsigned char errstr_table[128][2];
extern const int errmsg_count;
extern const int fatalmsg_count;
extern const int warnmsg_count;
extern const int noticemsg_count;

// ---------------------------------------------------------------------------
// Symbols, named-value lists and tags

extern symbol_t glbtab;   // root records: glbtab.next is the first symbol
extern symbol_t loctab;
extern constval_t tagname_tab;
extern constval_t libname_tab;
extern constval_t ntvindex_tab;
extern constval_t sc_automaton_tab;
extern constval_t sc_state_tab;

std::uint32_t namehash(const char* name);
symbol_t* addsym(const char* name, cell addr, int kind, int scope, int tag, int usage);
symbol_t* addvariable(const char* name, cell addr, int kind, int scope, int tag, const cell dim[],
                      constval_t* const dimnames[], int numdim, int flags);
symbol_t* findglb(const char* name, int filter);
symbol_t* find_symbol(const symbol_t* root, const char* name, int fnumber, int automaton);
symbol_t* findloc(const char* name);
symbol_t* findconst(const char* name);
symbol_t* finddepend(const symbol_t* parent);
// The first global function of that name in list order, whatever its file or states.
symbol_t* find_global_function(const char* name);
void markusage(symbol_t* sym, int usage);
bool refer_symbol(symbol_t* entry, symbol_t* bywhom);
void delete_symbol(symbol_t* root, symbol_t* sym);
void delete_symbols(symbol_t* root, int level, int delete_labels, int delete_functions);
void free_symbol(symbol_t* sym);
// Frees what one argument record owns and clears those pointers; the record stays.
void free_arginfo(arginfo_t& arg);
// Frees an argument list (ended by a record of kind 0) with what its records own.
void free_arglist(arginfo_t* args);
int testsymbols(symbol_t* root, int level, int testlabs, int testconst);
symbol_t* fetchfunc(const char* name, int tag);
// Gives a symbol a new name (operator functions get their symbol name late); keeps
// the global list sorted and the name index current. Never write `name` directly.
void rename_symbol(symbol_t* sym, const char* newname);

constval_t* append_constval(constval_t* table, const char* name, cell val, int index);
constval_t* find_constval(constval_t* table, const char* name, int index);
int compare_consttable(const constval_t* table1, const constval_t* table2);
void delete_consttable(constval_t* table);
// Frees a field list made by `needsub` (its entries and its head) and clears the pointer.
void delete_fieldlist(constval_t*& list);
int pc_addtag(const char* name);
void exporttag(int tag);

// ---------------------------------------------------------------------------
// States and automata

constval_t* automaton_add(const char* name);
constval_t* automaton_find(const char* name, char* closestmatch);
constval_t* automaton_findid(int id);
constval_t* state_add(const char* name, int fsa_id);
constval_t* state_find(const char* name, int fsa_id, char* closestmatch);
constval_t* state_findid(int id, int fsa_id);
int* state_buildlist(int** list, int* listsize, int* count, int stateid);
int state_addlist(int* list, int count, int fsa_id);
void state_deletetable(void);
int state_getfsa(int listid);
int state_count(int listid);
int state_inlist(int listid, int state);
int state_listitem(int listid, int index);
int state_conflict_id(int listid1, int listid2);
void state_conflict(symbol_t* root);
statelist_t* append_statelist(statelist_t* root, int list, int overlay, cell address);
void delete_statelisttable(statelist_t* root);

// ---------------------------------------------------------------------------
// Documentation collection and report

extern char* pc_recentdoc;            // block waiting for its declaration
extern char* pc_globaldoc;            // the program's general documentation
extern int pc_docstring_suspended;
extern char sc_rootpath[256];         // no setting fills it; the report's style-sheet folder

// Starts a program with an empty environment and waits for it: the wait status,
// or the error number when it cannot start. Tests replace the spawner.
using pc_spawner_t = int (*)(const char* path, char* const argv[]);
extern pc_spawner_t pc_spawner;
int posix_spawnl(const char* path, const char* arg, ...);
// Writes the XML report (option -r) and, when functions have states, runs the state-graph tool.
void write_docreport(const char* reportname);
// Frees the general and the pending documentation (end of a compilation).
void docs_cleanup(void);

// ---------------------------------------------------------------------------
// Auxiliary tables

extern stringlist_t sourcefiles;
extern stringlist_t inputfiles;
extern stringlist_t includepaths;
extern stringlist_t undefsymbols;
extern stringlist_t docstrings;
extern stringlist_t autolist;
extern stringlist_t dbgstrings;
extern stringpair_t alias_tab;
extern stringpair_t substpair;
extern stringpair_t* substindex[sSUBSTINDEX];
extern heaplist_t heaplist;
extern litarray_t litarray_list;

char* duplicatestring(const char* text);
void delete_stringtable(stringlist_t* root);

stringlist_t* insert_sourcefile(const char* name);
const char* get_sourcefile(int index);
void delete_sourcefiletable(void);
stringlist_t* insert_inputfile(const char* name);
const char* get_inputfile(int index);
int find_inputfile(const char* name);
void delete_inputfiletable(void);
stringlist_t* insert_path(const char* path);
const char* get_path(int index);
void delete_pathtable(void);
stringlist_t* insert_undefsymbol(const char* name, int lineno);
const char* get_undefsymbol(int index, int* lineno);
void delete_undefsymboltable(void);
stringlist_t* insert_docstring(const char* text, int append);
const char* get_docstring(int index);
void delete_docstring(int index);
void delete_docstringtable(void);
stringlist_t* insert_autolist(const char* text);
const char* get_autolist(int index);
void delete_autolisttable(void);
stringlist_t* insert_dbgfile(const char* filename);
stringlist_t* insert_dbgline(int linenr);
stringlist_t* insert_dbgsymbol(const symbol_t* sym);
const char* get_dbgstring(int index);
void delete_dbgstringtable(void);

stringpair_t* insert_stringpair(stringpair_t* root, const char* first, const char* second, int matchlength);
stringpair_t* insert_alias(const char* name, const char* alias);
bool lookup_alias(char* target, const char* name);
void delete_aliastable(void);
stringpair_t* insert_subst(const char* pattern, const char* substitution, int prefixlen);
stringpair_t* find_subst(const char* name, int length);
bool delete_subst(const char* name, int length);
void delete_substtable(void);

void push_heaplist(std::int64_t first, std::int64_t second);
bool popfront_heaplist(std::int64_t* first, std::int64_t* second);
void delete_heaplisttable(void);

void litarray_add(std::int64_t address, std::int64_t index, std::int64_t count);
std::int64_t litarray_find(std::int64_t index, std::int64_t count);
void litarray_deleteall(void);

// ---------------------------------------------------------------------------
// Code generator

enum { sPRI = 0, sALT = 1 };
enum { sIN_CSEG = 1, sIN_DSEG = 2 };

extern cell code_idx;      // code bytes written so far in this pass
extern int curseg;         // current segment: 0, sIN_CSEG or sIN_DSEG
extern int ntv_funcid;     // next native number in the writing pass

void writeleader(symbol_t* root, int* lbl_nostate, int* lbl_ignorestate);
void writetrailer(void);
void writestatetables(symbol_t* root, int lbl_nostate, int lbl_ignorestate);
void begcseg(void);
void begdseg(void);
void setlabel(int index);
void startfunc(const char* fname, int index);
void endfunc(void);
void alignframe(int numbytes);
void nooperation(void);
void defstorage(void);
void dumplits(void);
void dumpzero(std::int64_t count);   // a run of zero cells as one data line
void setline(int chkbounds);
void setfiledirect(const char* name);
void setlinedirect(int line);
void markexpr(int kind, const char* name, cell offset);
void outval(cell val, int fullcell, int newline);

void rvalue(value* lval);
void address(symbol_t* sym, int reg);
void store(value* lval);
void loadreg(cell address, int reg);
void storereg(cell address);
void memcopy(cell size);
void fillarray(symbol_t* sym, cell size, cell value);
void ldconst(cell val, int reg);
void copyarray2d(int majordim, int minordim);
void cell2addr(void);
void cell2addr_alt(void);
void addr2cell(void);
void char2addr(void);
void charalign(void);

void pushreg(int reg);
void popreg(int reg);
void pushreloc(void);
void pushval(cell val);
void swapregs(void);
void swap1(void);
void modstk(int delta);
void modheap(int delta);
void setstk(cell value);
void setheap_pri(void);
void setheap(cell value);
void addconst(cell value);

void ffcall(symbol_t* sym, const char* label, int numargs);
void ffret(int remparams);
void ffabort(int reason);
void ffbounds(cell size);
void jumplabel(int number);
void jmp_ne0(int number);
void jmp_eq0(int number);
void ffswitch(int label, int ovl);
void ffcase(cell value, const char* labelname, int newtable, int ovl);

void os_mult(void);
void os_div(void);
void os_mod(void);
void ob_add(void);
void ob_sub(void);
void ob_sal(void);
void os_sar(void);
void ou_sar(void);
void ob_or(void);
void ob_xor(void);
void ob_and(void);
void ob_eq(void);
void ob_ne(void);
void oa_eq(cell size);
void oa_ne(cell size);
void relop_prefix(void);
void relop_suffix(void);
void os_lt(void);
void os_le(void);
void os_gt(void);
void os_ge(void);
void lneg(void);
void neg(void);
void invert(void);
void inc(value* lval);
void dec(value* lval);

// ---------------------------------------------------------------------------
// Staging buffer and peephole optimiser

extern int staging;
extern int stgidx;

void stgset(int onoff);
void stgwrite(const char* st);
// stgwrite of the first `length` characters of `st` (which hold no string end).
void stgwrite_n(const char* st, std::size_t length);
// While staging, with room to spare: stores the line "\t<mnemonic>[ <operand>]\n" exactly as
// stgwrite would and returns true; otherwise stores nothing and returns false. A known operand
// length (the operand then holds no string end before it) may be given, or -1.
bool stgwrite_instruction(const char* mnemonic, const char* operand, int operand_length = -1);
void stgmark(char mark);
// The staging position and code size, to go back to with stgdel; false (and nothing set)
// outside staging. Inline: the expression parser asks at every level of every operand.
inline int stgget(int* index, cell* code_index) {
    if (!staging)
        return 0;
    *index = stgidx;
    *code_index = code_idx;
    return 1;
}
void stgdel(int index, cell code_index);
void stgout(int index);
int stgstring(int start, int end);
// Optimises the zero-terminated strings in [start, end) in place and hands each result to `output`.
void stgopt(char* start, char* end, int (*output)(const char*));
int rebuffer(const char* text);
// rebuffer of a text whose length is known.
int rebuffer_n(const char* text, std::size_t length);
int filewrite(const char* text);
int phopt_init(void);
void phopt_cleanup(void);
void stgbuffer_cleanup(void);

// ---------------------------------------------------------------------------
// Assembler and cipher

// Writes the image through the binary callbacks; returns the header size in bytes.
cell assemble(void* fout, void* fin);
// Code bytes the last `assemble` measured while writing the code; it must equal `code_idx`.
extern cell asm_measured_codesize;
// Gives the image the last `assemble` wrote the stack size now in `pc_stksize`: only its stack top
// depends on it. Refused beyond what the header holds, as `assemble` refuses it.
void restack_image(void* fout);

std::uint32_t KeeLoq_Encrypt(std::uint32_t data, std::uint64_t key);
std::uint32_t KeeLoq_Decrypt(std::uint32_t data, std::uint64_t key);

// ---------------------------------------------------------------------------
// Lifetime of the back end's state

// Resets every counter, flag and root of the back end (pc_compile's first step),
// including the per-place error count of `error`.
void backend_reset(void);
// Frees every table the back end owns (symbols, named-value lists, auxiliary
// tables, staging buffer, pipe and optimiser rules); the warning stack is left
// to clear_warningstack, which the driver calls for its error 96.
void backend_cleanup(void);

// Parts of backend_reset kept beside the state they reset.
void error_reset_place(void);
void error_reset_warnings(void);
void symbols_reset_index(void);
