// Peephole optimiser: replaces instruction sequences in staged text by shorter ones.
#include "stvcc/pawn/sc.h"
#include "stvcc/pawn/peephole_rules.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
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

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string full_hex(ucell value) {
    return itoh(value);
}

// Binds or checks an operand; returns the characters consumed, or -1 on a mismatch.
int match_operand(const char* text, int n, std::string (&bound)[kOperands], bool (&isbound)[kOperands]) {
    int length = 0;
    while (length < kOperandMax && text[length] != '\0' &&
           (text[length] == '+' || text[length] == '-' || alphanum(static_cast<unsigned char>(text[length]))))
        ++length;
    if (length == 0)
        return -1;
    std::string operand(text, static_cast<std::size_t>(length));
    if (n == 0) {
        // Only a hexadecimal sum whose value fits half a cell.
        cell sum = 0;
        const char* p = operand.c_str();
        while (*p != '\0') {
            bool negative = false;
            if (*p == '-') {
                negative = true;
                ++p;
            }
            if (!std::isxdigit(static_cast<unsigned char>(*p)))
                return -1;
            ucell value = 0;
            while (std::isxdigit(static_cast<unsigned char>(*p))) {
                int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                         : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
                value = (value << 4) | static_cast<ucell>(digit);
                ++p;
            }
            sum += negative ? -static_cast<cell>(value) : static_cast<cell>(value);
            if (*p == '+')
                ++p;
            else if (*p != '\0')
                return -1;
        }
        const int bits = pc_cellsize * 8;
        if (bits < 64) {
            ucell mask = (ucell{1} << bits) - 1;
            ucell u = static_cast<ucell>(sum) & mask;
            if ((u & (ucell{1} << (bits - 1))) != 0)
                u |= ~mask;
            sum = static_cast<cell>(u);
        }
        const cell limit = cell{1} << (4 * pc_cellsize - 1);
        if (sum < -limit || sum >= limit)
            return -1;
        if (sum == 0) {
            operand = "0";
        } else {
            std::string full = full_hex(static_cast<ucell>(sum));
            operand = full.substr(full.size() - static_cast<std::size_t>(pc_cellsize));
        }
    }
    if (isbound[n]) {
        if (n == 0 ? bound[n] != operand : bound[n] != std::string(text, static_cast<std::size_t>(length)))
            return -1;
    } else {
        bound[n] = operand;
        isbound[n] = true;
    }
    return length;
}

// Matches a find pattern against the strings from `first`; on success reports how many strings it spans.
bool match_rule(const char* pattern, const std::vector<std::string>& strings, std::size_t first, std::size_t& count,
                std::string (&bound)[kOperands]) {
    bool isbound[kOperands] = {};
    std::size_t index = first;
    if (index >= strings.size())
        return false;
    const char* text = strings[index].c_str();
    while (is_blank(*text))
        ++text;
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
                if (++index >= strings.size())
                    return false;
                text = strings[index].c_str();
                while (is_blank(*text))
                    ++text;
            }
            break;
        case '%': {
            int n = p[1] - '0';
            if (n < 0 || n >= kOperands)
                return false;
            int used = match_operand(text, n, bound, isbound);
            if (used < 0)
                return false;
            text += used;
            p += 2;
            break;
        }
        case '+':
        case '-': {
            bool negative = *p == '-';
            ++p;
            ucell value = 0;
            while (std::isxdigit(static_cast<unsigned char>(*p))) {
                int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                         : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
                value = (value << 4) | static_cast<ucell>(digit);
                ++p;
            }
            std::string expected = full_hex(negative ? static_cast<ucell>(-static_cast<cell>(value)) : value);
            for (char c : expected) {
                if (std::tolower(static_cast<unsigned char>(*text)) != c)
                    return false;
                ++text;
            }
            break;
        }
        default:
            if (*text == '\0' || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*p)))
                return false;
            ++text;
            ++p;
            break;
        }
    }
    if (*text != '\0')
        return false;   // the match must end with the string it is in
    count = index - first + 1;
    return true;
}

std::vector<std::string> build_replacement(const char* pattern, const std::string (&bound)[kOperands]) {
    std::vector<std::string> out;
    if (*pattern == '\0')
        return out;
    std::string line = "\t";
    for (const char* p = pattern; *p != '\0';) {
        if (*p == '!') {
            line += '\n';
            out.push_back(line);
            line = "\t";
            ++p;
            if (*p == '\0')
                line.clear();
        } else if (*p == '#') {
            ++p;
            bool negative = *p == '-';
            if (negative)
                ++p;
            ucell value = 0;
            while (std::isxdigit(static_cast<unsigned char>(*p))) {
                int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                         : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
                value = (value << 4) | static_cast<ucell>(digit);
                ++p;
            }
            line += full_hex(negative ? static_cast<ucell>(-static_cast<cell>(value)) : value);
        } else if (*p == '%' && p[1] >= '0' && p[1] < '0' + kOperands) {
            line += bound[p[1] - '0'];
            p += 2;
        } else if (*p == '~' && p[1] == '%' && p[2] >= '0' && p[2] < '0' + kOperands) {
            const std::string& operand = bound[p[2] - '0'];
            if (!operand.empty())
                line += ' ';
            line += operand;
            p += 3;
        } else {
            line += *p++;
        }
    }
    if (!line.empty())
        out.push_back(line);
    return out;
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
    return 1;
}

void phopt_cleanup(void) {
    if (sequences == nullptr)
        return;
    for (rule_t* rule = sequences; rule->find != nullptr || rule->replace != nullptr; ++rule) {
        std::free(rule->find);
        std::free(rule->replace);
    }
    std::free(sequences);
    sequences = nullptr;
}

void stgopt(char* start, char* end, int (*output)(const char*)) {
    std::vector<std::string> strings;
    for (char* p = start; p < end; p += std::strlen(p) + 1)
        strings.emplace_back(p);
    if (pc_optimize > 0 && sc_status == 2 && sequences != nullptr) {
        bool changed = true;
        while (changed) {
            changed = false;
            std::size_t index = 0;
            while (index < strings.size()) {
                bool replaced = false;
                for (const rule_t* rule = sequences; rule->find != nullptr; ++rule) {
                    if (static_cast<unsigned char>(rule->find[0]) <= 3) {
                        if (static_cast<unsigned char>(rule->find[0]) > pc_optimize)
                            break;
                        continue;
                    }
                    std::string bound[kOperands];
                    std::size_t count = 0;
                    if (!match_rule(rule->find, strings, index, count, bound))
                        continue;
                    std::vector<std::string> replacement = build_replacement(rule->replace, bound);
                    std::size_t oldlength = 0;
                    std::size_t newlength = 0;
                    for (std::size_t i = 0; i < count; ++i)
                        oldlength += strings[index + i].size() + 1;
                    for (const std::string& s : replacement)
                        newlength += s.size() + 1;
                    if (newlength > oldlength)
                        continue;
                    strings.erase(strings.begin() + static_cast<std::ptrdiff_t>(index),
                                  strings.begin() + static_cast<std::ptrdiff_t>(index + count));
                    strings.insert(strings.begin() + static_cast<std::ptrdiff_t>(index), replacement.begin(),
                                   replacement.end());
                    code_idx -= static_cast<cell>(rule->savesize) * pc_cellsize;
                    replaced = changed = true;
                    break;
                }
                if (!replaced)
                    ++index;
            }
        }
        // The range only shrinks: write the result back in place.
        char* p = start;
        for (const std::string& s : strings) {
            std::memcpy(p, s.c_str(), s.size() + 1);
            p += s.size() + 1;
        }
    }
    for (const std::string& s : strings)
        output(s.c_str());
}
