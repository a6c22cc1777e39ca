// Literal queue: the cells of strings, array literals and initialisers collected
// while parsing, before they are written as data.
#include <cstdlib>
#include <cstring>

#include "stvcc/pawn/sc.h"

int litmax;
cell* litq;
int litidx;

namespace {

constexpr int kLitGrowth = 500;

void growlitq() {
    if (litmax > INT32_MAX - kLitGrowth) error(102, "literal table");
    auto* grown = static_cast<cell*>(std::realloc(litq, sizeof(cell) * static_cast<std::size_t>(litmax + kLitGrowth)));
    if (grown == nullptr) error(102, "literal table");
    litq = grown;
    litmax += kLitGrowth;
}

}  // namespace

int litadd(cell value) {
    if (litidx >= litmax) growlitq();
    litq[litidx] = value;
    return litidx++;
}

void litinsert(cell value, int pos) {
    if (litidx >= litmax) growlitq();
    if (pos < 0) pos = 0;
    if (pos > litidx) pos = litidx;
    std::memmove(litq + pos + 1, litq + pos, sizeof(cell) * static_cast<std::size_t>(litidx - pos));
    litidx++;
    litq[pos] = value;
}

void litremove(int pos) {
    if (pos < 0 || pos >= litidx) return;
    std::memmove(litq + pos, litq + pos + 1, sizeof(cell) * static_cast<std::size_t>(litidx - pos - 1));
    litidx--;
}
