// The compiler driver: settings, the passes over the program, assembling, the size
// report and the clean-up that makes successive compilations independent.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "stvcc/pawn/expr_shared.h"
#include "stvcc/pawn/sc.h"

// Runs one compilation from arguments to binary. pc_compile resets the globals, reads the options,
// joins several sources into one and takes the same input through one or two collecting passes,
// which fill glbtab, and then a writing pass, which sends assembly to outf for assemble to turn
// into the image. Nearly all state is global, so front_reset must come first, resetPassCounters
// before each pass, and the clean-up even after a failure. Fatal errors arrive as pc_exit and
// become the exit code. Stack estimate and size report come last because they need the header size
// and the final code addresses.
int pc_cellsize;
std::int64_t pc_stksize;
bool pc_stksize_pragma;
bool pc_stackfromestimate;
std::string pc_debugfolder;
int sc_debug;
int pc_optimize;
int sc_dataalign;
int verbosity;
int optproccall;
int sc_needsemicolon;
char sc_ctrlchar;
char sc_ctrlchar_org;
int pc_tabsize;
int pc_matchedtabsize;
int skipinput;
std::int64_t pc_amxlimit;
std::int64_t pc_amxram;
int pc_overlays;
// Each entry whose second number is not 0 takes an overlay number ahead of the functions, as
// numberOverlays shows.
int pc_ovl0size[3][2];
std::uint64_t pc_cryptkey;
int pc_addlibtable;
int sc_asmfile;
int sc_listing;
int sc_makereport;
char outfname[256];
char binfname[256];
char sc_binpath[256];

// 1 during the collecting passes, 2 from the end of those passes through the writing pass, 0 after
// a reset.
int sc_status;
int sc_parsenum;
// Asks for another collecting pass. It is cleared at the start of each one, so a request counts
// just for the pass that made it.
int sc_reparse;
int undefined_vars;
void* outf;

namespace {

// Temporary file joining several source files, in a private folder.
struct MergedSource {
    std::string dir;
    std::string file;

    // The file goes first because rmdir removes empty folders only. Clearing the names makes a
    // second call harmless, which matters because pc_compile calls this again after mergeSources
    // has failed and cleaned up itself.
    void remove() {
        if (!file.empty()) std::remove(file.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
        file.clear();
        dir.clear();
    }
};

constexpr int kFirstPassLimit = 2;

// Puts back what one pass over the source changes, so that the next starts from the same state;
// code_idx, for example, returns to 0. It also zeroes freading and pc_curline, so startInput has
// to run after it.
void resetPassCounters() {
    curfunc = nullptr;
    lastst = 0;
    nestlevel = 0;
    rettype = 0;
    litidx = 0;
    litplaced_clear();
    stgidx = 0;
    sc_labnum = 0;
    staging = 0;
    declared = 0;
    glb_declared = 0;
    code_idx = 0;
    ntv_funcid = 0;
    curseg = 0;
    freading = 0;
    pc_curline = 0;
    fnumber = 0;
    fcurrent = 0;
    sc_intest = 0;
    pc_sideeffect = 0;
    pc_stmtindent = 0;
    indent_nowarn = 0;
    sc_allowtags = 1;
    sc_allowproccall = 0;
    sc_alignnext = 0;
    pc_docexpr = 0;
    std::free(pc_deprecate);
    pc_deprecate = nullptr;
    sc_curstates = 0;
    pc_memflags = 0;
    pc_enumsequence = 0;
    wqptr = 0;
    expr_reset();
}

bool folderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes the folder from argv[0] up to its last slash. For "/opt/x/bin/tool" that is "/opt/x/bin/";
// if it has no include folder, "/opt/x/include/" is used and "/opt/x" becomes the root for code
// pages. A bare program name gives no folder, and then no include path or settings file is set up
// here.
void setProgramFolder(const char* argv0) {
    std::string folder;
    if (argv0 != nullptr) {
        folder = argv0;
    } else {
        char cwd[256];
        // The added slash keeps the last folder of the path from being cut off as if it were the
        // program name.
        if (::getcwd(cwd, sizeof cwd) != nullptr) folder = std::string(cwd) + "/";
    }
    std::size_t cut = folder.rfind('/');
    if (cut == std::string::npos) cut = folder.rfind(':');
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    if (folder.empty()) return;
    std::snprintf(sc_binpath, sizeof sc_binpath, "%s", folder.c_str());
    std::string include = folder + "include/";
    std::string root = folder;
    if (!folderExists(include) && folder.back() == '/') {
        std::string parent = folder.substr(0, folder.size() - 1);
        std::size_t slash = parent.rfind('/');
        parent = slash == std::string::npos ? std::string() : parent.substr(0, slash + 1);
        include = parent + "include/";
        root = parent;
    }
    insert_path(include.c_str());
    if (!root.empty() && root.back() == '/') root.pop_back();
    if (!cp_path(root.c_str(), "codepage")) error(109, root.c_str());
}

void deriveFileNames() {
    // The binary name is copied before outfname gets its own extension below. "foo.asm" or "foo"
    // gives "foo.amx", while a chosen "foo.bin" is kept and just the assembly becomes "foo.asm".
    std::snprintf(binfname, sizeof binfname, "%s", outfname);
    char* dot = std::strrchr(binfname, '.');
    bool hasExt = dot != nullptr && dot != binfname && dot[-1] != '/' && std::strchr(dot, '/') == nullptr;
    if (hasExt && strcasecmp(dot, ".asm") == 0) set_extension(binfname, ".amx", 1);
    else if (!hasExt) set_extension(binfname, ".amx", 0);
    set_extension(outfname, sc_listing ? ".lst" : ".asm", 1);
}

// Joins several source files into one temporary file.
void mergeSources(MergedSource& merged) {
    // mkdtemp and mkstemp replace the X characters in place, so both templates must be writable.
    // The folder is open to its owner alone.
    char dirtemplate[] = "/tmp/tessarXXXXXX";
    if (::mkdtemp(dirtemplate) == nullptr) error(100, "tessar");
    merged.dir = dirtemplate;
    std::string filetemplate = merged.dir + "/tessarXXXXXX";
    int fd = ::mkstemp(filetemplate.data());
    if (fd < 0) error(100, filetemplate.c_str());
    ::close(fd);
    // Recorded once the file exists, so that remove() has something to delete from here on. It is
    // opened again by name through pc_createsrc.
    merged.file = filetemplate;
    void* out = pc_createsrc(merged.file.c_str());
    if (out == nullptr) error(100, merged.file.c_str());
    unsigned char line[128];
    for (int i = 0;; ++i) {
        const char* name = get_sourcefile(i);
        if (name == nullptr) break;
        void* in = pc_opensrc(name);
        if (in == nullptr) {
            // error(100) leaves by exception, so the output has to be closed and the temporary
            // files removed before it is raised.
            pc_closesrc(out);
            merged.remove();
            std::snprintf(inpfname, 256, "%s", name);
            error(100, name);
        }
        // The directives before each part let messages name the original file and line instead of
        // the joined one.
        std::string header = std::string("#file \"") + name + "\"\n#line 0\n";
        pc_writesrc(out, reinterpret_cast<const unsigned char*>(header.c_str()));
        bool endsInNewline = true;
        while (pc_readsrc(in, line, sizeof line) != nullptr) {
            pc_writesrc(out, line);
            std::size_t len = std::strlen(reinterpret_cast<char*>(line));
            // A long line arrives in pieces of at most 127 characters, so the last piece decides.
            // Without a final newline the next "#file" would end up on the same line as this
            // file's last text.
            endsInNewline = len > 0 && line[len - 1] == '\n';
        }
        if (!endsInNewline) pc_writesrc(out, reinterpret_cast<const unsigned char*>("\n"));
        pc_closesrc(in);
    }
    pc_closesrc(out);
}

void addPredefinedNames() {
    append_constval(&tagname_tab, "_", 0, 0);
    append_constval(&tagname_tab, "bool", kBoolTag, 0);
    const cell cellbits = 8 * pc_cellsize;
    add_constant("true", 1, S_GLOBAL, kBoolTag);
    add_constant("false", 0, S_GLOBAL, kBoolTag);
    add_constant("EOS", 0, S_GLOBAL, 0);
    add_constant("cellbits", cellbits, S_GLOBAL, 0);
    // The shift is done unsigned, since a signed one would overflow with 64-bit cells. For 32 bits
    // this gives 2147483647, and cellmin below gives -2147483648.
    add_constant("cellmax", static_cast<cell>((ucell{1} << (cellbits - 1)) - 1), S_GLOBAL, 0);
    add_constant("cellmin", static_cast<cell>(ucell{0} - (ucell{1} << (cellbits - 1))), S_GLOBAL, 0);
    add_constant("charbits", 8, S_GLOBAL, 0);
    add_constant("charmin", 0, S_GLOBAL, 0);
    add_constant("charmax", 255, S_GLOBAL, 0);
    // One byte less than a cell: with 32-bit cells (1 << 24) - 1 = 16777215.
    add_constant("ucharmax", static_cast<cell>((ucell{1} << (cellbits - 8)) - 1), S_GLOBAL, 0);
    add_constant("__line", 0, S_GLOBAL, 0);
    // Maps the bits of sc_debug back to a level: 0 and 1 stay as they are, 3 becomes 2. "-d2" and
    // "-d3" therefore look the same to a script.
    add_constant("debug", (sc_debug & 3) == 3 ? 2 : (sc_debug & 1), S_GLOBAL, 0);
    add_constant("overlaysize", pc_overlays, S_GLOBAL, 0);
    append_constval(&sc_automaton_tab, "", 0, 0);
}

void includePrefix(char* pname) {
    if (pname[0] == '\0') return;
    char name[256 + 8];
    std::snprintf(name, sizeof name, "%s", pname);
    int ok = std::strchr(name, '/') == nullptr ? plungefile(name, 0, 1) : plungequalifiedfile(name);
    // A missing "default.inc" is accepted because it is the built-in default; a prefix file the
    // user named must exist.
    if (!ok && std::strcmp(pname, "default.inc") != 0) error(100, pname);
}

// Looks through the names noted as undefined during the pass. One that has since turned out to be
// a declared function was met too early, so a message is given for it and another pass is
// requested.
void checkUndefinedTests() {
    bool warned = false;
    for (int i = 0;; ++i) {
        int line = 0;
        const char* name = get_undefsymbol(i, &line);
        if (name == nullptr) break;
        symbol_t* sym = findglb(name, 0);
        if (sym != nullptr && sym->kind == K_FUNCTN && (sym->usage & U_DECLARED) != 0) {
            // sc_status is 2 just around the message and goes back to 1, because pc_compile is
            // still in its collecting loop.
            sc_status = 2;
            errorset(4, line);
            error(208, name);
            sc_status = 1;
            warned = true;
        }
    }
    if (warned) sc_reparse = 1;
}

bool anyUndefinedGlobal() {
    for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
        // The range test relies on the variable and array kinds being numbered without a gap from
        // K_VARIABLE to K_REFARRAY.
        if (sym->kind >= K_VARIABLE && sym->kind <= K_REFARRAY) {
            if ((sym->usage & (U_READ | U_WRITTEN)) != 0 && (sym->usage & U_DEFINED) == 0) return true;
        } else if (sym->kind == K_FUNCTN && (sym->usage & U_DECLARED) == 0) {
            return true;
        }
    }
    return false;
}

// Numbers run on from the used pc_ovl0size entries. With two of those, the first function gets 2;
// if it has two states they get 3 and 4, and the next function 5. Functions that are neither read
// nor public, natives and undefined ones get no number.
void numberOverlays() {
    int number = 0;
    for (auto& ovl : pc_ovl0size)
        if (ovl[1] != 0) ++number;
    for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
        if (sym->kind != K_FUNCTN || sym->parent != nullptr) continue;
        if ((sym->usage & U_DEFINED) == 0 || (sym->usage & U_NATIVE) != 0) continue;
        if ((sym->usage & (U_READ | U_PUBLIC)) == 0) continue;
        // "entry" keeps the index it has, but its states below are still numbered.
        if (std::strcmp(sym->name, "entry") != 0) sym->index = number++;
        // The walk starts at next because the first element is just the list head.
        if (sym->states != nullptr)
            for (statelist_t* st = sym->states->next; st != nullptr; st = st->next) st->overlay = number++;
    }
}

// The stack estimate: the largest stack need along a chain of callers. The walk is memoised (a
// second walk would find no recursion) and may warn, so a compilation makes it once.
struct StackEstimate {
    // The least an estimate can be: estimateStack adds the same 2 to every result.
    std::int64_t cells = 2;
    bool recursion = false;
};

StackEstimate estimateStack() {
    StackEstimate e;
    if (glbtab.next == nullptr) return e;
    int functions = 0;
    for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next)
        if (sym->kind == K_FUNCTN && (sym->usage & U_NATIVE) == 0) ++functions;
    // Room for every function that is not native, plus one: enough for a chain of callers in which
    // no function repeats.
    auto** path = static_cast<symbol_t**>(std::calloc(static_cast<std::size_t>(functions) + 1, sizeof(symbol_t*)));
    if (path == nullptr) error(103);
    std::int64_t largest = 0;
    int pubparams = 0;
    int recursion = 0;
    for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
        if (sym->kind != K_FUNCTN || (sym->usage & U_NATIVE) != 0) continue;
        path[0] = sym;
        std::int64_t size = max_stacksize_recurse(path, sym, 0, &pubparams, &recursion);
        if (size > largest) largest = size;
    }
    std::free(path);
    // A deepest chain of 40 cells and pubparams of 3 give 40 + 3 + 2 = 45 cells.
    e.cells = largest + pubparams + 2;
    e.recursion = recursion != 0;
    return e;
}

// What the size report tells, worked out apart from its printing so the stack can be sized from
// the estimate before the report runs.
struct SizeFigures {
    cell largestOverlay = 0;
    // Points at the symbol's own name, so it is valid while that symbol stays in glbtab.
    const char* largestName = "";
    cell total = 0;
    cell datastack = 0;
    bool over = false;  // beyond the memory the program may take

    // Error 112, which the report raises after printing.
    bool overlayTooLarge() const { return pc_overlays > 1 && largestOverlay > pc_overlays; }
};

// Uses the stack size in force at the time of the call. stackFromEstimate therefore sees the old
// size, and sizeReport the one that was finally given to the image.
SizeFigures sizeFigures(cell headersize) {
    SizeFigures f;
    if (pc_overlays > 0) {
        for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
            if (sym->kind != K_FUNCTN || (sym->usage & U_NATIVE) != 0) continue;
            if ((sym->usage & (U_READ | U_PUBLIC)) == 0) continue;
            if ((sym->usage & U_PUBLIC) != 0 && (sym->usage & U_DEFINED) == 0) continue;
            if (sym->code_end - sym->address > f.largestOverlay) {
                f.largestOverlay = sym->code_end - sym->address;
                f.largestName = sym->name;
            }
        }
    }
    // With pc_overlays 1 the largest overlay has to fit, above 1 the value is itself the size set
    // aside for overlays, and with 0 all code counts.
    cell codesize = pc_overlays == 1 ? f.largestOverlay : pc_overlays > 1 ? pc_overlays : code_idx;
    cell size = headersize + codesize;
    // Stack and globals are counted in cells: 4096 + 100 cells of 4 bytes make 16784 bytes.
    f.datastack = (pc_stksize + glb_declared) * pc_cellsize;
    // Without a separate data memory, everything counts against pc_amxlimit. With one, data and
    // stack are held against pc_amxram and just header and code against pc_amxlimit. Reaching a
    // limit exactly already counts as over.
    if (pc_amxram == 0) {
        f.total = size + f.datastack;
        f.over = pc_amxlimit > 0 && f.total >= pc_amxlimit;
    } else {
        f.total = size;
        f.over = f.datastack >= pc_amxram || (pc_amxlimit > 0 && size >= pc_amxlimit);
    }
    return f;
}

// The stack a second compilation with "-S<estimate + 32>" would give the image, when the host
// asks for it (pc_stackfromestimate): that compilation would differ from this one only in the
// stack size, which nothing before the assembler reads. 0 when this image stands as it is: the
// estimate is unknown or within the stack, the script set its own size (which would win again),
// or this image fails the size report, whose messages are then the ones the host sees.
std::int64_t stackFromEstimate(cell headersize, const StackEstimate& e) {
    if (!pc_stackfromestimate || pc_stksize_pragma) return 0;
    // With a stack of 4096 cells, an estimate of 4064 gives 4096 and changes nothing, while 4065
    // gives 4097 and enlarges the stack.
    if (e.recursion || (pc_memflags & 1) != 0 || e.cells < 2 || e.cells + 32 <= pc_stksize) return 0;
    if (const SizeFigures f = sizeFigures(headersize); f.over || f.overlayTooLarge()) return 0;
    // The host reads the estimate into an int; a larger one asks for the largest stack it can.
    constexpr std::int64_t kLargest = std::numeric_limits<int>::max() - 32;
    // The cap is 32 below the largest int, so that adding 32 here still fits one.
    return std::min(e.cells, kLargest) + 32;
}

void sizeReport(cell headersize, const StackEstimate& e) {
    const SizeFigures f = sizeFigures(headersize);
    // The table is printed on request, or when space is short. A stack raised by stackFromEstimate
    // is normally exactly e.cells + 32, so this test then holds and the table appears.
    if ((sc_debug & 2) != 0 || verbosity > 1 || f.over || e.cells + 32 >= pc_stksize) {
        if (warnnum > 0) pc_printf("\n");
        pc_printf("Header size:       %8lu bytes\n", static_cast<unsigned long>(headersize));
        pc_printf("Code size:         %8lu bytes\n", static_cast<unsigned long>(code_idx));
        if (pc_overlays == 1)
            pc_printf("Largest overlay:   %8lu bytes\n", static_cast<unsigned long>(f.largestOverlay));
        else if (pc_overlays > 1)
            pc_printf("Max. overlay size: %8lu bytes; largest overlay=%ld bytes\n", static_cast<unsigned long>(pc_overlays),
                      static_cast<long>(f.largestOverlay));
        pc_printf("Data size:         %8lu bytes\n", static_cast<unsigned long>(pc_cellsize * glb_declared));
        pc_printf("Stack/heap size:   %8lu bytes; ", static_cast<unsigned long>(pc_cellsize * pc_stksize));
        pc_printf("estimated max. use");
        if (e.recursion) pc_printf(": unknown, due to recursion\n");
        else if ((pc_memflags & 1) != 0) pc_printf(": unknown, due to \"sleep\" instruction\n");
        else
            pc_printf("=%lu cells (%lu bytes)\n", static_cast<unsigned long>(e.cells),
                      static_cast<unsigned long>(e.cells * pc_cellsize));
        pc_printf("Total requirements:%8lu bytes", static_cast<unsigned long>(f.total));
        if (pc_amxram > 0) pc_printf(" plus %lu bytes for data/stack", static_cast<unsigned long>(f.datastack));
        pc_printf("\n");
    }
    if (f.overlayTooLarge()) {
        char name[64];
        funcdisplayname(name, f.largestName);
        error(112, name, static_cast<long long>((f.largestOverlay - pc_overlays) * pc_cellsize));
    }
    if (f.over) error(106, static_cast<long long>(pc_amxram + pc_amxlimit));
}

// Runs the clean-up steps; a message raised by one (the warning stack) must not
// leave the others undone.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (const pc_exit&) {
    }
}

}  // namespace

// Sets the defaults before any option is read. Pointers such as inpfname and litq are simply set
// to null, so front_cleanup must already have freed those of an earlier run. pc_stackfromestimate
// and pc_debugfolder are left alone, which lets the host set them before the call.
void front_reset() {
    pc_cellsize = 4;
    pc_stksize = 4096;
    pc_stksize_pragma = false;
    litmax = sDEF_LITMAX;
    sc_debug = 1;
    pc_optimize = 1;
    sc_dataalign = 4;
    verbosity = 1;
    optproccall = 1;
    sc_needsemicolon = 0;
    sc_ctrlchar = '\\';
    sc_ctrlchar_org = '\\';
    pc_tabsize = 8;
    pc_matchedtabsize = 0;
    skipinput = 0;
    pc_amxlimit = 0;
    pc_amxram = 0;
    pc_overlays = 0;
    std::memset(pc_ovl0size, 0, sizeof pc_ovl0size);
    pc_cryptkey = 0;
    pc_addlibtable = 1;
    sc_asmfile = 0;
    sc_listing = 0;
    sc_makereport = 0;
    outfname[0] = '\0';
    binfname[0] = '\0';
    errfname[0] = '\0';
    sc_binpath[0] = '\0';
    sc_status = 0;
    sc_parsenum = 0;
    sc_reparse = 0;
    undefined_vars = 0;
    outf = nullptr;
    inpf = nullptr;
    inpf_org = nullptr;
    inpfname = nullptr;
    litq = nullptr;
    sc_rationaltag = 0;
    rational_digits = 0;
    curlibrary = nullptr;
    listline = -1;
    sc_is_utf8 = 0;
    resetPassCounters();
    cp_reset();
    cprootpath[0] = '\0';
    scanellipsis_reset();
    preprocess_reset();
}

// Frees what a compilation holds and sets the pointers to null, so running it twice does no harm.
// It may be reached after a failure at any point, when some of them are still null; free accepts
// that.
void front_cleanup() {
    std::free(inpfname);
    inpfname = nullptr;
    std::free(litq);
    litq = nullptr;
    litidx = 0;
    litplaced_clear();
    unwind_includestack();
    lexinit(1);
    clearstk();
    std::free(pc_deprecate);
    pc_deprecate = nullptr;
    curlibrary = nullptr;
    cp_reset();
}

int pc_compile(int argc, char* argv[]) {
    int jmpcode = 0;
    char pname[256] = "default.inc";
    char rname[256] = "";
    char codepage[12] = "";
    void* binf = nullptr;
    void* passstart = nullptr;
    cell headersize = 0;
    std::optional<StackEstimate> estimate;  // made once, when the stack is sized from it
    MergedSource merged;
    std::string mainname;

    front_reset();
    backend_reset();
    errorset(0, 0);
    errorset(3, 0);
    try {
        if (!lexinit(0)) error(103);
        pc_clearpossrc();
        inpfname = static_cast<char*>(std::calloc(256, 1));
        litq = static_cast<cell*>(std::malloc(sizeof(cell) * static_cast<std::size_t>(litmax)));
        if (inpfname == nullptr || litq == nullptr) error(103);
        if (!phopt_init()) error(103);

        setProgramFolder(argc > 0 ? argv[0] : nullptr);
        delete_sourcefiletable();
        if (sc_binpath[0] != '\0') {
            char cfg[300];
            std::snprintf(cfg, sizeof cfg, "%s%c.cfg", sc_binpath, '/');
            // Read before the command line, so that the user's own options override the settings
            // file.
            if (::access(cfg, R_OK) == 0) parserespf(cfg, pname, rname, codepage);
        }
        parseoptions(argc, argv, pname, rname, codepage);
        // The code below uses get_sourcefile(0) without a test, so it relies on about() not
        // returning.
        if (get_sourcefile(0) == nullptr) about();
        // A report asked for without a name borrows that of the output: "foo.asm" gives "foo.xml".
        if (sc_makereport && rname[0] == '\0') {
            const char* base = outfname;
            if (base[0] == '\0') {
                base = get_sourcefile(0);
                if (const char* slash = std::strrchr(base, '/')) base = slash + 1;
            }
            std::snprintf(rname, sizeof rname, "%s", base);
            set_extension(rname, ".xml", 1);
        }
        if (pc_cryptkey != 0 && pc_cellsize < 4) error(104, "-k", "cell size < 32-bits");

        deriveFileNames();
        if (errfname[0] != '\0') std::remove(errfname);
        // Remembers the values the options chose. A directive in the source may change them during
        // a pass, and restoreSettings brings them back before the next.
        sc_ctrlchar_org = sc_ctrlchar;
        const int saved_needsemicolon = sc_needsemicolon;
        const int saved_tabsize = pc_tabsize;
        if (!cp_set(codepage)) error(108, codepage);

        if (get_sourcefile(1) != nullptr) {
            mergeSources(merged);
            mainname = merged.file;
        } else {
            mainname = get_sourcefile(0);
        }
        std::snprintf(inpfname, 256, "%s", mainname.c_str());
        inpf_org = pc_opensrc(mainname.c_str());
        if (inpf_org == nullptr) error(100, mainname.c_str());
        freading = 1;

        outf = pc_openasm(outfname);
        if (outf == nullptr) error(103);   // the assembly is kept in memory
        // The binary is opened before any parsing, so a file that cannot be written stops the run
        // early. With an assembly file or a listing as the goal binf stays null.
        if (!sc_asmfile && !sc_listing) {
            binf = pc_openbin(binfname);
            if (binf == nullptr) error(101, binfname);
        }

        addPredefinedNames();

        for (int i = 0; i < skipinput && !pc_eofsrc(inpf_org); ++i) {
            if (pc_readsrc(inpf_org, srcline, sLINEMAX + 1) == nullptr) break;
            pc_curline++;
        }
        // From here on this is the number of lines really skipped, which is smaller if the input
        // ended early. startInput uses it so that line numbers match in every pass.
        skipinput = pc_curline;
        sc_status = 1;
        if (sc_listing) {
            char text[96];
            std::snprintf(text, sizeof text, "#pragma ctrlchar 0x%02x\n#pragma semicolon %s\n",
                          static_cast<unsigned char>(sc_ctrlchar), sc_needsemicolon ? "true" : "false");
            pc_writeasm(outf, text);
            if (pc_matchedtabsize >= 2 && pc_tabsize >= 2) {
                std::snprintf(text, sizeof text, "#pragma tabsize %d\n", pc_tabsize);
                pc_writeasm(outf, text);
            }
            setfiledirect(inpfname);
        }
        // Taken after the skipped lines and used by startInput to rewind, so no pass sees those
        // lines again.
        passstart = pc_getpossrc(inpf_org, nullptr);
        sc_parsenum = 0;

        auto restoreSettings = [&] {
            pc_tabsize = pc_matchedtabsize >= 2 ? pc_matchedtabsize : saved_tabsize;
            sc_ctrlchar = sc_ctrlchar_org;
            sc_needsemicolon = saved_needsemicolon;
        };
        // Rewinds the main input for a new pass. It must follow resetPassCounters, which would
        // otherwise undo freading and pc_curline.
        auto startInput = [&] {
            pc_resetsrc(inpf_org, passstart);
            inpf = inpf_org;
            // The name is made afresh because reading include files may have left a different one
            // in inpfname.
            std::free(inpfname);
            inpfname = duplicatestring(mainname.c_str());
            if (inpfname == nullptr) error(103);
            // The main input is read like any included file: UTF-8 when it is valid UTF-8,
            // a byte-order mark skipped.
            sc_is_utf8 = static_cast<short>(scan_utf8(inpf_org, inpfname));
            freading = 1;
            pc_curline = skipinput;
            lptr = srcline;
            srcline[0] = '\0';
        };

        do {
            reduce_referrers();
            delete_symbols(&glbtab, 0, 1, 0);
            delete_heaplisttable();
            delete_substtable();
            delete_inputfiletable();
            delete_undefsymboltable();
            restoreSettings();
            resetPassCounters();
            errorset(0, 0);
            startInput();
            sc_reparse = 0;
            sc_status = 1;
            insert_inputfile(inpfname);
            includePrefix(pname);
            preprocess();
            parse();
            // Raised after parse, so the first pass runs with 0. It is then 1, which allows one
            // repeat; after that it is 2 and the loop ends whatever sc_reparse says.
            sc_parsenum++;
            checkUndefinedTests();
            unwind_includestack();
            // One more pass makes every tag known before its use. A request from the
            // repeated pass cannot be met by repeating again (a function defined and
            // later declared native is dropped between passes), so it is not heeded.
        } while (sc_reparse && sc_parsenum < kFirstPassLimit);

        // Judged after the last collecting pass, when all declarations have been seen, and before
        // the writing pass starts.
        undefined_vars = anyUndefinedGlobal() ? 1 : 0;
        sc_status = 2;
        state_conflict(&glbtab);
        if (sc_makereport) write_docreport(rname);

        // A listing is finished after the collecting passes. Otherwise the source is read once
        // more, with the tables and counters reset as before, but with the symbols now known.
        if (!sc_listing) {
            delete_substtable();
            delete_inputfiletable();
            delete_undefsymboltable();
            litarray_deleteall();
            restoreSettings();
            resetPassCounters();
            errorset(0, 0);
            startInput();
            if (!lexinit(0)) error(103);
            lptr = srcline;
            sc_status = 2;
            int lbl_nostate = 0, lbl_ignorestate = 0;
            writeleader(&glbtab, &lbl_nostate, &lbl_ignorestate);
            reduce_referrers();
            if (pc_overlays > 0) numberOverlays();
            writestatetables(&glbtab, lbl_nostate, lbl_ignorestate);
            delete_symbols(&glbtab, 0, 1, 0);
            insert_dbgfile(inpfname);
            insert_inputfile(inpfname);
            includePrefix(pname);
            preprocess();
            parse();
            writetrailer();
            if (!testsymbols(&glbtab, 0, 1, 0)) error(13);
        }
    } catch (const pc_exit& exit) {
        // Control goes on to the ending below, so success and failure share the same closing and
        // clean-up.
        jmpcode = exit.code;
    }

    // Ending: close the input, assemble when everything went well, close the outputs.
    if (inpf != nullptr && inpf != inpf_org) pc_closesrc(inpf);
    inpf = nullptr;
    // errnum is tested as well as jmpcode because ordinary errors are counted without ending the
    // run.
    if (!sc_asmfile && !sc_listing && jmpcode == 0 && errnum == 0 && outf != nullptr) {
        try {
            pc_resetasm(outf);
            headersize = assemble(binf, outf);
            if (pc_stackfromestimate && errfname[0] == '\0') {
                // Kept for the size report, since the walk behind it may be made just once per
                // compilation.
                estimate = estimateStack();
                if (const std::int64_t stack = stackFromEstimate(headersize, *estimate); stack > 0) {
                    // Set before restack_image and kept afterwards, so the size report shows the
                    // stack the image really has.
                    pc_stksize = stack;
                    restack_image(binf);
                }
            }
        } catch (const pc_exit& exit) {
            jmpcode = exit.code;
        }
    }
    // The flag is true when the assembly was just a step on the way to the binary, and false when
    // it is the result the user asked for.
    if (outf != nullptr) pc_closeasm(outf, !(sc_asmfile || sc_listing));
    outf = nullptr;
    // errnum is read after assembling, so errors raised there also mark the binary as failed.
    if (binf != nullptr) pc_closebin(binf, errnum != 0);

    if (errnum == 0 && errfname[0] == '\0' && jmpcode == 0) {
        try {
            // Has to come before the clean-up, because the figures and the estimate are read from
            // the symbols in glbtab.
            sizeReport(headersize, estimate ? *estimate : estimateStack());
        } catch (const pc_exit& exit) {
            jmpcode = exit.code;
        }
    }

    merged.remove();
    // Each step is guarded on its own, so a pc_exit from one does not keep the rest from running.
    guarded([] { unwind_includestack(); });
    if (inpf_org != nullptr) pc_closesrc(inpf_org);
    inpf_org = nullptr;
    guarded([] { front_cleanup(); });
    guarded([] { phopt_cleanup(); });
    guarded([] { stgbuffer_cleanup(); });
    guarded([] { clear_warningstack(); });
    guarded([] { backend_cleanup(); });

    // Counted errors decide the result first: it is 1 whatever jmpcode holds. Warnings are
    // reported but do not change the returned code.
    if (errnum > 0) {
        if (errfname[0] == '\0') pc_printf("\n%d Error%s.\n", errnum, errnum > 1 ? "s" : "");
        return 1;
    }
    if (warnnum > 0 && errfname[0] == '\0') pc_printf("\n%d Warning%s.\n", warnnum, warnnum > 1 ? "s" : "");
    return jmpcode;
}
