// Literals of the lexer: integer and rational numbers, character escapes, packed
// and unpacked strings, and the look-ahead for a "..." string continuation.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "stvcc/pawn/sc.h"

int sc_rationaltag;
int rational_digits;

namespace {

int digitValue(int c, int base) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return -1;
    return v < base ? v : -1;
}

// One more digit of a number: a literal too large for a cell wraps around instead of
// overflowing.
cell appendDigit(cell value, int base, int digit) {
    return static_cast<cell>(static_cast<ucell>(value) * static_cast<ucell>(base) + static_cast<ucell>(digit));
}

// A fixed-point value computed in floating point, held to the range of a pc_cellsize cell.
cell clampToCell(double value) {
    if (std::isnan(value)) return 0;
    if (pc_cellsize >= 8) {
        if (value >= 9.2e18) return INT64_MAX;
        if (value <= -9.2e18) return INT64_MIN;
        return static_cast<cell>(value);
    }
    const cell top = cell{1} << (8 * pc_cellsize - 1);
    if (value >= static_cast<double>(top)) return top - 1;
    if (value <= -static_cast<double>(top)) return -top;
    return static_cast<cell>(value);
}

// Reads a run of digits with group separators; returns the characters taken, or -1
// when the separators are malformed (the text is then no number).
int scanDigits(const unsigned char* s, int base, int groupsize, bool allowEmptyLead, cell* value, double* fvalue) {
    const unsigned char* p = s;
    cell v = 0;
    double f = 0;
    int lead = 0;
    while (digitValue(*p, base) >= 0) {
        v = appendDigit(v, base, digitValue(*p, base));
        f = f * base + digitValue(*p, base);
        ++p;
        ++lead;
    }
    if (lead == 0 && !allowEmptyLead) return 0;
    while (*p == '\'') {
        if (digitValue(p[1], base) < 0) {
            if (p[1] == '\'') return -1; // two separators in a row
            break;                       // a separator not followed by a digit ends the number
        }
        const unsigned char* q = p + 1;
        int group = 0;
        while (digitValue(*q, base) >= 0) {
            v = appendDigit(v, base, digitValue(*q, base));
            f = f * base + digitValue(*q, base);
            ++q;
            ++group;
        }
        if (group < groupsize) return -1;
        p = q;
    }
    if (value != nullptr) *value = v;
    if (fvalue != nullptr) *fvalue = f;
    return static_cast<int>(p - s);
}

std::int64_t ipow10(int exponent) {
    std::int64_t r = 1;
    for (int i = 0; i < exponent && r < (INT64_MAX / 10); ++i) r *= 10;
    return r;
}

}  // namespace

int scan_number(const unsigned char* s, cell* value) {
    const unsigned char* p = s;
    int len;
    if (p[0] == '0' && p[1] == 'b') {
        len = scanDigits(p + 2, 2, 8, true, value, nullptr);
        if (len < 0) return -1;
        p += 2 + len;
    } else if (p[0] == '0' && p[1] == 'x') {
        // Hexadecimal groups are bytes: 0xFF'FF is a valid number.
        len = scanDigits(p + 2, 16, 2, true, value, nullptr);
        if (len < 0) return -1;
        p += 2 + len;
    } else if (std::isdigit(p[0])) {
        len = scanDigits(p, 10, 3, false, value, nullptr);
        if (len <= 0) return -1;
        p += len;
        if (p[0] == '.' && std::isdigit(p[1])) return 0; // a rational number
    } else {
        return 0;
    }
    if (alphanum(*p)) return -1;
    return static_cast<int>(p - s);
}

int scan_rational(const unsigned char* s, cell* value) {
    const unsigned char* p = s;
    cell intpart = 0;
    double fnum = 0;
    int len = scanDigits(p, 10, 3, false, &intpart, &fnum);
    if (len <= 0) return -1;
    p += len;
    if (p[0] != '.' || !std::isdigit(p[1])) return -1;
    ++p;
    std::int64_t scale = ipow10(rational_digits);
    std::int64_t fixed = static_cast<cell>(static_cast<ucell>(intpart) * static_cast<ucell>(scale));
    double ffrac = 1.0;
    bool warned = false;
    while (std::isdigit(*p)) {
        int digit = *p - '0';
        ffrac /= 10.0;
        fnum += digit * ffrac;
        scale /= 10;
        if (scale > 0) {
            fixed = static_cast<cell>(static_cast<ucell>(fixed) + static_cast<ucell>(digit * scale));
        } else if (!warned && sc_rationaltag != 0 && rational_digits > 0) {
            error(222);
            warned = true;
        }
        ++p;
    }
    if (*p == 'e') {
        const unsigned char* q = p + 1;
        bool negative = false;
        if (*q == '-') {
            negative = true;
            ++q;
        }
        if (!std::isdigit(*q)) return -1;
        int exponent = 0;
        while (std::isdigit(*q)) {
            if (exponent < 10000) exponent = exponent * 10 + (*q - '0');
            ++q;
        }
        if (negative) exponent = -exponent;
        fnum *= std::pow(10.0, exponent);
        fixed = clampToCell(static_cast<double>(fixed) * std::round(std::pow(10.0, exponent)));
        p = q;
    }
    if (alphanum(*p)) return -1;
    if (sc_rationaltag == 0) {
        error(70);
        *value = 0;
    } else if (rational_digits == 0) {
        if (pc_cellsize == 4) {
            // Out of float's range the value becomes an infinity, not an undefined conversion.
            float f = std::fabs(fnum) > FLT_MAX ? std::copysign(HUGE_VALF, static_cast<float>(fnum > 0 ? 1 : -1))
                                                : static_cast<float>(fnum);
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            *value = static_cast<cell>(bits);
        } else {
            std::uint64_t bits;
            std::memcpy(&bits, &fnum, sizeof bits);
            *value = static_cast<cell>(bits);
        }
    } else {
        *value = wrapcell(fixed);
    }
    return static_cast<int>(p - s);
}

cell litchar(const unsigned char** lptr, int flags) {
    const unsigned char* cptr = *lptr;
    cell c;
    if (*cptr == '\0')
        return 0; // a literal cut off by the end of the line: the caller sees the terminator
    if ((flags & RAWMODE) != 0 || *cptr != static_cast<unsigned char>(sc_ctrlchar)) {
        if ((flags & UTF8MODE) != 0 && sc_is_utf8 != 0) {
            const unsigned char* end = nullptr;
            c = get_utf8_char(cptr, &end);
            if (c >= 0 && end != cptr) {
                *lptr = end;
                return c;
            }
        }
        c = cp_translate(cptr, &cptr);
        *lptr = cptr;
        return c;
    }
    ++cptr; // the escape character
    if (*cptr == static_cast<unsigned char>(sc_ctrlchar)) {
        c = *cptr++;
    } else {
        switch (*cptr) {
        case 'a': c = 7; ++cptr; break;
        case 'b': c = 8; ++cptr; break;
        case 'e': c = 27; ++cptr; break;
        case 'f': c = 12; ++cptr; break;
        case 'n': c = 10; ++cptr; break;
        case 'r': c = 13; ++cptr; break;
        case 't': c = 9; ++cptr; break;
        case 'v': c = 11; ++cptr; break;
        case '"':
        case '\'':
        case '%': c = *cptr++; break;
        case 'x': {
            ++cptr;
            c = 0;
            int d;
            while ((d = digitValue(*cptr, 16)) >= 0) {
                c = static_cast<cell>(static_cast<ucell>(c) * 16 + static_cast<ucell>(d));
                ++cptr;
            }
            if (*cptr == ';') ++cptr;
            break;
        }
        default:
            if (std::isdigit(*cptr)) {
                c = 0;
                while (std::isdigit(*cptr)) {
                    c = static_cast<cell>(static_cast<ucell>(c) * 10 + static_cast<ucell>(*cptr - '0'));
                    ++cptr;
                }
                if (*cptr == ';') ++cptr;
            } else {
                error(27);
                c = 0;
                if (*cptr != '\0') ++cptr;
            }
        }
    }
    *lptr = cptr;
    return c;
}

void packedstring(const unsigned char* lptr, int flags) {
    const int cellbytes = pc_cellsize;
    cell val = 0;
    int i = cellbytes - 1; // byte position within the cell, counted from the low end
    while (*lptr != '\0') {
        cell c = litchar(&lptr, flags & RAWMODE);
        if (c < 0 || c > 255) error(43);
        val |= static_cast<cell>(static_cast<ucell>(c & 0xFF) << (8 * i));
        if (i == 0) {
            litadd(val);
            val = 0;
            i = cellbytes - 1;
        } else {
            --i;
        }
    }
    // A partial cell is closed with zero bytes; a string that fills whole cells (or
    // is empty) is followed by a zero cell.
    litadd(val);
}

void unpackedstring(const unsigned char* lptr, int flags) {
    while (*lptr != '\0') litadd(litchar(&lptr, (flags & RAWMODE) | UTF8MODE));
    litadd(0);
}

namespace {
// Source-position slot kept for the look-ahead across a compilation.
void* ellipsisSlot;
}  // namespace

void scanellipsis_reset() {
    ellipsisSlot = nullptr;
}

int scanellipsis(const unsigned char* lptr) {
    while (*lptr != '\0' && *lptr <= ' ') ++lptr;
    if (*lptr != '\0') return std::strncmp(reinterpret_cast<const char*>(lptr), "...", 3) == 0 ? 1 : 0;
    if (inpf == nullptr || pc_eofsrc(inpf)) return 0;
    auto* buffer = static_cast<unsigned char*>(std::malloc(sLINEMAX + 1));
    if (buffer == nullptr) error(103);   // a guess would change what the initialiser means
    void* pos = pc_getpossrc(inpf, ellipsisSlot);
    if (pos == nullptr) {
        std::free(buffer);
        return 0;
    }
    ellipsisSlot = pos;
    short savedcomment = icomment;
    int found = 0;
    while (pc_readsrc(inpf, buffer, sLINEMAX + 1) != nullptr) {
        stripcom(buffer);
        const unsigned char* p = buffer;
        while (*p != '\0' && *p <= ' ') ++p;
        if (*p == '\0') continue;
        found = std::strncmp(reinterpret_cast<const char*>(p), "...", 3) == 0 ? 1 : 0;
        break;
    }
    pc_resetsrc(inpf, pos);
    icomment = savedcomment;
    std::free(buffer);
    return found;
}
