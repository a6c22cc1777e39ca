// Peephole optimiser: replaces instruction sequences in staged text by shorter ones.
#include "stvcc/pawn/sc.h"
#include "stvcc/pawn/mnemonic_key.h"
#include "stvcc/pawn/peephole_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

struct rule_t {
    char* find;
    char* replace;
    int savesize;
};

rule_t* sequences = nullptr;

constexpr int kOperands = 6;
constexpr int kOperandMax = 80;

// Staged text is plain ASCII assembler; the C library's locale-aware case mapping
// cost more than the matching itself.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Per byte of a staged string: 0 where it ends a mnemonic (the string's end, a blank, the line
// feed, a comment), else its lower-case form.
constexpr std::array<unsigned char, 256> kMnemonicByte = [] {
    std::array<unsigned char, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const unsigned char end : {'\0', ' ', '\t', '\n', ';'})
        bytes[end] = 0;
    return bytes;
}();

// Per byte: its value as a hexadecimal digit, or 16 for none.
constexpr std::array<unsigned char, 256> kHexDigit = [] {
    std::array<unsigned char, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<unsigned char>(
            c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16);
    return digits;
}();

bool is_hex(char c) {
    return kHexDigit[static_cast<unsigned char>(c)] < 16;
}

int hex_value(char c) {
    return kHexDigit[static_cast<unsigned char>(c)];
}

// Writes the low `digits` hexadecimal digits of `value` (lower case, leading zeros kept) and a
// terminator: the form itoh gives a cell, without going through its shared buffer.
void write_hex_digits(char* out, ucell value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = "0123456789abcdef"[value & 0xF];
    out[digits] = '\0';
}

// Reads the hexadecimal digits at `p` (none reads as 0) and advances past them.
ucell read_hex(const char*& p) {
    ucell value = 0;
    while (is_hex(*p))
        value = (value << 4) | static_cast<ucell>(hex_value(*p++));
    return value;
}

// One operand of a find pattern: a view of the staged text, or for %0 its low-half form.
// Only a bound operand is read, and binding sets every field, so the rest is left
// uninitialised: zeroing the set was a sizeable part of each attempt at a staged line.
struct operand_t {
    const char* text;
    int length;
    char packed[20];
    bool bound = false;
};

using operands_t = operand_t[kOperands];

// A replacement pattern taken apart once: runs of text (line starts, line feeds and string
// ends included) and the operands and constants between them.
struct replace_piece {
    enum Kind : unsigned char { Text, Operand, SpacedOperand, Hex } kind = Text;
    int operand = 0;      // Operand, SpacedOperand (" %n" written only when bound and not empty)
    ucell value = 0;      // Hex: written in full cell width, as itoh would
    std::string text;     // Text
};

// The pieces of `pattern`: a tab starts each line, a line feed and a string end close it, and
// a last line without "!" is closed by a string end alone; an empty pattern has no pieces.
std::vector<replace_piece> compile_replacement(const char* pattern) {
    std::vector<replace_piece> pieces;
    if (*pattern == '\0')
        return pieces;
    std::string text = "\t";
    const auto flush = [&] {
        if (!text.empty())
            pieces.push_back(replace_piece{replace_piece::Text, 0, 0, text});
        text.clear();
    };
    bool line_open = true;
    for (const char* p = pattern; *p != '\0';) {
        if (*p == '!') {
            text.append("\n", 2);
            ++p;
            line_open = *p != '\0';
            if (line_open)
                text += '\t';
        } else if (*p == '#') {
            ++p;
            const bool negative = *p == '-';
            if (negative)
                ++p;
            const ucell value = read_hex(p);
            flush();
            pieces.push_back(replace_piece{replace_piece::Hex, 0, negative ? ucell{0} - value : value, {}});
        } else if (*p == '%' && p[1] >= '0' && p[1] < '0' + kOperands) {
            flush();
            pieces.push_back(replace_piece{replace_piece::Operand, p[1] - '0', 0, {}});
            p += 2;
        } else if (*p == '~' && p[1] == '%' && p[2] >= '0' && p[2] < '0' + kOperands) {
            flush();
            pieces.push_back(replace_piece{replace_piece::SpacedOperand, p[2] - '0', 0, {}});
            p += 3;
        } else {
            text += *p++;
        }
    }
    if (line_open)
        text += '\0';
    flush();
    return pieces;
}

// The rules that can match at a staged string, found by the string's mnemonic, so that a
// string is tried only against the rules that begin with its instruction.
struct rule_index_t {
    struct TransparentHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    // Rules whose pattern starts with a whole mnemonic, by that mnemonic in lower case.
    std::unordered_map<std::string, std::vector<int>, TransparentHash, std::equal_to<>> by_mnemonic;
    // The others, each with the literal text the string must start with (possibly none).
    std::vector<int> by_prefix;
    std::vector<std::string> prefixes;   // parallel to by_prefix, lower case
    std::vector<int> levels;             // per rule: the highest level marker before it
    std::vector<std::size_t> head_length;   // per rule filed by mnemonic: that mnemonic's length
    // Per rule: the letter its second instruction starts with, or 0 (no second instruction,
    // or it does not start with a letter). A rule whose second instruction cannot start the
    // next string is not tried: most rules of a common instruction fail there.
    std::vector<char> second_lead;
    std::size_t longest_mnemonic = 0;
    int widest = 1;                      // the most strings a find pattern spans
    std::vector<char> scratch;           // a replacement is built here before it goes in place
    std::vector<std::vector<replace_piece>> replacements;   // per rule
    operands_t bound;                    // a match's operands (see match_rule)
    std::vector<std::size_t> recheck;    // strings a scan must look at again (see stgopt)
    std::vector<std::size_t> pending;

    // Every staged string is looked up, most of them in vain: its mnemonic is packed into a
    // key and found in a small open table instead of being hashed byte by byte as a string.
    static constexpr std::size_t kSlots = 256;   // a power of two, well above the mnemonics
    struct Slot {
        mnemonic_key key;
        const std::vector<int>* rules = nullptr;
    };
    Slot slots[kSlots];

    void add_packed(const std::string& mnemonic, const std::vector<int>* rules) {
        const mnemonic_key key = mnemonic_key::of(mnemonic.data(), mnemonic.size());
        std::size_t i = key.slot(kSlots);
        while (slots[i].rules != nullptr)
            i = (i + 1) % kSlots;
        slots[i] = Slot{key, rules};
    }
    // The rules filed under a mnemonic already in lower case and padded with zeros, or null.
    const std::vector<int>* find_packed(const unsigned char (&packed)[mnemonic_key::kMax]) const {
        mnemonic_key key;
        std::memcpy(key.words, packed, sizeof packed);
        for (std::size_t i = key.slot(kSlots); slots[i].rules != nullptr; i = (i + 1) % kSlots)
            if (slots[i].key == key)
                return slots[i].rules;
        return nullptr;
    }
};

rule_index_t* rule_index = nullptr;

// Files a rule under the mnemonic its pattern starts with. A mnemonic followed by a blank or
// the end of the instruction must be the string's whole mnemonic; anything else is a prefix.
void index_rule(rule_index_t& index, int rule, const char* find) {
    const char* head_end = find;
    while (*head_end != '\0' && std::strchr(" ~!%+-", *head_end) == nullptr)
        ++head_end;
    std::string head(find, head_end);
    for (char& c : head)
        c = ascii_lower(c);
    const bool whole = (*head_end == ' ' || *head_end == '!') && !head.empty() &&
                       head.find_first_of("\t;\n") == std::string::npos;
    if (whole) {
        index.by_mnemonic[head].push_back(rule);
        index.head_length[static_cast<std::size_t>(rule)] = head.size();
        if (head.size() > index.longest_mnemonic)
            index.longest_mnemonic = head.size();
        return;
    }
    index.by_prefix.push_back(rule);
    // A prefix holding a character that ends a mnemonic cannot be checked against one.
    index.prefixes.push_back(head.find_first_of("\t;\n") == std::string::npos ? head : std::string());
}

rule_index_t* build_index(int count) {
    auto* index = new rule_index_t;
    index->levels.assign(static_cast<std::size_t>(count), 1);
    index->head_length.assign(static_cast<std::size_t>(count), 0);
    index->second_lead.assign(static_cast<std::size_t>(count), '\0');
    index->replacements.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        index->replacements[static_cast<std::size_t>(i)] = compile_replacement(sequences[i].replace);
    int level = 1;
    for (int i = 0; i < count; ++i) {
        const auto marker = static_cast<unsigned char>(sequences[i].find[0]);
        if (marker <= 3) {
            // Rules after a marker are tried only when every marker before them allows it.
            if (marker > level)
                level = marker;
            index->levels[static_cast<std::size_t>(i)] = level;
            continue;
        }
        index->levels[static_cast<std::size_t>(i)] = level;
        // Letters of a find pattern only ever meet staged text case-blind: stored in lower
        // case, they are compared as they are.
        for (char* p = sequences[i].find; *p != '\0'; ++p)
            *p = ascii_lower(*p);
        index_rule(*index, i, sequences[i].find);
        if (const char* bang = std::strchr(sequences[i].find, '!'); bang != nullptr && bang[1] >= 'a' && bang[1] <= 'z')
            index->second_lead[static_cast<std::size_t>(i)] = bang[1];
        int strings = 0;
        for (const char* p = sequences[i].find; *p != '\0'; ++p)
            strings += *p == '!' ? 1 : 0;
        if (strings > index->widest)
            index->widest = strings;
    }
    // The table stays at most half full; the map's values do not move once it is built.
    if (index->by_mnemonic.size() <= rule_index_t::kSlots / 2)
        for (const auto& [mnemonic, rules] : index->by_mnemonic)
            if (mnemonic.size() <= mnemonic_key::kMax)
                index->add_packed(mnemonic, &rules);
    return index;
}


// Binds or checks an operand; returns the characters consumed, or -1 on a mismatch.
int match_operand(const char* text, int n, operands_t& bound) {
    int length = 0;
    while (length < kOperandMax && text[length] != '\0' &&
           (text[length] == '+' || text[length] == '-' || alphanum(static_cast<unsigned char>(text[length]))))
        ++length;
    if (length == 0)
        return -1;
    operand_t& operand = bound[n];
    if (n != 0) {
        if (operand.bound)
            return operand.length == length && std::memcmp(operand.text, text, static_cast<std::size_t>(length)) == 0
                       ? length
                       : -1;
        operand.text = text;
        operand.length = length;
        operand.bound = true;
        return length;
    }
    // Only a hexadecimal sum whose value fits half a cell; it is bound in low-half form.
    const char* const end = text + length;
    ucell sum = 0;
    for (const char* p = text; p < end;) {
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        if (p == end || !is_hex(*p))
            return -1;
        ucell value = 0;
        while (p < end && is_hex(*p))
            value = (value << 4) | static_cast<ucell>(hex_value(*p++));
        sum += negative ? ucell{0} - value : value;
        if (p < end && *p == '+')
            ++p;
        else if (p < end)
            return -1;
    }
    const int bits = pc_cellsize * 8;
    if (bits < 64) {
        const ucell mask = (ucell{1} << bits) - 1;
        sum &= mask;
        if ((sum & (ucell{1} << (bits - 1))) != 0)
            sum |= ~mask;
    }
    const cell value = static_cast<cell>(sum);
    const cell limit = cell{1} << (4 * pc_cellsize - 1);
    if (value < -limit || value >= limit)
        return -1;
    char form[sizeof operand.packed];
    if (value == 0) {
        form[0] = '0';
        form[1] = '\0';
    } else {
        // The low half of the cell as the code generator writes hexadecimal: one lower-case
        // digit per four bits, leading zeros kept.
        write_hex_digits(form, sum, pc_cellsize);
    }
    if (operand.bound)
        return std::strcmp(operand.packed, form) == 0 ? length : -1;
    std::strcpy(operand.packed, form);
    operand.text = operand.packed;
    operand.length = static_cast<int>(std::strlen(form));
    operand.bound = true;
    return length;
}

// Matches a find pattern (or what is left of it) against the strings from `text`, which is
// past any blanks that start its string (strings end before `end`); on success `matched_end`
// is one past the terminator of the last string it spans.
bool match_rule(const char* pattern, const char* text, const char* end, operands_t& bound, const char*& matched_end) {
    for (operand_t& operand : bound)
        operand.bound = false;
    const char* p = pattern;
    while (*p != '\0') {
        switch (*p) {
        case ' ':
            if (!is_blank(*text))
                return false;
            while (is_blank(*text))
                ++text;
            ++p;
            break;
        case '~':
            while (is_blank(*text))
                ++text;
            ++p;
            break;
        case '!':
            while (is_blank(*text))
                ++text;
            if (*text == ';')
                while (*text != '\0' && *text != '\n')
                    ++text;
            if (*text != '\n')
                return false;
            ++text;
            ++p;
            if (*p != '\0') {
                if (*text != '\0')
                    return false;   // an instruction ends its string
                if (++text >= end)
                    return false;
                while (is_blank(*text))
                    ++text;
            }
            break;
        case '%': {
            int n = p[1] - '0';
            if (n < 0 || n >= kOperands)
                return false;
            int used = match_operand(text, n, bound);
            if (used < 0)
                return false;
            text += used;
            p += 2;
            break;
        }
        case '+':
        case '-': {
            const bool negative = *p == '-';
            ++p;
            const ucell value = read_hex(p);
            char expected[2 * sizeof(ucell) + 1];
            write_hex_digits(expected, negative ? ucell{0} - value : value, itoh_digits());
            for (const char* e = expected; *e != '\0'; ++e) {
                if (ascii_lower(*text) != *e)
                    return false;
                ++text;
            }
            break;
        }
        default:
            if (*text == '\0' || ascii_lower(*text) != *p)
                return false;
            ++text;
            ++p;
            break;
        }
    }
    if (*text != '\0')
        return false;   // the match must end with the string it is in
    matched_end = text + 1;
    return true;
}

// Writes the replacement strings into `out`; returns their size with terminators, or -1 when
// they would exceed `limit` bytes (the matched text's size: a longer replacement never applies).
long build_replacement(const std::vector<replace_piece>& pieces, const operands_t& bound, char* out, std::size_t limit) {
    const auto digits = static_cast<std::size_t>(itoh_digits());
    std::size_t size = 0;
    for (const replace_piece& piece : pieces) {
        switch (piece.kind) {
        case replace_piece::Text:
            size += piece.text.size();
            break;
        case replace_piece::Operand:
            if (bound[piece.operand].bound)
                size += static_cast<std::size_t>(bound[piece.operand].length);
            break;
        case replace_piece::SpacedOperand:
            if (bound[piece.operand].bound && bound[piece.operand].length > 0)
                size += 1 + static_cast<std::size_t>(bound[piece.operand].length);
            break;
        case replace_piece::Hex:
            size += digits;
            break;
        }
    }
    if (size > limit)
        return -1;
    char* at = out;
    for (const replace_piece& piece : pieces) {
        const operand_t& operand = bound[piece.operand];
        switch (piece.kind) {
        case replace_piece::Text:
            std::memcpy(at, piece.text.data(), piece.text.size());
            at += piece.text.size();
            break;
        case replace_piece::SpacedOperand:
            if (!operand.bound || operand.length <= 0)
                break;
            *at++ = ' ';
            [[fallthrough]];
        case replace_piece::Operand:
            if (operand.bound) {
                std::memcpy(at, operand.text, static_cast<std::size_t>(operand.length));
                at += operand.length;
            }
            break;
        case replace_piece::Hex: {
            char text[2 * sizeof(ucell) + 1];
            write_hex_digits(text, piece.value, static_cast<int>(digits));
            std::memcpy(at, text, digits);
            at += digits;
            break;
        }
        }
    }
    return static_cast<long>(size);
}

// Tries the rules in table order at the string `at`; applies the first that matches and whose
// replacement is not longer, in place. Returns the size of the replacement, or -1 when no rule
// applied.
long replace_at(rule_index_t& index, char* at, char*& end) {
    const char* text = at;
    while (is_blank(*text))
        ++text;
    // The mnemonic is measured and packed in one scan.
    std::size_t length = 0;
    unsigned char packed[mnemonic_key::kMax] = {};
    for (unsigned char c; length < mnemonic_key::kMax && (c = kMnemonicByte[static_cast<unsigned char>(text[length])]) != 0;)
        packed[length++] = c;
    if (length == mnemonic_key::kMax)
        while (kMnemonicByte[static_cast<unsigned char>(text[length])] != 0)
            ++length;
    const std::vector<int>* whole = nullptr;
    char key[64];
    if (length > 0 && length <= mnemonic_key::kMax && index.by_mnemonic.size() <= rule_index_t::kSlots / 2) {
        whole = index.find_packed(packed);
    } else if (length > 0 && length <= index.longest_mnemonic && length < sizeof key) {
        for (std::size_t i = 0; i < length; ++i)
            key[i] = ascii_lower(text[i]);
        const auto found = index.by_mnemonic.find(std::string_view(key, length));
        if (found != index.by_mnemonic.end())
            whole = &found->second;
    }
    std::size_t w = 0;
    std::size_t f = 0;
    const std::size_t whole_count = whole != nullptr ? whole->size() : 0;
    operands_t& bound = index.bound;
    const char* next_lead = nullptr;   // the next string's first character after blanks, once needed
    while (w < whole_count || f < index.by_prefix.size()) {
        // Merge the two lists so that rules are still tried in table order.
        int rule;
        const bool take_whole = f >= index.by_prefix.size() ||
                                (w < whole_count && (*whole)[w] < index.by_prefix[f]);
        if (take_whole) {
            rule = (*whole)[w++];
        } else {
            const std::string& prefix = index.prefixes[f];
            rule = index.by_prefix[f++];
            bool starts = prefix.size() <= length;
            for (std::size_t i = 0; starts && i < prefix.size(); ++i)
                starts = ascii_lower(text[i]) == prefix[i];
            if (!starts)
                continue;
        }
        if (index.levels[static_cast<std::size_t>(rule)] > pc_optimize)
            break;   // levels only rise through the table
        if (const char lead = index.second_lead[static_cast<std::size_t>(rule)]; lead != '\0') {
            // The match would go on, after the string's terminator, with the next string's
            // blanks and then this letter.
            if (next_lead == nullptr) {
                const char* next = at + std::strlen(at) + 1;
                while (next < end && is_blank(*next))
                    ++next;
                next_lead = next < end ? next : "";
            }
            if (ascii_lower(*next_lead) != lead)
                continue;
        }
        // A rule filed by mnemonic starts with the one the string has (`text` is past the
        // blanks before it): the match goes on after it.
        const std::size_t skip = take_whole ? index.head_length[static_cast<std::size_t>(rule)] : 0;
        const char* matched_end = nullptr;
        if (!match_rule(sequences[rule].find + skip, text + skip, end, bound, matched_end))
            continue;
        const auto old_size = static_cast<std::size_t>(matched_end - at);
        if (index.scratch.size() < old_size)
            index.scratch.resize(old_size);
        const long new_size = build_replacement(index.replacements[static_cast<std::size_t>(rule)], bound,
                                                index.scratch.data(), old_size);
        if (new_size < 0)
            continue;
        std::memmove(at + new_size, matched_end, static_cast<std::size_t>(end - matched_end));
        std::memcpy(at, index.scratch.data(), static_cast<std::size_t>(new_size));
        end -= old_size - static_cast<std::size_t>(new_size);
        code_idx -= static_cast<cell>(sequences[rule].savesize) * pc_cellsize;
        return new_size;
    }
    return -1;
}

}  // namespace

int phopt_init(void) {
    phopt_cleanup();
    int count = peephole_packed_count;
    sequences = static_cast<rule_t*>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(rule_t)));
    if (sequences == nullptr)
        return 0;
    char work[160];
    for (int i = 0; i < count; ++i) {
        strexpand(work, peephole_packed[i].find, sizeof work, peephole_pairs);
        sequences[i].find = duplicatestring(work);
        strexpand(work, peephole_packed[i].replace, sizeof work, peephole_pairs);
        sequences[i].replace = duplicatestring(work);
        sequences[i].savesize = peephole_packed[i].savesize[0] + peephole_packed[i].savesize[1];
        if (sequences[i].find == nullptr || sequences[i].replace == nullptr) {
            phopt_cleanup();
            return 0;
        }
    }
    try {
        rule_index = build_index(count);
    } catch (const std::bad_alloc&) {
        phopt_cleanup();
        return 0;
    }
    return 1;
}

void phopt_cleanup(void) {
    delete rule_index;
    rule_index = nullptr;
    if (sequences == nullptr)
        return;
    for (rule_t* rule = sequences; rule->find != nullptr || rule->replace != nullptr; ++rule) {
        std::free(rule->find);
        std::free(rule->replace);
    }
    std::free(sequences);
    sequences = nullptr;
}

// Replaces rule matches until none is left. Whether rules match at a string depends only on
// that string and the few after it that a pattern spans (`widest`), so once a scan has passed
// a string, only a replacement at most that many strings further on can make it match. A scan
// notes those strings, and the next scan looks at them alone, in order, and at whatever new
// strings a replacement puts in: the strings it skips would fail again, so the replacements
// made, and their order, are those of scanning everything again.
void stgopt(char* start, char* end, int (*output)(const char*)) {
    if (pc_optimize > 0 && sc_status == 2 && rule_index != nullptr) {
        rule_index_t& index = *rule_index;
        std::vector<std::size_t>& recheck = index.recheck;   // offsets from `start`, rising
        std::vector<std::size_t>& pending = index.pending;   // distances to `end`, falling
        recheck.clear();
        // Tries every string from `at` up to `until`, which follows the text as it shrinks
        // and stretches over what a replacement puts in; leaves `at` at `until`.
        auto sweep = [&](char*& at, char* until) {
            while (at < until) {
                char* const old_end = end;
                const long replaced = replace_at(index, at, end);
                if (replaced < 0) {
                    at += std::strlen(at) + 1;
                    continue;
                }
                // Try again at the same string, from the first rule; the strings before it
                // that a pattern starting there could reach are looked at next time.
                const std::size_t shrunk = static_cast<std::size_t>(old_end - end);
                until = std::max(at + replaced, until - shrunk);
                char* first = at;
                for (int back = 1; back < index.widest && first > start; ++back) {
                    --first;   // the terminator of the string before
                    while (first > start && first[-1] != '\0')
                        --first;
                }
                for (char* string = first; string < at; string += std::strlen(string) + 1) {
                    const auto offset = static_cast<std::size_t>(string - start);
                    if (recheck.empty() || offset > recheck.back())
                        recheck.push_back(offset);
                }
            }
        };
        char* at = start;
        sweep(at, end);
        while (!recheck.empty()) {
            // A replacement moves the strings after it, and `end` by as much: measured from
            // `end`, the strings still to look at stay put.
            pending.clear();
            for (const std::size_t offset : recheck)
                pending.push_back(static_cast<std::size_t>(end - (start + offset)));
            recheck.clear();
            at = start;
            for (const std::size_t distance : pending) {
                char* const string = end - distance;
                if (string < at)
                    continue;   // replaced, or looked at already
                at = string;
                sweep(at, string + std::strlen(string) + 1);
            }
        }
    }
    for (const char* p = start; p < end;) {
        const std::size_t length = std::strlen(p);
        if (output == rebuffer)
            rebuffer_n(p, length);   // the same, without measuring the string again
        else
            output(p);
        p += length + 1;
    }
}
