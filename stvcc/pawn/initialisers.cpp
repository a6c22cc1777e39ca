// Initialisers of variables and arrays: values go to the literal queue; multi-dimensional
// arrays get their indirection tables (byte distances from each table cell to its row) in
// front of the data.
#include <climits>
#include <cstring>
#include <vector>

#include "stvcc/pawn/expr_shared.h"

namespace {

constexpr cell kSizeOverflow = INT64_MAX;

// Values written so far, for the progression of "...".
struct Progression {
    cell last = 0;
    cell previous = 0;
    int count = 0;
    void note(cell v) {
        previous = last;
        last = v;
        ++count;
    }
    cell step() const { return count >= 2 ? last - previous : 0; }
};

// Opens a list with "[" or "{" and returns the character that closes it, or 0 without a list.
int openlist() {
    if (matchtoken('['))
        return ']';
    if (matchtoken('{'))
        return '}';
    return 0;
}

// One value; returns false when it was not a constant.
bool init(int ident, int* tag, Packer& packer, Progression& progression) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok == TK_STRING || tok == TK_PACKSTRING) {
        if (ident == K_VARIABLE) {
            error(6);
            litidx = static_cast<int>(val) + 1;   // only the first character stays
        } else if ((tok == TK_PACKSTRING) != packer.packed) {
            error(229, "-string-");
        }
        *tag = 0;
        return true;
    }
    lexpush();
    cell value = 0;
    bool constant = constexprpwn(&value, tag, nullptr) != 0;
    if (packer.packed) {
        if (value < 0 || value > 255)
            error(43);
        packer.add(value);
    } else {
        litadd(value);
    }
    progression.note(value);
    return constant;
}

void checkvaluetag(int arraytag, int valuetag) {
    if (!matchtag(arraytag, valuetag, 1))
        error(213);
}

// A field of more than one cell takes a nested list of its own (or a string), its cells from
// `start` on in the literal queue.
void initfield(int tag, const constval_t* field, Progression& progression, int start) {
    cell fsize = fieldsize(field);
    Packer packer;
    packer.packed = field->flag != 0;
    int open = openlist();
    if (open != 0 && (open == '}') != packer.packed)
        error(229, field->name);
    if (open == 0 || !matchtoken(open)) {
        do {
            int vtag = 0;
            init(K_ARRAY, &vtag, packer, progression);
            checkvaluetag(field->index != 0 ? field->index : tag, vtag);
        } while (open != 0 && matchtoken(','));
        if (open != 0)
            needtoken(open);
    }
    packer.flush();
    cell count = litidx - start;
    if (count > fsize) {
        error(228);
        litidx = static_cast<int>(start + fsize);
    }
    while (litidx - start < fsize)
        litadd(0);
}

// One vector of the last dimension, its cells from `start` on in the literal queue; returns its
// size (the declared size, or the cells read when the size was open).
cell initvector(int ident, int tag, cell size, bool fillzero, constval_t* names, bool packed, int start) {
    Packer packer;
    packer.packed = packed;
    Progression progression;
    int open = openlist();
    if (open != 0 && (open == '}') != packed)
        error(229, "-array-");
    if (names != nullptr && open == '}')
        error(51);
    if (open == 0) {
        int vtag = 0;
        init(ident, &vtag, packer, progression);
        if (vtag != 0 || tag != 0)
            checkvaluetag(tag, vtag);
    } else if (int elementstart = litidx; !matchtoken(open)) {
        // as for the rows of an array: a string looked at ahead is in the queue already
        auto nextelement = [&elementstart] {
            elementstart = litidx;
            return matchtoken(',') != 0;
        };
        const constval_t* field = names != nullptr ? names->next : nullptr;
        bool ellipsis = false;
        bool toomanyfields = false;
        do {
            if (lexpeek() == open)
                break;   // a trailing comma
            if (names == nullptr && litidx + packer.bytes > start && matchtoken(TK_ELLIPSIS)) {
                ellipsis = true;
                break;
            }
            if (names != nullptr) {
                if (field == nullptr || field->next == nullptr) {
                    if (!toomanyfields)
                        error(227);
                    toomanyfields = true;
                    int vtag = 0;
                    init(ident, &vtag, packer, progression);
                    litidx = elementstart;
                    continue;
                }
                if (fieldsize(field) > 1) {
                    initfield(tag, field, progression, elementstart);
                } else {
                    int vtag = 0;
                    init(ident, &vtag, packer, progression);
                    checkvaluetag(field->index != 0 ? field->index : tag, vtag);
                }
                field = field->next;
                continue;
            }
            int vtag = 0;
            init(ident, &vtag, packer, progression);
            checkvaluetag(tag, vtag);
            if (matchtoken(TK_ELLIPSIS)) {
                ellipsis = true;
                break;
            }
        } while (nextelement());
        if (!needtoken(open))
            lexclr(0);
        if (ellipsis) {
            cell limit = size;   // in cells
            if (size == 0) {
                error(41);
            } else if (packed) {
                cell bytes = size * pc_cellsize;
                cell written = (litidx - start) * pc_cellsize + packer.bytes;
                if (written >= bytes && packer.bytes == 0)
                    error(18);
                cell value = progression.last;
                cell step = progression.step();
                while ((litidx - start) * pc_cellsize + packer.bytes < bytes) {
                    value += step;
                    packer.add(value);
                }
            } else {
                if (litidx - start >= limit)
                    error(18);
                cell value = progression.last;
                cell step = progression.step();
                while (litidx - start < limit) {
                    value += step;
                    litadd(value);
                }
            }
        }
    }
    packer.flush();
    cell count = litidx - start;
    if (size != 0 && count > size) {
        error(18);
        litidx = static_cast<int>(start + size);
        count = size;
    }
    if (fillzero && size != 0)
        while (litidx - start < size)
            litadd(0);
    return size != 0 ? size : count;
}

struct ArrayShape {
    cell* dim;
    int numdim;
    constval_t** names;
    int ident;
    int tag;
    bool packed;
    std::vector<cell> counts;      // elements found per dimension (first list), -1 unknown
    std::vector<cell> rowlengths;  // length of each row of the last dimension
};

// One level of nested lists; the rows of the last dimension go to the literal queue in order.
void initarray(ArrayShape& shape, int level) {
    int open = openlist();
    if (open == 0) {
        error(52);
        return;
    }
    cell count = 0;
    cell declared = shape.dim[level];
    // Looking for the end of the list reads a string element ahead, and reading a string puts
    // its cells in the literal queue: an element starts where the queue stood before the look.
    int elementstart = litidx;
    auto nextelement = [&elementstart] {
        elementstart = litidx;
        return matchtoken(',') != 0;
    };
    if (!matchtoken(open)) {
        do {
            if (lexpeek() == open)
                break;
            if (declared != 0 && count >= declared) {
                error(18);
                // parse and drop the element
                std::size_t rows = shape.rowlengths.size();
                if (level + 2 < shape.numdim)
                    initarray(shape, level + 1);
                else
                    initvector(shape.ident, shape.tag, shape.dim[shape.numdim - 1], false, nullptr, shape.packed,
                               elementstart);
                litidx = elementstart;
                shape.rowlengths.resize(rows);
                continue;
            }
            if (level + 2 < shape.numdim) {
                initarray(shape, level + 1);
            } else {
                cell last = shape.dim[shape.numdim - 1];
                initvector(shape.ident, shape.tag, last, last != 0, shape.names[shape.numdim - 1], shape.packed,
                           elementstart);
                shape.rowlengths.push_back(litidx - elementstart);
            }
            ++count;
        } while (nextelement());
        if (!needtoken(open))
            lexclr(0);
    }
    cell& first = shape.counts[static_cast<std::size_t>(level)];
    if (first < 0)
        first = count;
    else if (count < first)
        error(52);
    else if (count > first)
        error(18);
}

cell tablecells(const cell dim[], int numdim) {
    cell total = 0;
    cell product = 1;
    for (int level = 0; level < numdim - 1; ++level) {
        product *= dim[level];
        total += product;
    }
    return total;
}

// Writes the indirection tables into the literal queue from `startlit` on. The rows follow
// all tables; with `rowlengths` every row has its own length.
void adjust_indirectiontables(const cell dim[], int numdim, int startlit, const std::vector<cell>* rowlengths) {
    if (numdim < 2)
        return;
    std::vector<cell> levelstart(static_cast<std::size_t>(numdim), 0);
    cell cells = 1;
    for (int level = 0; level < numdim - 1; ++level) {
        cells *= dim[level];
        levelstart[static_cast<std::size_t>(level) + 1] = levelstart[static_cast<std::size_t>(level)] + cells;
    }
    cell datastart = levelstart[static_cast<std::size_t>(numdim) - 1];
    cells = 1;
    for (int level = 0; level < numdim - 1; ++level) {
        cells *= dim[level];
        cell base = levelstart[static_cast<std::size_t>(level)];
        bool lasttable = level == numdim - 2;
        cell rowoffset = datastart;
        for (cell k = 0; k < cells; ++k) {
            cell position = base + k;
            cell target;
            if (!lasttable) {
                target = levelstart[static_cast<std::size_t>(level) + 1] + k * dim[level + 1];
            } else {
                target = rowoffset;
                cell length = rowlengths != nullptr && static_cast<std::size_t>(k) < rowlengths->size()
                                  ? (*rowlengths)[static_cast<std::size_t>(k)]
                                  : dim[numdim - 1];
                rowoffset += length;
            }
            if (startlit + position < litidx)
                litq[startlit + position] = (target - position) * pc_cellsize;
        }
    }
}

}  // namespace

cell calc_arraysize(cell dim[], int numdim, int cur) {
    if (cur >= numdim)
        return 0;
    cell subsize = calc_arraysize(dim, numdim, cur + 1);
    if (subsize == kSizeOverflow || dim[cur] < 0)
        return kSizeOverflow;
    // dim × (sub + 1) in 128 bits, then the limits of the image
    __int128 size = static_cast<__int128>(dim[cur]) * (static_cast<__int128>(subsize) + 1);
    if (size > 0xFFFFFFFEll || size * pc_cellsize >= 0xFFFFFFFFll)
        return kSizeOverflow;
    return static_cast<cell>(size);
}

cell calc_array_datasize(symbol_t* sym, cell* offset) {
    cell length = sym->dim_or_args;
    if (sym->dim_level > 0) {
        symbol_t* sub = finddepend(sym);
        cell sublength = sub != nullptr ? calc_array_datasize(sub, offset) : 0;
        if (offset != nullptr)
            *offset = length * (*offset + pc_cellsize);
        if (sublength > 0)
            length *= sublength;
        else
            length = 0;
    } else if (offset != nullptr) {
        *offset = 0;
    }
    return length;
}

constval_t* clone_consttable(const constval_t* table) {
    if (table == nullptr)
        return nullptr;
    auto* root = new (std::nothrow) constval_t{};
    if (root == nullptr) {
        error(103);
        return nullptr;
    }
    for (const constval_t* entry = table->next; entry != nullptr; entry = entry->next) {
        constval_t* copy = append_constval(root, entry->name, entry->value, entry->index);
        if (copy != nullptr)
            copy->flag = entry->flag;
    }
    return root;
}

void initials(int ident, int packed, int tag, cell* size, cell dim[], int numdim, constval_t* dimnames[]) {
    int startlit = litidx;
    static constval_t* const nonames[sDIMEN_MAX] = {};
    constval_t** names = dimnames != nullptr ? dimnames : const_cast<constval_t**>(nonames);
    bool isarray = isArrayIdent(ident);
    // an argument's default array comes right after the "=" its declaration has read
    if (!matchtoken('=') && ident != K_REFARRAY) {
        if (!isarray)
            return;
        if (numdim > 0 && dim[numdim - 1] == 0) {
            error(9);
            *size = 0;
            return;
        }
        *size = calc_arraysize(dim, numdim, 0);
        if (*size == kSizeOverflow) {
            error(9);
            *size = 0;
            return;
        }
        if (numdim > 1) {
            cell tables = tablecells(dim, numdim);
            for (cell i = 0; i < tables; ++i)
                litadd(0);
            adjust_indirectiontables(dim, numdim, startlit, nullptr);
        }
        return;
    }
    if (!isarray) {
        Packer packer;
        Progression progression;
        int vtag = 0;
        init(ident, &vtag, packer, progression);
        checkvaluetag(tag, vtag);
        *size = 1;
        return;
    }
    if (numdim <= 1) {
        // the vector starts where the queue stood on entry: looking for an argument's "=" may have
        // read a string default ahead, and reading a string puts its cells in the queue
        cell vsize = initvector(ident, tag, dim[0], false, names[0], packed != 0, startlit);
        if (dim[0] == 0)
            dim[0] = vsize;
        *size = dim[0] > litidx - startlit ? dim[0] : litidx - startlit;
        return;
    }
    ArrayShape shape{dim, numdim, names, ident, tag, packed != 0, {}, {}};
    shape.counts.assign(static_cast<std::size_t>(numdim), -1);
    initarray(shape, 0);
    for (int level = 0; level < numdim - 1; ++level) {
        cell found = shape.counts[static_cast<std::size_t>(level)];
        if (found < 0)
            found = 0;
        if (dim[level] == 0)
            dim[level] = found;
        else if (dim[level] > found)
            error(52);
    }
    const std::vector<cell>* rowlengths = nullptr;
    if (dim[numdim - 1] == 0) {
        bool equal = !shape.rowlengths.empty();
        for (cell length : shape.rowlengths)
            equal = equal && length == shape.rowlengths.front();
        if (equal)
            dim[numdim - 1] = shape.rowlengths.front();
        else
            rowlengths = &shape.rowlengths;
    }
    // the rows may be fewer than the tables describe after an error: keep the queue consistent
    cell rows = 1;
    for (int level = 0; level < numdim - 1; ++level)
        rows *= dim[level];
    if (rowlengths == nullptr) {
        cell expected = rows * dim[numdim - 1];
        while (litidx - startlit < expected)
            litadd(0);
    } else {
        while (static_cast<cell>(shape.rowlengths.size()) < rows)
            shape.rowlengths.push_back(0);
    }
    litinsert(0, startlit, tablecells(dim, numdim));
    adjust_indirectiontables(dim, numdim, startlit, rowlengths);
    *size = litidx - startlit;
}
