#!/usr/bin/env python3
"""Packs texts with a table of 128 byte pairs and writes them as C++ tables.

Usage:
  pawn_packtexts.py messages tools/pawn_messages.txt stvcc/pawn/messages.cpp
  pawn_packtexts.py peephole tools/pawn_peephole.txt stvcc/pawn/peephole_rules.cpp

A byte of 0x80 or more in packed text stands for pair (byte - 0x80); pairs may nest.
The nesting depth is kept small so that the expansion stack of 16 bytes always suffices.
"""
import sys

MAX_DEPTH = 10


def pack(texts):
    seqs = [list(t.encode("ascii")) for t in texts]
    pairs = []
    depth = {}  # code -> nesting depth

    def d(sym):
        return depth.get(sym, 0)

    while len(pairs) < 128:
        counts = {}
        for s in seqs:
            i = 0
            while i + 1 < len(s):
                p = (s[i], s[i + 1])
                if max(d(p[0]), d(p[1])) + 1 <= MAX_DEPTH:
                    counts[p] = counts.get(p, 0) + 1
                i += 1
        if not counts:
            break
        best = max(sorted(counts), key=lambda p: counts[p])
        if counts[best] < 2:
            break
        code = 0x80 + len(pairs)
        pairs.append(best)
        depth[code] = max(d(best[0]), d(best[1])) + 1
        for k, s in enumerate(seqs):
            out = []
            i = 0
            while i < len(s):
                if i + 1 < len(s) and (s[i], s[i + 1]) == best:
                    out.append(code)
                    i += 2
                else:
                    out.append(s[i])
                    i += 1
            seqs[k] = out
    while len(pairs) < 128:
        pairs.append((0, 0))
    return seqs, pairs


def c_bytes(seq):
    return "".join("\\x%02x" % b if (b >= 0x80 or b < 0x20 or chr(b) in '"\\?') else chr(b) for b in seq)


def c_literal(seq):
    # Split after hex escapes so that a following hex digit is not swallowed.
    parts, cur = [], ""
    for b in seq:
        piece = c_bytes([b])
        if cur.endswith(tuple("\\x%02x" % x for x in range(256))) and piece[0] in "0123456789abcdefABCDEF":
            parts.append(cur)
            cur = ""
        cur += piece
    parts.append(cur)
    return " ".join('"%s"' % p for p in parts)


def write_pairs(out, name, pairs):
    out.append("const unsigned char %s[128][2] = {" % name)
    for i in range(0, 128, 8):
        out.append("    " + " ".join("{%d, %d}," % p for p in pairs[i:i + 8]))
    out.append("};")


def read_lines(path):
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line


def messages(src, dst):
    entries = {"error": {}, "fatal": {}, "warning": {}, "notice": {}}
    for line in read_lines(src):
        head, text = line.split("\t", 1)
        cls, num = head.split()
        entries[cls][int(num)] = text
    ranges = {"error": (0, 97), "fatal": (100, 112), "warning": (200, 240), "notice": (0, 3)}
    order = []
    for cls in ("error", "fatal", "warning", "notice"):
        lo, hi = ranges[cls]
        for n in range(lo, hi + 1):
            order.append(entries[cls].get(n, ""))
    seqs, pairs = pack(order)
    out = ["// The script compiler's message texts, packed by tools/pawn_packtexts.py from tools/pawn_messages.txt; do not edit.",
           '#include "stvcc/pawn/sc.h"', ""]
    write_pairs(out, "errstr_table", pairs)
    pos = 0
    names = {"error": "errmsg", "fatal": "fatalmsg", "warning": "warnmsg", "notice": "noticemsg"}
    for cls in ("error", "fatal", "warning", "notice"):
        lo, hi = ranges[cls]
        out.append("")
        out.append("const unsigned char* const %s[] = {" % names[cls])
        for n in range(lo, hi + 1):
            out.append("    reinterpret_cast<const unsigned char*>(%s),  // %d" % (c_literal(seqs[pos]), n))
            pos += 1
        out.append("};")
        out.append("const int %s_count = %d;" % (names[cls], hi - lo + 1))
    write(dst, out)


def peephole(src, dst):
    rules = []
    for line in read_lines(src):
        fields = line.split("\t")
        if fields[0] == "level":
            rules.append((chr(int(fields[1])), "", 0, 0))
            continue
        find, repl, s1, s2 = fields
        rules.append((find.replace("\\n", "!"), repl.replace("\\n", "!"), int(s1), int(s2)))
    texts = []
    for r in rules:
        texts.append(r[0])
        texts.append(r[1])
    seqs, pairs = pack(texts)
    out = ["// The peephole rules, packed by tools/pawn_packtexts.py from tools/pawn_peephole.txt; do not edit.",
           '#include "stvcc/pawn/peephole_rules.h"', ""]
    write_pairs(out, "peephole_pairs", pairs)
    out.append("")
    out.append("const peephole_packed_rule peephole_packed[] = {")
    for i, r in enumerate(rules):
        out.append("    {reinterpret_cast<const unsigned char*>(%s), reinterpret_cast<const unsigned char*>(%s), %d, %d},"
                   % (c_literal(seqs[2 * i]), c_literal(seqs[2 * i + 1]), r[2], r[3]))
    out.append("    {nullptr, nullptr, 0, 0},")
    out.append("};")
    out.append("const int peephole_packed_count = %d;" % len(rules))
    write(dst, out)


def write(dst, out):
    with open(dst, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    {"messages": messages, "peephole": peephole}[sys.argv[1]](sys.argv[2], sys.argv[3])
