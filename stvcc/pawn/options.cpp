// Command-line options, response files and file-name extensions.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stvcc/pawn/sc.h"

namespace {

// The value of an option starts after its letter; one ":" or "=" may separate them.
const char* optionValue(const char* option) {
    // At most one separator is skipped, so "-d=2" and "-d2" both give "2", while "-o==x" gives
    // "=x". The result points into the argument itself and may be an empty string.
    if (*option == ':' || *option == '=') ++option;
    return option;
}

// Reading stops at the first character that is no digit, and a missing number gives 0. The
// callers' range checks therefore also catch an absent value: "-S" alone yields 0, which is below
// 33.
long long decimal(const char* text) {
    return std::strtoll(text, nullptr, 10);
}

// max counts characters without the terminator, so dest needs max + 1 bytes: 255 goes with the
// 256-byte names, 11 with the 12-byte codepage. Longer text is cut without a message.
void copyCut(char* dest, const char* src, std::size_t max) {
    std::size_t len = std::strlen(src);
    if (len > max) len = max;
    std::memcpy(dest, src, len);
    dest[len] = '\0';
}

// The last dot counts when a name stands before it and no slash after it. "dir/x.tar.p" gives
// ".p", while "dir/.cfg" and "a.b/c" have no extension. *dot is written just when the result is
// true.
bool hasExtension(const char* name, const char** dot) {
    const char* last = std::strrchr(name, '.');
    if (last == nullptr || last == name || last[-1] == '/' || std::strchr(last, '/') != nullptr) return false;
    if (dot != nullptr) *dot = last;
    return true;
}

void addIncludePath(const char* value) {
    if (*value == '\0') return;
    std::string path;
    // A leading "~" stands for what get_path(0) returns. If that is "/opt/inc", then "~/lib"
    // becomes "/opt/inc/lib/"; the slash after the tilde is dropped because one has already been
    // added.
    if (*value == '~') {
        const char* own = get_path(0);
        if (own == nullptr) own = "";
        path = own;
        if (!path.empty() && path.back() != '/') path.push_back('/');
        ++value;
        if (*value == '/') ++value;
        path += value;
    } else {
        path = value;
    }
    // The cut comes before the closing slash is added, so that a long path still ends in "/".
    if (path.size() > 255) path.resize(255);
    if (path.empty() || path.back() != '/') path.push_back('/');
    insert_path(path.c_str());
}

void addSourceFile(const char* arg) {
    char name[256 + 8];
    // 253 characters plus ".p" make 255, the longest name set_extension accepts.
    copyCut(name, arg, 253);
    set_extension(name, ".p", 0);
    insert_sourcefile(name);
    // The first source names the output unless "-o" came earlier: "src/foo.p" leads to "foo.asm"
    // in the current folder. Later sources find the name set and keep it.
    if (outfname[0] == '\0') {
        const char* base = std::strrchr(name, '/');
        copyCut(outfname, base != nullptr ? base + 1 : name, 255);
    }
    set_extension(outfname, ".asm", 1);
}

// arg must contain "=", which parseoptions checks before calling; eq is used without a test.
// "size=10" defines size as 10, and "size=" defines it as 0.
void defineConstant(const char* arg) {
    const char* eq = std::strchr(arg, '=');
    std::string name(arg, static_cast<std::size_t>(eq - arg));
    if (name.size() > static_cast<std::size_t>(sNAMEMAX)) {
        error(200, arg, sNAMEMAX);
        name.resize(sNAMEMAX);
    }
    cell value = std::strtoll(eq + 1, nullptr, 10);
    add_constant(name.c_str(), value, S_GLOBAL, 0);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Other characters give their low four bits, so each character of a key shifts in exactly four
    // bits.
    return c & 0x0F;
}

}  // namespace

// Returns 1 when the extension was added and 0 when the name kept its own or would grow past 255
// characters. filename must be a buffer of at least 256 bytes, since the text is changed in place.
int set_extension(char* filename, const char* extension, int force) {
    const char* dot = nullptr;
    if (hasExtension(filename, &dot)) {
        if (!force) return 0;
        filename[dot - filename] = '\0';
    }
    std::size_t len = std::strlen(filename);
    std::size_t extlen = std::strlen(extension);
    if (len + extlen > 255) return 0;
    std::memcpy(filename + len, extension, extlen + 1);
    return 1;
}

// Arguments are handled strictly from left to right and stored in globals or the three buffers, so
// a later option overrides an earlier one. The loop starts at 1 because slot 0 holds the program
// name. pname and rname need 256 bytes, codepage 12.
void parseoptions(int argc, char** argv, char* pname, char* rname, char* codepage) {
    for (int arg = 1; arg < argc; ++arg) {
        const char* text = argv[arg];
        if (text == nullptr) continue;
        if (text[0] == '@') {
            // The file's options take effect at this place in the list, before the arguments that
            // follow.
            parserespf(text + 1, pname, rname, codepage);
            continue;
        }
        if (text[0] != '-') {
            // An "=" anywhere makes the argument a constant, so a source path cannot contain one.
            if (std::strchr(text, '=') != nullptr) defineConstant(text);
            else addSourceFile(text);
            continue;
        }
        const char* option = text + 1;
        const char* value;
        switch (*option) {
        case 'A': {
            long long n = decimal(optionValue(option + 1));
            // The check uses the cell size known so far, so "-C" belongs before "-A". With the
            // default of 4 bytes, "-A8" passes and "-A6" is refused.
            if (n < 1 || n % pc_cellsize != 0) about();
            sc_dataalign = static_cast<int>(n);
            break;
        }
        case 'a':
            if (option[1] != '\0') about();
            sc_asmfile = 1;
            // "-v" applies the same cap when sc_asmfile is set, so the order of "-a" and "-v"
            // makes no difference.
            if (verbosity > 1) verbosity = 1;
            break;
        case 'C': {
            long long bits = decimal(optionValue(option + 1));
            if (bits != 16 && bits != 32 && bits != 64) about();
            pc_cellsize = static_cast<int>(bits / 8);
            // Alignment must not be smaller than a cell. The value 4, which is also the default,
            // follows the cell size down as well: "-C16" gives cells of 2 bytes and turns an
            // alignment of 4 into 2.
            if (sc_dataalign < pc_cellsize || sc_dataalign == 4) sc_dataalign = pc_cellsize;
            break;
        }
        case 'c':
            copyCut(codepage, optionValue(option + 1), 11);
            break;
        case 'd':
            value = optionValue(option + 1);
            switch (*value) {
            case '0': sc_debug = 0; break;
            case '1': sc_debug = 1; break;
            case '2': sc_debug = 3; break;
            case '3': sc_debug = 3; pc_optimize = 0; break;
            default: about();
            }
            break;
        case 'e':
            copyCut(errfname, optionValue(option + 1), 255);
            break;
        case 'i':
            addIncludePath(optionValue(option + 1));
            break;
        case 'k':
            // Each digit moves the key up four bits: "1F" gives 1, then 1 * 16 + 15 = 31. The key
            // is not cleared first, so a second "-k" continues the first, and beyond 16 digits the
            // oldest fall out.
            for (value = optionValue(option + 1); *value != '\0'; ++value)
                pc_cryptkey = (pc_cryptkey << 4) | static_cast<std::uint64_t>(hexDigit(*value));
            break;
        case 'l':
            if (option[1] != '\0') about();
            sc_listing = 1;
            break;
        case 'N': {
            value = optionValue(option + 1);
            const char* eq = std::strchr(value, '=');
            if (eq != nullptr) {
                long long index = decimal(eq + 1);
                // Just negative indexes have an effect: "-Nfoo=-3" records foo with -3 and
                // switches pc_addlibtable off.
                if (index < 0) {
                    std::string name(value, static_cast<std::size_t>(eq - value));
                    if (name.size() > static_cast<std::size_t>(sNAMEMAX)) name.resize(sNAMEMAX);
                    append_constval(&ntvindex_tab, name.c_str(), index, 0);
                    pc_addlibtable = 0;
                }
            }
            break;
        }
        case 'O':
            value = optionValue(option + 1);
            if (*value < '0' || *value > '3') about();
            pc_optimize = *value - '0';
            break;
        case 'o':
            copyCut(outfname, optionValue(option + 1), 255);
            break;
        case 'p':
            copyCut(pname, optionValue(option + 1), 255);
            break;
        case 'r':
            // Without a name rname stays empty, and pc_compile later derives one from the output
            // or source name.
            sc_makereport = 1;
            copyCut(rname, optionValue(option + 1), 255);
            if (rname[0] != '\0') set_extension(rname, ".xml", 0);
            break;
        case 'S': {
            long long cells = decimal(optionValue(option + 1));
            if (cells < 33) about();
            // pc_stksize_pragma is left alone, so stackFromEstimate may still raise a size given
            // here.
            pc_stksize = cells;
            break;
        }
        case 's':
            skipinput = static_cast<int>(decimal(optionValue(option + 1)));
            break;
        case 'T':
            break;
        case 't': {
            long long n = decimal(optionValue(option + 1));
            // Values outside 2 to 8 are ignored without a message. Both variables are set because
            // restoreSettings prefers pc_matchedtabsize when it is 2 or more.
            if (n >= 2 && n <= 8) pc_tabsize = pc_matchedtabsize = static_cast<int>(n);
            break;
        }
        case 'V':
            value = optionValue(option + 1);
            if (std::isdigit(static_cast<unsigned char>(*value))) {
                pc_overlays = static_cast<int>(decimal(value));
            } else if (*value == '+' && value[1] == '\0') {
                pc_overlays = 1;
            } else if (*value == '-' && value[1] == '\0') {
                pc_overlays = 0;
            } else if (*value == '\0') {
                pc_overlays = pc_overlays == 0 ? 1 : 0;
            } else {
                about();
            }
            if (pc_cellsize < 8) {
                // Cells of 2 bytes allow 1 << 8 = 256, cells of 4 bytes 1 << 16 = 65536. The cell
                // size in force at this moment decides, so "-C" has to come first.
                long long limit = 1LL << (4 * pc_cellsize);
                if (pc_overlays >= limit) pc_overlays = static_cast<int>(limit);
            }
            break;
        case 'v':
            value = optionValue(option + 1);
            verbosity = std::isdigit(static_cast<unsigned char>(*value)) ? static_cast<int>(decimal(value)) : 2;
            if (sc_asmfile && verbosity > 0) verbosity = 1;
            break;
        case 'w': {
            value = optionValue(option + 1);
            char* end = nullptr;
            long number = std::strtol(value, &end, 10);
            if (*end == '\0') pc_enablewarning(static_cast<int>(number), 2);
            else if (*end == '+') pc_enablewarning(static_cast<int>(number), 1);
            else if (*end == '-') pc_enablewarning(static_cast<int>(number), 0);
            break;
        }
        case 'X':
            if (option[1] == 'D') {
                long long n = decimal(optionValue(option + 2));
                if (n < 65) about();
                pc_amxram = n;
            } else {
                long long n = decimal(optionValue(option + 1));
                if (n < 65) about();
                pc_amxlimit = n;
            }
            break;
        case '\\':
            sc_ctrlchar = '\\';
            break;
        case '^':
            sc_ctrlchar = '^';
            break;
        case ';':
            if (option[1] == '+' && option[2] == '\0') sc_needsemicolon = 1;
            else if (option[1] == '-' && option[2] == '\0') sc_needsemicolon = 0;
            else if (option[1] == '\0') sc_needsemicolon = !sc_needsemicolon;
            else about();
            break;
        case '(':
            // The sense is reversed here: "+" clears optproccall and "-" sets it.
            if (option[1] == '+' && option[2] == '\0') optproccall = 0;
            else if (option[1] == '-' && option[2] == '\0') optproccall = 1;
            else if (option[1] == '\0') optproccall = !optproccall;
            else about();
            break;
        default:
            about();
        }
    }
}

namespace {
// Response files may name further response files; one that names itself (directly
// or in a cycle) would recurse without end.
constexpr int kMaxResponseNesting = 16;
// Counts the response files open inside one another, not those read in total. It outlives a
// compilation, so it must be back at 0 when the outermost file is done.
int responseNesting;
}  // namespace

// Turns the file into an argument list and hands it to parseoptions, which calls back here for a
// nested "@" word. The code relies on error(100) not returning, as fp is used right after the
// test.
void parserespf(const char* filename, char* pname, char* rname, char* codepage) {
    if (responseNesting >= kMaxResponseNesting) error(100, filename);
    FILE* fp = std::fopen(filename, "r");
    if (fp == nullptr) error(100, filename);
    std::fseek(fp, 0, SEEK_END);
    long size = std::ftell(fp);
    std::fseek(fp, 0, SEEK_SET);
    if (size < 0) size = 0;
    char* buffer = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    if (buffer == nullptr) {
        std::fclose(fp);
        error(103);
    }
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), fp);
    buffer[got] = '\0';
    std::fclose(fp);
    for (char* p = buffer; *p != '\0'; ++p) {
        // A "#" starts a comment anywhere, even inside a word, and blanks the text up to the end
        // of the line.
        if (*p == '#') {
            while (*p != '\0' && *p != '\n') *p++ = ' ';
            // Without this break the loop's ++p would step over the terminator and read past the
            // buffer.
            if (*p == '\0') break;
        }
    }
    std::vector<std::string> words;
    // All words are copied out before parseoptions runs, because strtok keeps one hidden position
    // that a nested response file would overwrite. There is no quoting, so a value cannot contain
    // a space.
    for (char* p = std::strtok(buffer, " \t\r\n"); p != nullptr; p = std::strtok(nullptr, " \t\r\n")) words.emplace_back(p);
    std::free(buffer);
    std::vector<char*> args;
    args.push_back(nullptr);
    // Pointers are taken once words is complete; adding to it later could move the strings. The
    // null in slot 0 stands for the program name that parseoptions skips.
    for (auto& w : words) args.push_back(w.data());
    ++responseNesting;
    try {
        parseoptions(static_cast<int>(args.size()), args.data(), pname, rname, codepage);
    } catch (...) {
        // Errors leave by exception, and another compilation may follow in the same process, so
        // the count must drop on this path too.
        --responseNesting;
        throw;
    }
    --responseNesting;
}
