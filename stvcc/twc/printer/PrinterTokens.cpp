// Texts of comparison and arithmetic operators and of durations.
#include "stvcc/twc/printer/PrinterTokens.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace stvcc::twc {

namespace {

struct OpToken {
    std::string_view op;
    std::string_view token;
};

constexpr OpToken COMPARE_TOKENS[] = {
    {"GT", ">"}, {"LT", "<"}, {"GE", ">="}, {"LE", "<="}, {"EQ", "=="}, {"NE", "!="},
};

constexpr OpToken MATH_TOKENS[] = {
    {"ADD", "+"}, {"SUB", "-"}, {"MUL", "*"}, {"DIV", "/"},  {"MOD", "%"},  {"SHL", "<<"},
    {"SHR", ">>"}, {"AND", "&"}, {"XOR", "^"}, {"OR", "|"}, {"LAND", "&&"}, {"LOR", "||"},
};

// Each comparison beside the one that holds exactly when it does not.
constexpr OpToken NEGATED_COMPARES[] = {
    {"GT", "LE"}, {"LE", "GT"}, {"LT", "GE"}, {"GE", "LT"}, {"EQ", "NE"}, {"NE", "EQ"},
};

template <std::size_t N>
std::string lookup(const OpToken (&table)[N], const std::string& op) {
    for (const OpToken& entry : table) {
        if (entry.op == op) return std::string(entry.token);
    }
    return op;
}

}  // namespace

std::string compareOpToToken(const std::string& op) { return lookup(COMPARE_TOKENS, op); }

std::string mathOpToToken(const std::string& op) { return lookup(MATH_TOKENS, op); }

bool hasCompoundAssignment(const std::string& op) {
    if (op == "LAND" || op == "LOR") return false;
    for (const OpToken& entry : MATH_TOKENS) {
        if (entry.op == op) return true;
    }
    return false;
}

std::string negatedCompareOp(const std::string& op) { return lookup(NEGATED_COMPARES, op); }

std::string formatDuration(std::int32_t milliseconds) {
    const std::int32_t m = milliseconds;
    if (m <= 0) return std::to_string(m);
    if (m % 3600000 == 0) return std::to_string(m / 3600000) + "h";
    if (m % 60000 == 0) return std::to_string(m / 60000) + "m";
    if (m % 1000 == 0) return std::to_string(m / 1000) + "s";
    if (m >= 1000) {
        // Whole milliseconds in six significant digits of seconds, if that reads back exactly the
        // way the lexer reads a duration (the product rounded down).
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(m) / 1000.0);
        std::string text = buffer;
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
        const double back = std::strtod(text.c_str(), nullptr);
        if (std::floor(back * 1000.0) == static_cast<double>(m)) return text + "s";
    }
    return std::to_string(m) + "ms";
}

}  // namespace stvcc::twc
