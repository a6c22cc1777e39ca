// The fixed script source of the configuration scripts: step and text checks, loading, answer writing.
#include "stvcc/scripts/ConfigScriptTexts.h"

namespace stvcc::config {

// Four blocks of Pawn source that ConfigScripts.cpp joins after its generated lookup functions:
// the support block ends the part both scripts share, then come either the init block or the
// setter declarations and main. The blocks call those lookups (stvcfg_kind, stvcfg_romSize,
// stvcfg_checkInt and the like) by position, so both sides must agree on names and on kind 2 for
// strings, 1 for floats, 0 for the rest. The scripts share stvcfg_stored, one bit per position:
// init sets a bit for a value it rejects, the setter refuses to read a marked parameter, and a
// successful write clears the bit.
const std::string_view SUPPORT_TEXT = R"PAWN(/* The remainder is taken in [0, step) on both sides: PAWN % follows the sign of the dividend */
stock stvcfg_onIntStep(value, base, step) {
    new a = value % step;
    new b = base % step;
    if (a < 0) a += step;
    if (b < 0) b += step;
    return a == b;
}

/* D5: q = (v - min) / step in float32, valid within 0.001 of an integer */
stock stvcfg_onFloatStep(Float:value, Float:min, Float:step) {
    new Float:q = (value - min) / step;
    new Float:k = float(floatround(q, floatround_round));
    return floatabs(q - k) <= Float:0x3A83126F;
}

/* D1 alphabet: no control bytes, DEL, 0x98, quote, backslash, comma or braces; no edge spaces */
stock stvcfg_checkText(const text{}, from, count) {
    for (new n = 0; n < count; n++) {
        new c = text{from + n};
        if (c < 0x20 || c == 0x7F || c == 0x98 || c == 0x22 || c == 0x5C || c == 0x2C || c == 0x7B || c == 0x7D)
            return 0;
    }
    if (count == 0) return 1;
    new first = text{from};
    new last = text{from + count - 1};
    return first != 0x20 && first != 0xA0 && last != 0x20 && last != 0xA0;
}

/* Float bits: a non-finite value is out of range, -0 is 0 */
stock stvcfg_finite(&bits) {
    if ((bits & 0x7F800000) == 0x7F800000) return 0;
    if (bits == 0x80000000) bits = 0;
    return 1;
}

)PAWN";

// A read status of 0 leaves the variable untouched and counts as good, a negative one marks the
// parameter. Each value is checked before it is set, so a rejected one does not reach its
// variable. Byte 5 of a string is bits 8 to 15 of rom[1]. A string without a zero byte within its
// ROM size is rejected, and since text starts zeroed, count + 1 takes in the terminator. ROM sizes
// must not exceed the 16 bytes of rom and text, and positions must stay below 32, as each mark is
// one bit of a cell. The marks are published once, after the loop.
const std::string_view INIT_TEXT = R"PAWN(/* 1 the value is the default or was published, 0 it is STORED */
stock stvcfg_load(i) {
    new rom[4];
    new status = ROMReadEx(stvcfg_key(i), rom, stvcfg_romSize(i));
    if (status == 0) return 1;
    if (status < 0) return 0;
    new kind = stvcfg_kind(i);
    if (kind == 2) {
        /* ROM holds the bytes in memory order; a packed string holds them from the top */
        new text{16};
        new size = stvcfg_romSize(i);
        new count = 0;
        while (count < size && ((rom[count >> 2] >> ((count & 3) * 8)) & 0xFF) != 0) {
            text{count} = (rom[count >> 2] >> ((count & 3) * 8)) & 0xFF;
            count++;
        }
        if (count == size || !stvcfg_checkText(text, 0, count)) return 0;
        return stvcfg_setString(i, text, count + 1);
    }
    new value = rom[0];
    if (kind == 1) {
        if (!stvcfg_finite(value) || !stvcfg_checkFloat(i, Float:value)) return 0;
    } else if (!stvcfg_checkInt(i, value)) {
        return 0;
    }
    stvcfg_setNumber(i, value);
    return 1;
}

main() {
    new stored = 0;
    for (new i = 0; i < @COUNT@; i++) {
        if (!stvcfg_load(i)) stored |= 1 << i;
    }
    SetVar(stvcfg_stored, stored);
}
)PAWN";

// STVCFG_HEAD is the index of the space after the command name: "STVCFG_" has 7 characters and the
// script id 32 hex digits. stvcfg_put drops characters past 95, which keeps a byte for the zero
// that stvcfg_send adds. stvcfg_putInt collects digits last first and emits them backwards;
// cellmin is handled apart because its negation does not fit a cell. In stvcfg_parseInt,
// "-2147483648" ends exactly at cellmin, while the same digits without the sign give -1; "007" and
// "-0" give 0. On failure value is left unchanged. stvcfg_floatToken refuses ".5" and "1.", since
// digits must stand on both sides of the point.
const std::string_view SETTER_DECLARATIONS_TEXT = R"PAWN(const STVCFG_HEAD = 39;

new stvcfg_cmd{144};
new stvcfg_ans{96};
new stvcfg_len;

stock stvcfg_put(c) {
    if (stvcfg_len < 95) {
        stvcfg_ans{stvcfg_len} = c;
        stvcfg_len++;
    }
}

stock stvcfg_putText(const text{}) {
    for (new n = 0; text{n}; n++) stvcfg_put(text{n});
}

stock stvcfg_putInt(value) {
    if (value == cellmin) {
        stvcfg_putText("-2147483648");
        return;
    }
    if (value < 0) {
        stvcfg_put('-');
        value = -value;
    }
    new digits[10];
    new count = 0;
    do {
        digits[count++] = '0' + value % 10;
        value /= 10;
    } while (value > 0);
    while (count > 0) stvcfg_put(digits[--count]);
}

stock stvcfg_putFloat(bits) {
    new text{16};
    FormatFloat(Float:bits, text, 16);
    stvcfg_putText(text);
}

stock stvcfg_send() {
    stvcfg_ans{stvcfg_len} = 0;
    SetStringVar(stvcfg_answer, stvcfg_ans, stvcfg_len + 1);
}

stock stvcfg_error(const code{}) {
    stvcfg_putText(",ERR,");
    stvcfg_putText(code);
    stvcfg_send();
}

/* int grammar 0|-?[1-9][0-9]*: 1 ok, 0 FORMAT, -1 RANGE */
stock stvcfg_parseInt(from, &value) {
    new p = from;
    new negative = 0;
    if (stvcfg_cmd{p} == '-') {
        negative = 1;
        p++;
    }
    new start = p;
    while (stvcfg_cmd{p} >= '0' && stvcfg_cmd{p} <= '9') p++;
    if (stvcfg_cmd{p} != 0 || p == start) return 0;
    if (stvcfg_cmd{start} == '0' && (p - start > 1 || negative)) return 0;
    if (p - start > 10) return -1;
    /* Accumulated as a negative number: it reaches cellmin, a positive one would not */
    new acc = 0;
    for (new n = start; n < p; n++) {
        new d = stvcfg_cmd{n} - '0';
        if (acc < -214748364 || (acc == -214748364 && d > 8)) return -1;
        acc = acc * 10 - d;
    }
    if (!negative && acc == cellmin) return -1;
    value = negative ? acc : -acc;
    return 1;
}

/* float grammar -?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)? */
stock stvcfg_floatToken(from) {
    new p = from;
    if (stvcfg_cmd{p} == '-') p++;
    new start = p;
    while (stvcfg_cmd{p} >= '0' && stvcfg_cmd{p} <= '9') p++;
    if (p == start) return 0;
    if (stvcfg_cmd{p} == '.') {
        start = ++p;
        while (stvcfg_cmd{p} >= '0' && stvcfg_cmd{p} <= '9') p++;
        if (p == start) return 0;
    }
    if (stvcfg_cmd{p} == 'e' || stvcfg_cmd{p} == 'E') {
        p++;
        if (stvcfg_cmd{p} == '+' || stvcfg_cmd{p} == '-') p++;
        start = p;
        while (stvcfg_cmd{p} >= '0' && stvcfg_cmd{p} <= '9') p++;
        if (p == start) return 0;
    }
    return stvcfg_cmd{p} == 0;
}

)PAWN";

// Ids above 2147483647 wrap in pid just as the generated case labels do, so 4294967295 matches as
// -1; the limit is therefore compared digit by digit. A bad head is answered with "?,?", later
// answers echo the tag and id received. A write reports value faults before NOTREADY. A string
// must leave a byte of its ROM size free for the terminator that loading looks for. An unchanged,
// unmarked value skips the ROM write; the comparison includes the terminator, so "ab" differs from
// "abc". ROM is written before the variable and the mark, so a failed write leaves both as they
// were.
const std::string_view SETTER_MAIN_TEXT = R"PAWN(main() {
    GetStringVar(COMMAND_TEXT, stvcfg_cmd, 140);
    stvcfg_len = 0;
    stvcfg_putText("@PREFIX@");

    /* Head: one space, the tag in lower-case hex, a comma, paramId 1..4294967295 */
    new p = STVCFG_HEAD + 1;
    new ok = stvcfg_cmd{STVCFG_HEAD} == ' ';
    for (new n = 0; ok && n < 8; n++, p++) {
        new c = stvcfg_cmd{p};
        ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }
    ok = ok && stvcfg_cmd{p++} == ',';
    new pidStart = p;
    new pid = 0;
    while (ok && stvcfg_cmd{p} >= '0' && stvcfg_cmd{p} <= '9' && p - pidStart < 11) {
        pid = pid * 10 + stvcfg_cmd{p} - '0';
        p++;
    }
    new digits = p - pidStart;
    ok = ok && digits >= 1 && digits <= 10 && stvcfg_cmd{pidStart} != '0' && (stvcfg_cmd{p} == 0 || stvcfg_cmd{p} == ',');
    if (ok && digits == 10) {
        new limit{} = "4294967295";
        for (new n = 0; n < 10; n++) {
            if (stvcfg_cmd{pidStart + n} != limit{n}) {
                ok = stvcfg_cmd{pidStart + n} < limit{n};
                break;
            }
        }
    }
    if (!ok) {
        stvcfg_putText("?,?");
        stvcfg_error("SYNTAX");
        return;
    }
    for (new n = STVCFG_HEAD + 1; n < p; n++) stvcfg_put(stvcfg_cmd{n});

    new tag{} = "@TAG@";
    for (new n = 0; n < 8; n++) {
        if (stvcfg_cmd{STVCFG_HEAD + 1 + n} != tag{n}) {
            stvcfg_error("SCHEMA");
            return;
        }
    }
    new i = stvcfg_index(pid);
    if (i < 0) {
        stvcfg_error("NOPARAM");
        return;
    }
    new kind = stvcfg_kind(i);
    new stored = GetVar(stvcfg_stored) & (1 << i);

    if (stvcfg_cmd{p} == 0) {
        if (!GetVar(stvcfg_ready)) {
            stvcfg_error("NOTREADY");
            return;
        }
        if (stored) {
            stvcfg_error("STORED");
            return;
        }
        stvcfg_putText(",OK,");
        if (kind == 2) {
            new text{16};
            stvcfg_getString(i, text);
            stvcfg_putText(text);
        } else if (kind == 1) {
            stvcfg_putFloat(stvcfg_getNumber(i));
        } else {
            stvcfg_putInt(stvcfg_getNumber(i));
        }
        stvcfg_send();
        return;
    }

    /* Write: the value runs to the end of the command and holds no comma */
    new from = ++p;
    while (stvcfg_cmd{p} != 0) {
        if (stvcfg_cmd{p} == ',') {
            stvcfg_error("SYNTAX");
            return;
        }
        p++;
    }
    new count = p - from;
    new value = 0;
    new rom[4];
    new text{16};
    if (kind == 2) {
        if (!stvcfg_checkText(stvcfg_cmd, from, count)) {
            stvcfg_error("FORMAT");
            return;
        }
        if (count > stvcfg_romSize(i) - 1) {
            stvcfg_error("RANGE");
            return;
        }
        /* ROM takes the bytes in memory order: byte n is bits (n & 3) * 8 of cell n >> 2 */
        for (new n = 0; n < count; n++) {
            new c = stvcfg_cmd{from + n};
            text{n} = c;
            rom[n >> 2] |= c << ((n & 3) * 8);
        }
    } else if (kind == 1) {
        if (!stvcfg_floatToken(from)) {
            stvcfg_error("FORMAT");
            return;
        }
        /* strfloat reads at most 59 characters */
        if (count > 59) {
            stvcfg_error("FORMAT");
            return;
        }
        new token{60};
        for (new n = 0; n < count; n++) token{n} = stvcfg_cmd{from + n};
        value = _:strfloat(token);
        if (!stvcfg_finite(value) || !stvcfg_checkFloat(i, Float:value)) {
            stvcfg_error("RANGE");
            return;
        }
        rom[0] = value;
    } else {
        new parsed = stvcfg_parseInt(from, value);
        if (parsed == 0) {
            stvcfg_error("FORMAT");
            return;
        }
        if (parsed < 0 || !stvcfg_checkInt(i, value)) {
            stvcfg_error("RANGE");
            return;
        }
        rom[0] = value;
    }
    if (!GetVar(stvcfg_ready)) {
        stvcfg_error("NOTREADY");
        return;
    }
    /* A STORED value is always written: the write is what clears the mark */
    new same = 0;
    if (!stored) {
        if (kind == 2) {
            new current{16};
            stvcfg_getString(i, current);
            same = 1;
            for (new n = 0; same && n <= count; n++) same = current{n} == text{n};
        } else {
            same = stvcfg_getNumber(i) == value;
        }
    }
    if (!same) {
        if (!ROMWrite(stvcfg_key(i), rom, stvcfg_romSize(i))) {
            stvcfg_error("ROM");
            return;
        }
        if (kind == 2) stvcfg_setString(i, text, count + 1);
        else stvcfg_setNumber(i, value);
        SetVar(stvcfg_stored, GetVar(stvcfg_stored) & ~(1 << i));
    }
    stvcfg_putText(",OK,");
    if (kind == 2) stvcfg_putText(text);
    else if (kind == 1) stvcfg_putFloat(value);
    else stvcfg_putInt(value);
    stvcfg_send();
}
)PAWN";

}  // namespace stvcc::config
