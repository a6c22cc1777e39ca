// "Did you mean" suggestions: the closest visible name by case-insensitive edit distance.
#include "stvcc/pawn/sc.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

// Keeps one row of the distance matrix: before round i, row[j] is the cost of turning the first i
// - 1 characters of s into the first j of t. "Cat" against "cast" gives 1, for the inserted s; the
// capital costs nothing.
int levenshtein_distance(const char* s, const char* t) {
    const std::size_t n = std::strlen(s);
    const std::size_t m = std::strlen(t);
    std::vector<int> row(m + 1);
    for (std::size_t j = 0; j <= m; ++j)
        row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        // Holds the upper-left cell, which the loop below overwrites before the next column needs
        // it.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        const int a = std::tolower(static_cast<unsigned char>(s[i - 1]));
        for (std::size_t j = 1; j <= m; ++j) {
            const int b = std::tolower(static_cast<unsigned char>(t[j - 1]));
            // Replace or keep a character, then drop one from s, then insert one from t; the
            // cheapest wins.
            int best = diagonal + (a == b ? 0 : 1);
            best = std::min(best, row[j] + 1);
            best = std::min(best, row[j - 1] + 1);
            diagonal = row[j];
            row[j] = best;
        }
    }
    return row[m];
}

// A request for K_VARIABLE takes in arrays, references, constants and functions as well; one for
// K_ARRAY takes both array kinds. Other kinds must match exactly.
static bool kind_accepts(int wanted, int kind) {
    if (wanted == K_VARIABLE)
        return kind == K_VARIABLE || kind == K_REFERENCE || kind == K_ARRAY || kind == K_REFARRAY ||
               kind == K_CONSTEXPR || kind == K_FUNCTN;
    if (wanted == K_ARRAY)
        return kind == K_ARRAY || kind == K_REFARRAY;
    return kind == wanted;
}

int find_closestsymbol_table(const char* name, symbol_t* table, int kind, symbol_t** result) {
    // Short names get less slack: one character allows distance 0, two or three allow 1, four or
    // more allow 2.
    int maxdist = static_cast<int>(std::strlen(name)) / 2;
    if (maxdist > 2)
        maxdist = 2;
    // Returned unchanged when nothing qualifies, so the caller can compare the two tables without
    // a special case.
    int best = INT_MAX;
    *result = nullptr;
    char display[2 * sNAMEMAX + 16];
    for (symbol_t* sym = table->next; sym != nullptr; sym = sym->next) {
        if (!kind_accepts(kind, sym->kind))
            continue;
        funcdisplayname(display, sym->name);
        int dist = levenshtein_distance(name, display);
        // The strict comparison keeps the first of equally close symbols in list order.
        if (dist < best && dist <= maxdist) {
            best = dist;
            *result = sym;
        }
    }
    return best;
}

symbol_t* find_closestsymbol(const char* name, int kind) {
    if (sc_status == 1 || name == nullptr || name[0] == '\0')
        return nullptr;
    symbol_t* local = nullptr;
    symbol_t* global = nullptr;
    int distloc = find_closestsymbol_table(name, &loctab, kind, &local);
    int distglb = find_closestsymbol_table(name, &glbtab, kind, &global);
    // A tie goes to the local symbol. With no match in either table both distances are INT_MAX and
    // the null local is returned.
    return distglb < distloc ? global : local;
}

int error_suggest(int number, const char* name, int kind) {
    symbol_t* closest = nullptr;
    if (sc_status != 1 && name != nullptr && name[0] != '\0')
        closest = find_closestsymbol(name, kind);
    // A symbol with exactly this name can still be the closest, for instance one that the failed
    // look-up had to skip; offering it would tell the user nothing.
    if (closest != nullptr && std::strcmp(closest->name, name) != 0) {
        char display[2 * sNAMEMAX + 16];
        funcdisplayname(display, closest->name);
        error(withNotice(number, 1), name, display);
    } else {
        error(number, name);
    }
    return 0;
}

int error_suggest_list(int number, const char* name, constval_t* list) {
    // Outside status 2 nothing is reported at all, unlike error_suggest, which then still gives
    // the plain error.
    if (sc_status != 2)
        return 0;
    const constval_t* closest = nullptr;
    if (name != nullptr && name[0] != '\0' && list != nullptr) {
        // The limit is distance 2 whatever the length of the name.
        int best = 3;
        for (const constval_t* item = list->next; item != nullptr; item = item->next) {
            int dist = levenshtein_distance(name, item->name);
            if (dist < best) {
                best = dist;
                closest = item;
            }
        }
    }
    if (closest != nullptr && std::strcmp(closest->name, name) != 0)
        error(withNotice(number, 1), name, closest->name);
    else
        error(number, name);
    return 0;
}
