// Front end of the script compiler core: driver, options, source files, preprocessor,
// lexer, literal queue, code pages, text macros and the parser entry points.
// Plain functions over process-wide state; pc_compile is the only entry from outside.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct symbol_t;
struct constval_t;
struct statelist_t;

// ---------------------------------------------------------------------------
// Token numbers. Single characters are their own codes.
enum {
    TK_MUL_ASSIGN = 256, // "*="
    TK_DIV_ASSIGN,       // "/="
    TK_MOD_ASSIGN,       // "%="
    TK_ADD_ASSIGN,       // "+="
    TK_SUB_ASSIGN,       // "-="
    TK_SHL_ASSIGN,       // "<<="
    TK_USHR_ASSIGN,      // ">>>="
    TK_SHR_ASSIGN,       // ">>="
    TK_AND_ASSIGN,       // "&="
    TK_XOR_ASSIGN,       // "^="
    TK_OR_ASSIGN,        // "|="
    TK_LOGOR,            // "||"
    TK_LOGAND,           // "&&"
    TK_EQ,               // "=="
    TK_NE,               // "!="
    TK_LE,               // "<="
    TK_GE,               // ">="
    TK_SHL,              // "<<"
    TK_USHR,             // ">>>"
    TK_SHR,              // ">>"
    TK_INC,              // "++"
    TK_DEC,              // "--"
    TK_ELLIPSIS,         // "..."
    TK_RANGE,            // ".."
    TK_SCOPE,            // "::"
    // keywords
    TK_ASSERT,           // 281
    TK_BREAK,
    TK_CASE,
    TK_CONST,
    TK_CONTINUE,
    TK_DEFAULT,
    TK_DEFINED,
    TK_DO,
    TK_ELSE,
    TK_EXIT,             // 290
    TK_FOR,
    TK_FORWARD,
    TK_GOTO,
    TK_IF,
    TK_NATIVE,
    TK_NEW,
    TK_OPERATOR,
    TK_PUBLIC,
    TK_RETURN,
    TK_SIZEOF,           // 300
    TK_SLEEP,
    TK_STATE,
    TK_STATIC,
    TK_STOCK,
    TK_SWITCH,
    TK_TAGOF,
    TK_WHILE,            // 307
    // directives
    TK_P_ASSERT,         // 308 "#assert"
    TK_P_DEFINE,
    TK_P_ELSE,
    TK_P_ELSEIF,
    TK_P_ENDIF,
    TK_P_ENDINPUT,
    TK_P_ERROR,
    TK_P_FILE,
    TK_P_IF,             // 316
    TK_P_IFDEF,
    TK_P_IFNDEF,
    TK_P_INCLUDE,
    TK_P_LINE,
    TK_P_PRAGMA,
    TK_P_TRYINCLUDE,
    TK_P_UNDEF,
    TK_P_WARNING,        // 324
    // token kinds
    TK_TERM,             // 325 statement terminator (";" or a line end without required semicolons)
    TK_SEPARATOR,        // 326 list separator
    TK_ENDEXPR,          // 327 forced end of an expression
    TK_NUMBER,           // 328
    TK_RATIONAL,         // 329
    TK_SYMBOL,           // 330
    TK_LABEL,            // 331 a name directly followed by ":"
    TK_FIELD,            // 332 "." directly followed by a name
    TK_STRING,           // 333 unpacked string
    TK_PACKSTRING,       // 334 packed string
    TK_EXPRSTMT,         // 335 last statement was an expression statement
    TK_ENDLESS,          // 336 endless loop / constant-true test
};

constexpr int TK_FIRST = TK_MUL_ASSIGN;
constexpr int TK_LAST = TK_PACKSTRING;
extern const char* const sc_tokens[TK_LAST - TK_FIRST + 1];

constexpr int sLINEMAX = 4096;   // logical line buffer size (without terminator)
constexpr int sNAMEMAX = 31;     // significant characters of a name
constexpr int sSTKMAX = 32;      // conditional-compilation levels (ifstack size)
constexpr int sDEF_LITMAX = 500; // initial literal-queue cells
constexpr int sMAXARGS = 127;

// ---------------------------------------------------------------------------
// l-value record filled by every expression level.
struct value {
    symbol_t* sym = nullptr;
    std::int64_t constval = 0;
    int tag = 0;
    char ident = 0;       // 1 variable .. 10 function reference (see expression compiler)
    char boolresult = 0;
    char ispacked = 0;
    std::int64_t* arrayidx = nullptr;
};

// l-value idents not held by symbols
enum {
    iARRAYCELL = 5,
    iARRAYCHAR = 6,
    iEXPRESSION = 7,
    iCONSTEXPR = 8,
};

// ---------------------------------------------------------------------------
// Driver settings (reset at the start of every pc_compile, then changed by options).
extern int pc_cellsize;
extern std::int64_t pc_stksize;
extern bool pc_stksize_pragma;   // set by "#pragma dynamic"
// Set by the host around one compilation, kept by the reset: the image takes the stack the size
// report estimates plus its 32-cell margin, where that is above the stack asked for.
extern bool pc_stackfromestimate;
// Set by the host around one compilation, kept by the reset: files inside this folder are named
// relative to it in the debug information, so that a working folder leaves no trace in the image.
extern std::string pc_debugfolder;
extern int litmax;
extern int sc_debug;
extern int pc_optimize;
extern int sc_dataalign;
extern int verbosity;
extern int optproccall;
extern int sc_needsemicolon;
extern char sc_ctrlchar;
extern char sc_ctrlchar_org;
extern int pc_tabsize;
extern int pc_matchedtabsize;
extern int skipinput;
extern std::int64_t pc_amxlimit;
extern std::int64_t pc_amxram;
extern int pc_overlays;
extern int pc_ovl0size[3][2];
extern std::uint64_t pc_cryptkey;
extern int pc_addlibtable;
extern int sc_asmfile;
extern int sc_listing;
extern int sc_makereport;
extern char outfname[256];
extern char binfname[256];
extern char sc_binpath[256];

// Pass state owned by the driver.
extern int sc_status;   // 0 idle, 1 first pass, 2 writing pass, 3 skipping (writing pass)
extern int sc_parsenum;
extern int sc_reparse;
extern int undefined_vars;
extern void* outf;      // assembler text (memory file)

// Parser state (declarations, functions, statements, expressions).
extern symbol_t* curfunc;
extern int lastst;
extern int nestlevel;
extern int rettype;
extern std::int64_t declared;
extern std::int64_t glb_declared;
extern int sc_intest;
extern int pc_sideeffect;
extern int sc_allowproccall;
extern int sc_alignnext;
extern int sc_curstates;
extern int pc_memflags;   // bit 0: the program uses "sleep"
extern int pc_enumsequence;
extern int pc_docexpr;
extern char* pc_deprecate;
extern int wqptr;

// Source files and include stack.
extern void* inpf;
extern void* inpf_org;
extern char* inpfname;
extern short fnumber;
extern short fcurrent;
extern int pc_curline;
extern int listline;
extern int freading;

// Preprocessor.
extern unsigned char* srcline;
extern const unsigned char* lptr;
extern short iflevel;
extern short skiplevel;
extern short icomment;
extern unsigned char ifstack[sSTKMAX];
extern constval_t* curlibrary;
extern int indent_nowarn;

// Lexer.
extern int _lextok;
extern std::int64_t _lexval;
extern char* _lexstr;
extern int _pushed;
extern int _lexnewline;
extern int pc_stmtindent;
extern std::uint64_t pc_indentmask;
extern int pc_indentbits;
extern int sc_allowtags;
extern int sc_rationaltag;
extern int rational_digits;
extern int sc_labnum;

// Literal queue.
extern std::int64_t* litq;
extern int litidx;

// Code pages and UTF-8.
extern char cprootpath[256];
extern short sc_is_utf8;

// ---------------------------------------------------------------------------
// Driver.
int pc_compile(int argc, char* argv[]);
void parse();
int getclassspec(int initialtok, int* fpublic, int* fstatic, int* fstock, int* fconst);
void reduce_referrers();
symbol_t* add_constant(const char* name, std::int64_t val, int vclass, int tag);
int pc_addconstant(const char* name, std::int64_t val, int tag);
char* operator_symname(char* symname, const char* opername, int tag1, int tag2, int numtags, int resulttag);
char* funcdisplayname(char* dest, const char* funcname);
// The name of a tag number, exported or not; "" for an unknown tag.
const char* tag_name(std::int64_t tag);
int constexprpwn(std::int64_t* val, int* tag, symbol_t** symptr);

// Options, response files and usage text.
void parseoptions(int argc, char** argv, char* pname, char* rname, char* codepage);
void parserespf(const char* filename, char* pname, char* rname, char* codepage);
[[noreturn]] void about();
int set_extension(char* filename, const char* extension, int force);

// Source files and include resolution.
void* openqualifiedfile(char* name);
int plungequalifiedfile(char* name);
int plungefile_ex(char* name, int try_currentpath, int try_includepaths, char* result, int resultsize);
int plungefile(char* name, int try_currentpath, int try_includepaths);
int samepath(const char* path1, const char* path2);
void unwind_includestack(); // closes and frees every open include level
void stkidx_reset();
bool leave_sourcefile();     // false when reading has ended for good
int doinclude(const unsigned char* line, int silent); // #include / #tryinclude

// Preprocessor.
void preprocess();
void readline(unsigned char* line, int append);
void stripcom(unsigned char* line);
void substallpatterns(unsigned char* line);
int preproc_expr(std::int64_t* val, int* tag);
const unsigned char* getstring(unsigned char* dest, int max, const unsigned char* line);
extern const unsigned char term_expr[];
// The byte 127 that ends a directive's expression while that expression is compiled
// (null otherwise); a byte 127 anywhere else in the text is a control character.
extern const unsigned char* exprmarker;
bool is_skipping();          // the current line lies in a false conditional section
void preprocess_reset();
int directive();             // runs the directive at lptr; returns the line's result code
int define_macro();          // #define at lptr
int dopragma();              // #pragma at lptr
int is_defined_name(const char* name); // #ifdef / defined: symbol or macro; records misses

// Lexer and literal queue.
int lexinit(int releaseonly);
// Reads a new token (lex without a pushed-back one).
int lex_scan(std::int64_t* lexvalue, char** lexsym);
// The parser asks for most tokens twice (read, push back, read again): the taking back is
// inline, without a call.
inline int lex(std::int64_t* lexvalue, char** lexsym) {
    if (_pushed) {
        _pushed = 0;
        *lexvalue = _lexval;
        *lexsym = _lexstr;
        return _lextok;
    }
    return lex_scan(lexvalue, lexsym);
}
inline void lexpush() {
    _pushed = 1;
}
void lexclr(int clreol);
int lexpeek();
void lexsettoken(int token, const char* str);
int tokeninfo(std::int64_t* val, char** str);
int matchtoken(int token);
int needtoken(int token);
int litadd(std::int64_t value);
// Inserts `count` cells of `value` at `pos`.
void litinsert(std::int64_t value, int pos, std::int64_t count);
void litremove(int pos);
// Data of the function being compiled that has its addresses but is written with the function's
// literals: the queue's cells as they stood, then a run of zeros kept as a count.
struct litplaced_t {
    std::vector<std::int64_t> cells;
    std::int64_t zeros = 0;
};
// Moves the queue's cells, followed by `zeros` zero cells, to the placed data; `glb_declared`
// counts them from now on, so every address taken from the queue stays where it was.
void litplace(std::int64_t zeros);
const std::vector<litplaced_t>& litplaced();
std::int64_t litplacedcells();
void litplaced_clear();
std::int64_t litchar(const unsigned char** lptr, int flags);
void packedstring(const unsigned char* lptr, int flags);
void unpackedstring(const unsigned char* lptr, int flags);
int scanellipsis(const unsigned char* lptr);
// Identifier characters: ASCII letters (isalpha of the "C" locale, which the compiler never
// leaves), '_' and '@', and digits. Inline: the lexer and the peephole optimiser test them
// per character.
inline int alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@';
}
inline int alphanum(int c) {
    return alpha(c) || (c >= '0' && c <= '9');
}
void lex_fetchindent(const unsigned char* start, const unsigned char* end);
int lex_adjusttabsize(int expectedcolumn);
int getlabel();
// Number scanners: characters taken, 0 when the text is not of that form, -1 when
// it starts like one but is malformed.
int scan_number(const unsigned char* s, std::int64_t* value);
int scan_rational(const unsigned char* s, std::int64_t* value);
void scanellipsis_reset();
const char* itoh(std::uint64_t val);
// The digits itoh writes: two per byte of a cell, at most sixteen.
inline int itoh_digits() {
    const int digits = 2 * pc_cellsize;
    return digits > 16 ? 16 : digits < 1 ? 8 : digits;
}

constexpr int RAWMODE = 0x01;  // litchar: no escapes
constexpr int UTF8MODE = 0x02; // litchar: decode UTF-8 in a UTF-8 file

// Code pages and UTF-8.
int cp_path(const char* root, const char* directory);
int cp_set(const char* name);
std::int64_t cp_translate(const unsigned char* string, const unsigned char** endptr);
std::int64_t get_utf8_char(const unsigned char* string, const unsigned char** endptr);
int scan_utf8(void* fp, const char* filename);
void cp_reset(); // identity mapping, two-byte mappings dropped, scan slot released

// Parser (declarations, functions, statements, expressions).
void declglb(char* firstname, int firsttag, int fpublic, int fstatic, int fstock, int fconst);
void declfuncvar(int fpublic, int fstatic, int fstock, int fconst);
void decl_const(int vclass);
void declloc(int fstatic);
int newfunc(char* firstname, int firsttag, int fpublic, int fstatic, int stock);
void funcstub(int fnative);
int declargs(symbol_t* sym, int chkshadow);
void statement(int* lastindent, int allow_decl);
int doexpr(int comma, int chkeffect, int allowarray, int mark_endexpr, int* tag, symbol_t** symptr,
           int chkfuncresult);
int expression(std::int64_t* val, int* tag, symbol_t** symptr, int chkfuncresult, value* lval);
std::int64_t max_stacksize_recurse(symbol_t** sourcesym, symbol_t* sym, std::int64_t basesize, int* pubfuncparams,
                                   int* recursion);
// Forgets the stack walk's per-function results (every pass starts afresh).
void max_stacksize_reset();
// Expressions, calls and declarations, shared with functions and statements.
extern std::int64_t decl_heap;   // heap cells in use by the current expression
extern int bitwise_opercount;
int hier14(value* lval);
int matchtag(int formaltag, int actualtag, int allowcoerce);
std::int64_t array_totalsize(symbol_t* sym);
// oper: the code-generator routine of the operator, null for "=", user_inc/user_dec for "++"/"--".
int check_userop(void (*oper)(void), int tag1, int tag2, int numparam, value* lval, int* resulttag);
void user_inc(void);
void user_dec(void);
int isbinaryop(int tok);
int sc_getstateid(constval_t** automaton, constval_t** state, char* statename);
std::int64_t needsub(int match, constval_t** namelist);
// A size in braces counts bytes; every array, argument and result holds it as whole cells.
std::int64_t packedcells(std::int64_t bytes);
void check_fieldoffsets(constval_t* const names[], int numdim);
void initials(int ident, int packed, int tag, std::int64_t* size, std::int64_t dim[], int numdim, constval_t* dimnames[]);
std::int64_t calc_arraysize(std::int64_t dim[], int numdim, int cur);
std::int64_t calc_array_datasize(symbol_t* sym, std::int64_t* offset);
constval_t* clone_consttable(const constval_t* table);
int getstates(const char* funcname);
statelist_t* attachstatelist(symbol_t* sym, int state_id);
// Clears the expression compiler's counters (heap in use, call nesting); called with the pass counters.
void expr_reset();
// Functions and statements, shared with the expression compiler and the driver.
int test(int label, int parens, int invert);
void destructsymbols(int level);
int operatorname(char* name);
void operatoradjust(int opertok, symbol_t* sym, char* opername, int resulttag);
void sc_attachdocumentation(symbol_t* sym, int declaration);
void pushstk(std::int64_t val);
std::int64_t popstk();
void clearstk();

// Resets every front-end setting, counter and table to its default; frees what the
// previous compilation left. pc_compile calls it first and last.
void front_reset();
void front_cleanup();
