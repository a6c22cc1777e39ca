// Code pages and UTF-8 input: byte-to-value mapping files, the UTF-8 decoder and
// the check that decides whether a source file is UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stvcc/pawn/sc.h"

char cprootpath[256];
short sc_is_utf8;

namespace {

constexpr std::int64_t kNoMapping = 0xFFFF;
constexpr std::int64_t kLeadByte = 0xFFFE;
constexpr int kCodepageNameMax = 32; // longest bare code-page name accepted

std::int64_t bytetable[256];

// Two-byte mappings; only the most recent line of a file takes effect.
struct WordMapping {
    std::uint16_t pair;
    std::int64_t value;
};
WordMapping wordtable[1];
int wordtablesize;

// Source-position slot kept for the check across all files of a compilation.
void* scanslot;

void identity() {
    for (int i = 0; i < 256; ++i) bytetable[i] = i;
    wordtablesize = 0;
}

// Code-page names are bare names inside the code-page folder: a name that could
// walk out of it (a folder separator or "..") is never opened.
bool isBareName(const char* name) {
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) return false;
    if (std::strstr(name, "..") != nullptr) return false;
    return std::strlen(name) <= static_cast<std::size_t>(kCodepageNameMax);
}

FILE* openMapping(const char* name) {
    char path[512];
    std::size_t len = std::strlen(name);
    if (len > 12) return nullptr;
    std::snprintf(path, sizeof path, "%s%s", cprootpath, name);
    if (FILE* fp = std::fopen(path, "rt")) return fp;
    if (len <= 7) {
        std::snprintf(path, sizeof path, "%s%s.txt", cprootpath, name);
        if (FILE* fp = std::fopen(path, "rt")) return fp;
    }
    if (len <= 10) {
        std::snprintf(path, sizeof path, "%scp%s", cprootpath, name);
        if (FILE* fp = std::fopen(path, "rt")) return fp;
    }
    if (len <= 6) {
        std::snprintf(path, sizeof path, "%scp%s.txt", cprootpath, name);
        if (FILE* fp = std::fopen(path, "rt")) return fp;
    }
    return nullptr;
}

// Reads one number in the "%i" notation; false when there is none.
bool readNumber(const char*& p, long long& out) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return false;
    char* end = nullptr;
    out = std::strtoll(p, &end, 0);
    if (end == p) return false;
    p = end;
    return true;
}

void applyMappingLine(const char* line) {
    const char* p = line;
    while (*p != '\0' && static_cast<unsigned char>(*p) < ' ') ++p;
    long long index = 0, value = 0;
    if (!readNumber(p, index)) return;
    bool hasValue = readNumber(p, value);
    if (index >= 0 && index < 256) {
        bytetable[index] = hasValue ? value : kLeadByte;
    } else if (index >= 256 && index <= 0xFFFD && hasValue) {
        wordtable[0].pair = static_cast<std::uint16_t>(index);
        wordtable[0].value = value;
        wordtablesize = 1;
    }
}

}  // namespace

void cp_reset() {
    identity();
    scanslot = nullptr;
}

int cp_path(const char* root, const char* directory) {
    std::size_t rootlen = root != nullptr ? std::strlen(root) : 0;
    std::size_t dirlen = directory != nullptr ? std::strlen(directory) : 0;
    bool addRootSlash = rootlen > 0 && root[rootlen - 1] != '/';
    bool addDirSlash = dirlen > 0 && directory[dirlen - 1] != '/';
    std::size_t total = rootlen + (addRootSlash ? 1 : 0) + dirlen + (addDirSlash ? 1 : 0);
    if (total > 243) return 0;
    std::snprintf(cprootpath, sizeof cprootpath, "%s%s%s%s", root != nullptr ? root : "", addRootSlash ? "/" : "",
                  directory != nullptr ? directory : "", addDirSlash ? "/" : "");
    identity();
    return 1;
}

int cp_set(const char* name) {
    if (name == nullptr || *name == '\0') {
        identity();
        return 1;
    }
    if (!isBareName(name)) return 0;
    FILE* fp = openMapping(name);
    if (fp == nullptr) return 0;
    for (auto& entry : bytetable) entry = kNoMapping;
    wordtablesize = 0;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, fp) != nullptr) {
        buffer[255] = '\0';
        if (char* cut = std::strpbrk(buffer, "\r\n")) *cut = '\0';
        if (char* hash = std::strchr(buffer, '#')) *hash = '\0';
        if (buffer[0] == '\0') continue;
        applyMappingLine(buffer);
    }
    std::fclose(fp);
    return 1;
}

std::int64_t cp_translate(const unsigned char* string, const unsigned char** endptr) {
    std::int64_t result = bytetable[*string++];
    if (result == kLeadByte && wordtablesize > 0 && *string != '\0') {
        std::uint16_t pair = static_cast<std::uint16_t>((string[-1] << 8) | *string);
        ++string;
        result = kLeadByte;
        for (int i = 0; i < wordtablesize; ++i)
            if (wordtable[i].pair == pair) result = wordtable[i].value;
    }
    if (endptr != nullptr) *endptr = string;
    return result;
}

std::int64_t get_utf8_char(const unsigned char* string, const unsigned char** endptr) {
    const unsigned char* start = string;
    if (endptr != nullptr) *endptr = start;
    unsigned char c = *string++;
    if (c < 0x80) {
        if (endptr != nullptr) *endptr = string;
        return c;
    }
    int follow;
    std::int64_t result, lowmark;
    if (c >= 0xC0 && c <= 0xDF) {
        follow = 1; result = c & 0x1F; lowmark = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        follow = 2; result = c & 0x0F; lowmark = 0x800;
    } else if (c >= 0xF0 && c <= 0xF7) {
        follow = 3; result = c & 0x07; lowmark = 0x10000;
    } else if (c >= 0xF8 && c <= 0xFB) {
        follow = 4; result = c & 0x03; lowmark = 0x200000;
    } else if (c == 0xFC || c == 0xFD) {
        follow = 5; result = c & 0x01; lowmark = 0x4000000;
    } else {
        return -1;
    }
    while (follow-- > 0) {
        c = *string++;
        if (c < 0x80 || c > 0xBF) return -1;
        result = (result << 6) | (c & 0x3F);
    }
    if (result < lowmark) return -1;
    if ((result >= 0xD800 && result <= 0xDFFF) || result == 0xFFFE || result == 0xFFFF) return -1;
    if (endptr != nullptr) *endptr = string;
    return result;
}

int scan_utf8(void* fp, const char* filename) {
    void* resetpos = pc_getpossrc(fp, scanslot);
    if (resetpos == nullptr) return 0;
    scanslot = resetpos;
    auto* line = static_cast<unsigned char*>(std::malloc(sLINEMAX + 1));
    if (line == nullptr) {
        // Taking the file for another encoding would change its strings.
        pc_resetsrc(fp, resetpos);
        error(103);
    }
    bool utf8 = true, firstchar = true, bom = false;
    // A sequence may straddle two reads of the line buffer; the unfinished tail is
    // carried over to the front of the next read.
    std::size_t carry = 0;
    while (utf8) {
        if (pc_readsrc(fp, line + carry, static_cast<int>(sLINEMAX + 1 - carry)) == nullptr) {
            if (carry > 0) utf8 = false; // a sequence cut by the end of the file
            break;
        }
        std::size_t len = carry + std::strlen(reinterpret_cast<char*>(line + carry));
        line[len] = '\0';
        carry = 0;
        const unsigned char* p = line;
        // Plain ASCII, the usual case, is passed eight bytes at a time (the line's terminator
        // is never among them).
        for (const unsigned char* stop = line + len; stop - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ull) != 0)
                break;
            firstchar = false;
        }
        while (*p != '\0') {
            const unsigned char* end = nullptr;
            if (*p < 0x80) {
                ++p;
                firstchar = false;
                continue;
            }
            std::int64_t ch = get_utf8_char(p, &end);
            if (ch < 0) {
                // An incomplete sequence at the end of a full buffer continues in the next read.
                std::size_t left = len - static_cast<std::size_t>(p - line);
                if (!firstchar && left < 6 && len == sLINEMAX && !pc_eofsrc(fp)) {
                    std::memmove(line, p, left);
                    carry = left;
                    break;
                }
                utf8 = false;
                break;
            }
            if (firstchar && ch == 0xFEFF) bom = true;
            firstchar = false;
            p = end;
        }
    }
    pc_resetsrc(fp, resetpos);
    if (bom) {
        unsigned char skip[4];
        pc_readsrc(fp, skip, 4); // the three bytes of the byte-order mark
        if (!utf8) error(77, filename);
    }
    std::free(line);
    return utf8 ? 1 : 0;
}
