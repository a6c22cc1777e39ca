// Literal queue: the cells of strings, array literals and initialisers collected
// while parsing, before they are written as data.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stvcc/pawn/sc.h"

int litmax;
cell* litq;
int litidx;

namespace {

std::vector<litplaced_t> placed;

// The queue doubles when full: a large initialiser fills it in linear time.
void growlitq(int needed) {
    if (needed < 0 || needed == INT32_MAX) error(102, "literal table");
    std::int64_t size = litmax > 0 ? litmax : 1;
    while (size <= needed) size *= 2;
    if (size > INT32_MAX) size = INT32_MAX;
    auto* grown = static_cast<cell*>(std::realloc(litq, sizeof(cell) * static_cast<std::size_t>(size)));
    if (grown == nullptr) error(102, "literal table");
    litq = grown;
    litmax = static_cast<int>(size);
}

}  // namespace

int litadd(cell value) {
    if (litidx >= litmax) growlitq(litidx);
    litq[litidx] = value;
    return litidx++;
}

void litinsert(cell value, int pos, cell count) {
    if (count <= 0) return;
    if (count > INT32_MAX - litidx) error(102, "literal table");
    if (litidx + count > litmax) growlitq(static_cast<int>(litidx + count - 1));
    if (pos < 0) pos = 0;
    if (pos > litidx) pos = litidx;
    // One move for the whole run: the tables of a large array go in front of all its rows.
    std::memmove(litq + pos + count, litq + pos, sizeof(cell) * static_cast<std::size_t>(litidx - pos));
    std::fill(litq + pos, litq + pos + count, value);
    litidx += static_cast<int>(count);
}

void litremove(int pos) {
    if (pos < 0 || pos >= litidx) return;
    std::memmove(litq + pos, litq + pos + 1, sizeof(cell) * static_cast<std::size_t>(litidx - pos - 1));
    litidx--;
}

void litplace(cell zeros) {
    placed.push_back({std::vector<cell>(litq, litq + litidx), zeros});
    glb_declared += litidx + zeros;
    litidx = 0;
}

const std::vector<litplaced_t>& litplaced() {
    return placed;
}

cell litplacedcells() {
    cell count = 0;
    for (const litplaced_t& run : placed)
        count += static_cast<cell>(run.cells.size()) + run.zeros;
    return count;
}

void litplaced_clear() {
    placed.clear();
}
