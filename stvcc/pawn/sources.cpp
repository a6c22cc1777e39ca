// Source files and include resolution: opening a file under its candidate names,
// the search of the current folder and the include paths, the include stack and
// the include directives with their once-guards.
#include <cstdlib>
#include <cstring>
#include <string>

#include "stvcc/pawn/inputpaths.h"
#include "stvcc/pawn/sc.h"

// Turns an include directive into a switch of the input stream and switches back when that file
// ends. doinclude parses the name and checks its once-guard, plungefile_ex searches the candidate
// folders, and plungequalifiedfile saves the reader's state on a private stack before making the
// opened file current. leave_sourcefile restores that state at the end of a file, and
// unwind_includestack discards the levels still saved. The push order in plungequalifiedfile and
// the pop orders in the other two must mirror each other exactly.
void* inpf;
void* inpf_org;
char* inpfname;
short fnumber;
short fcurrent;
int pc_curline;
int listline;

namespace {

constexpr int kPathMax = 255;
// Number of cells plungequalifiedfile pushes per include; a value added there needs this count and
// both pop sequences changed with it.
constexpr int kCellsPerLevel = 8;

// Pointers and plain numbers share this one cell array, so an entry's meaning comes only from its
// position within its level.
cell* stack;
int stkidx;
int stktop;

void pushstk_include(cell value) {
    if (stkidx >= stktop) {
        int newtop = stktop == 0 ? 16 : stktop * 2;
        auto* grown = static_cast<cell*>(std::realloc(stack, sizeof(cell) * static_cast<std::size_t>(newtop)));
        if (grown == nullptr) error(102, "parser stack");
        stack = grown;
        stktop = newtop;
    }
    stack[stkidx++] = value;
}

cell popstk_include() {
    // An empty stack gives -1, which cellptr turns into a null pointer and leave_sourcefile takes
    // as the end of reading.
    if (stkidx == 0) return -1;
    return stack[--stkidx];
}

cell ptrcell(const void* p) {
    return static_cast<cell>(reinterpret_cast<std::intptr_t>(p));
}

template <typename T>
T* cellptr(cell c) {
    return c == -1 ? nullptr : reinterpret_cast<T*>(static_cast<std::intptr_t>(c));
}

// The once-guard name of an include: "_inc_" and the last name component.
void guardName(const char* name, char* symname) {
    // The guard comes from the name as written, without folder or added extension:
    // "lib/a_samp.inc" gives "_inc_a_samp_inc", but "lib/a_samp" gives "_inc_a_samp". The cut at
    // 30 characters leaves 25 for the file name, so files in different folders, or with long
    // similar names, can share a guard.
    const char* base = std::strrchr(name, '/');
    base = base != nullptr ? base + 1 : name;
    std::string guard = std::string("_inc_") + base;
    if (guard.size() > 30) guard.resize(30);
    std::memcpy(symname, guard.c_str(), guard.size() + 1);
    for (char* p = symname; *p != '\0'; ++p)
        if (!alphanum(static_cast<unsigned char>(*p))) *p = '_';
}

}  // namespace

void stkidx_reset() {
    // Empties the stack but keeps its memory for reuse; closing files and freeing names is the
    // work of unwind_includestack.
    stkidx = 0;
}

void unwind_includestack() {
    // Only saved levels are released here; the current inpf and inpfname are not touched.
    while (stkidx >= kCellsPerLevel) {
        popstk_include(); // pc_curline
        popstk_include(); // fcurrent
        popstk_include(); // icomment
        popstk_include(); // sc_is_utf8
        popstk_include(); // iflevel
        popstk_include(); // curlibrary
        char* name = cellptr<char>(popstk_include());
        void* file = cellptr<void>(popstk_include());
        std::free(name);
        // The main source file is the bottom saved level, and inpf_org still refers to it, so it
        // is not closed here.
        if (file != nullptr && file != inpf_org) pc_closesrc(file);
    }
    stkidx = 0;
    std::free(stack);
    stack = nullptr;
    stktop = 0;
}

void* openqualifiedfile(char* name) {
    // Tried in this order, after the name as given. On success the caller's buffer holds the name
    // that opened, so "a_samp" may come back as "a_samp.inc"; the buffer therefore needs room for
    // 255 characters and the terminator.
    static const char* const extensions[] = {".i", ".inc", ".p", ".pawn"};
    std::size_t len = std::strlen(name);
    for (const char* ext : extensions) {
        if (void* fp = pc_opensrc(name)) return fp;
        std::size_t extlen = std::strlen(ext);
        if (len + extlen > static_cast<std::size_t>(kPathMax)) continue;
        std::memcpy(name + len, ext, extlen + 1);
        void* fp = pc_opensrc(name);
        // Cuts the extension off again so that the next round starts from the bare name.
        name[len] = '\0';
        if (fp != nullptr) {
            std::memcpy(name + len, ext, extlen + 1); // keep the name that opened
            return fp;
        }
    }
    return nullptr;
}

int plungequalifiedfile(char* name) {
    // Opening comes before any push, so a file that isn't found leaves the reader's state
    // unchanged.
    void* fp = openqualifiedfile(name);
    if (fp == nullptr) return 0;
    pushstk_include(ptrcell(inpf));
    pushstk_include(ptrcell(inpfname));
    pushstk_include(ptrcell(curlibrary));
    pushstk_include(iflevel);
    pushstk_include(sc_is_utf8);
    pushstk_include(icomment);
    pushstk_include(fcurrent);
    pushstk_include(pc_curline);
    // The name usually lies in a caller's local buffer, so inpfname gets its own copy, which
    // leave_sourcefile frees.
    inpfname = duplicatestring(name);
    if (inpfname == nullptr) {
        pc_closesrc(fp);
        error(103);
    }
    inpf = fp;
    // fnumber only counts up here and is not restored on leaving, so each opened file gets a fresh
    // number while fcurrent goes back to the includer's.
    fnumber++;
    fcurrent = fnumber;
    pc_curline = 0;
    icomment = 0;
    insert_dbgfile(inpfname);
    insert_inputfile(inpfname);
    setfiledirect(inpfname);
    listline = -1;
    sc_is_utf8 = static_cast<short>(scan_utf8(inpf, name));
    return 1;
}

int plungefile_ex(char* name, int try_currentpath, int try_includepaths, char* result, int resultsize) {
    // With a result buffer this is only a probe: the file is opened, closed again and its full
    // name copied out, with no change to the include stack. Without one, the first match becomes
    // the current input.
    char path[kPathMax + 1 + 8];
    auto attempt = [&](const char* candidate) -> int {
        if (std::strlen(candidate) > static_cast<std::size_t>(kPathMax)) return 0;
        // Works on a copy because openqualifiedfile may append an extension, and later candidates
        // need the original name.
        char buffer[kPathMax + 1 + 8];
        std::snprintf(buffer, sizeof buffer, "%s", candidate);
        if (result == nullptr) return plungequalifiedfile(buffer);
        void* fp = openqualifiedfile(buffer);
        if (fp == nullptr) return 0;
        pc_closesrc(fp);
        if (resultsize > 0) {
            std::strncpy(result, buffer, static_cast<std::size_t>(resultsize - 1));
            result[resultsize - 1] = '\0';
        }
        return 1;
    };

    int found = 0;
    if (try_currentpath) {
        // The current folder is that of the file being read, not the process's: "core.inc"
        // included from "src/main.p" is tried as "src/core.inc".
        const char* slash = inpfname != nullptr ? std::strrchr(inpfname, '/') : nullptr;
        if (slash != nullptr) {
            std::size_t dirlen = static_cast<std::size_t>(slash - inpfname) + 1;
            if (dirlen + std::strlen(name) <= static_cast<std::size_t>(kPathMax)) {
                std::memcpy(path, inpfname, dirlen);
                std::strcpy(path + dirlen, name);
                found = attempt(path);
            }
        } else {
            found = attempt(name);
        }
        if (!try_includepaths) return found;
    }
    if (!try_currentpath && !try_includepaths) return 0;
    if (name[0] == '/') return found;
    if (found) return 1;
    for (int i = 0;; ++i) {
        const char* dir = get_path(i);
        if (dir == nullptr) break;
        if (std::strlen(dir) + std::strlen(name) >= 256) continue;
        // Joined without a separator, so a folder from get_path has to end in its own slash.
        std::string candidate = std::string(dir) + name;
        if (attempt(candidate.c_str())) return 1;
    }
    return 0;
}

int plungefile(char* name, int try_currentpath, int try_includepaths) {
    return plungefile_ex(name, try_currentpath, try_includepaths, nullptr, 0);
}

// Normalises by text alone, without asking the file system: "inc/../lib/./a.inc" becomes
// "lib/a.inc". Returns false when ".." climbs above the start or the path has more than 64
// components.
bool path_key(const char* path, std::string& key) {
    key.clear();
    if (path[0] == '/') key.push_back('/');
    const std::size_t root = key.size();
    std::size_t starts[65];
    int count = 0;
    const char* p = path;
    while (*p != '\0') {
        const char* end = p;
        while (*end != '\0' && *end != '/') ++end;
        std::size_t len = static_cast<std::size_t>(end - p);
        if (len == 2 && p[0] == '.' && p[1] == '.') {
            if (count == 0) return false;
            key.resize(starts[--count]);
        } else if (len > 0 && !(len == 1 && p[0] == '.')) {
            if (count == 64) return false;
            // Recorded before the slash is added, so a later ".." removes the component together
            // with its separator.
            starts[count++] = key.size();
            if (key.size() > root) key.push_back('/');
            key.append(p, len);
        }
        p = *end == '/' ? end + 1 : end;
    }
    return true;
}

int samepath(const char* path1, const char* path2) {
    // Paths that can't be compared by text, such as a relative and an absolute one, count as the
    // same, so doinclude reports no clash on a mere guess.
    if ((path1[0] == '/') != (path2[0] == '/')) return 1;
    std::string a, b;
    if (!path_key(path1, a) || !path_key(path2, b)) return 1;
    return a == b ? 1 : 0;
}

bool leave_sourcefile() {
    // The main file stays open here, since inpf_org still refers to it.
    if (inpf != nullptr && inpf != inpf_org) pc_closesrc(inpf);
    inpf = nullptr;
    // Status 3 means a part of the source is still being skipped in the writing pass, so its
    // closing brace was never reached in this file.
    if (sc_status == 3) error(1, "}", "-end of file-");
    if (stkidx == 0) return false;
    cell line = popstk_include();
    if (line == -1) return false;
    pc_curline = static_cast<int>(line);
    fcurrent = static_cast<short>(popstk_include());
    icomment = static_cast<short>(popstk_include());
    sc_is_utf8 = static_cast<short>(popstk_include());
    iflevel = static_cast<short>(popstk_include());
    // Conditionals the included file left open are dropped, and skipping is level with the
    // includer's own nesting again.
    skiplevel = iflevel;
    curlibrary = cellptr<constval_t>(popstk_include());
    std::free(inpfname);
    inpfname = cellptr<char>(popstk_include());
    inpf = cellptr<void>(popstk_include());
    insert_dbgfile(inpfname);
    setfiledirect(inpfname);
    listline = -1;
    return true;
}

int doinclude(const unsigned char* line, int silent) {
    const unsigned char* p = line;
    while (*p != '\0' && *p <= ' ') ++p;
    // Stays zero for a name without quotes or brackets, which then runs to the end of the line
    // with trailing blanks trimmed.
    char close = '\0';
    bool angled = false;
    if (*p == '"') {
        close = '"';
        ++p;
    } else if (*p == '<') {
        close = '>';
        angled = true;
        ++p;
    }
    while (*p != '\0' && *p <= ' ') ++p;
    char name[kPathMax + 1 + 8];
    int i = 0;
    while (*p != '\0' && static_cast<char>(*p) != close && *p != '\n' && i < kPathMax) name[i++] = static_cast<char>(*p++);
    while (i > 0 && static_cast<unsigned char>(name[i - 1]) <= ' ') --i;
    name[i] = '\0';
    if (close != '\0') {
        // skip any characters beyond the 255 taken
        while (*p != '\0' && static_cast<char>(*p) != close && *p != '\n') ++p;
        if (static_cast<char>(*p) != close) {
            error(37);
            return 4;
        }
        ++p;
    } else {
        while (*p != '\0' && *p != '\n') ++p;
    }
    while (*p != '\0' && *p <= ' ') ++p;
    // Extra text after the name is reported, but the include still goes ahead.
    if (*p != '\0') error(38);

    char symname[sNAMEMAX + 1];
    guardName(name, symname);
    char resolved[256];
    // The guard exists, so nothing is read again. The name is only resolved, to tell a plain
    // repeat, which is silent, from a different file with the same guard: "x/util.inc" and
    // "y/util.inc" both give "_inc_util_inc", and the second is reported and left out.
    if (symbol_t* sym = findglb(symname, 0); sym != nullptr) {
        const char* recorded = get_inputfile(sym->file);
        if (!plungefile_ex(name, !angled, 1, resolved, sizeof resolved)) return 4;
        if (recorded == nullptr || samepath(recorded, resolved)) return 4;
        error(239, symname, recorded, resolved);
        return 4;
    }
    // Catches one file reached under two guards, such as "a_samp" and "a_samp.inc"; it is reported
    // but still read. This has to precede plungefile, which hands the new path to
    // insert_inputfile, after which the lookup could match the file itself.
    if (plungefile_ex(name, !angled, 1, resolved, sizeof resolved)) {
        if (const char* opened = find_inputfile_samepath(resolved)) error(240, opened, name);
    }
    if (plungefile(name, !angled, 1)) {
        // Added before any line of the new file is processed, so a file that includes itself under
        // the same name is stopped by the check above.
        add_constant(symname, 1, S_GLOBAL, 0);
    } else if (!silent) {
        error(100, name);
    }
    return 4;
}
