// Program texts generated from a seed, for the conversions' property test and its benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stvcc::testing {

// A program text made from `seed` alone, the same on every machine: one to three chains (some on
// pages) of nested ifs with and without else, wait_until with and without else, while and
// do-while loops with break and continue, scopes left early, labels and jumps forward and back
// within the chain, "nop" in every position (alone in a branch, both branches, before labels, at
// the ends of lists), early returns and finishes, and every kind of value: integers at their
// edges and in hex, floats with signed zeros and at the edge of single precision, texts with
// escapes, durations, constants, enumeration names, references, named parameters and lists.
// A jump, a return, a finish, a break and a continue only ever end the branch of an if without
// else, so every step of the program is reachable and the program compiles.
class SeededProgram {
public:
    explicit SeededProgram(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}

    std::string text() {
        std::string out = "program \"seeded\"\n";
        out += "const LIMIT = 10\nconst HALF = 0.5\nconst GREETING = \"hi \\\"there\\\"\"\nconst NEGATIVE = -12\n";
        out += "script helper = \"main() {}\"\n";
        out += "int a = 0\nint b = 2\nint c = -2147483648\nfloat f = 1.25\nfloat g = -0.0\n";
        out += "string s = \"t\\tx\"\nstring r = \"\"\n";
        const int chains = 1 + pick(3);
        const bool paged = pick(2) == 0;
        if (paged) out += "page \"P\" {\n";
        for (int chain = 0; chain < chains; ++chain) out += chainText(chain);
        if (paged) out += "}\n";
        return out;
    }

private:
    // xorshift64*: a fixed sequence for a seed, whatever the standard library.
    std::uint64_t next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    int pick(int count) { return static_cast<int>((next() >> 33) % static_cast<std::uint64_t>(count)); }
    template <std::size_t N>
    const char* oneOf(const char* const (&choices)[N]) {
        return choices[pick(static_cast<int>(N))];
    }

    std::string chainText(int number) {
        static const char* const TRIGGERS[] = {"device_start", "incoming_command(\"GO\", a)",
                                               "incoming_command(ANY_TEXT)", "incoming_sms(s, 1, a, b)"};
        m_labels.clear();
        m_labelCount = 0;
        std::string body = list(1, 0, false, "");
        // Jumps name labels of their chain that exist somewhere in it.
        std::string declared;
        for (const std::string& label : m_pendingTargets) {
            bool known = false;
            for (const std::string& have : m_labels) known = known || have == label;
            if (!known) declared += label + ":\n    nop\n";
        }
        m_pendingTargets.clear();
        return "chain c" + std::to_string(number) + " on " + oneOf(TRIGGERS) + " {\n" + body + declared + "}\n";
    }

    std::string value() {
        static const char* const INTS[] = {"0", "7", "-1", "2147483647", "-2147483648", "0x7F", "LIMIT", "NEGATIVE",
                                           "b", "b + 1", "b * 3", "b % 5", "b << 1", "b & 7", "b ^ 3", "b | 8"};
        return oneOf(INTS);
    }

    std::string condition() {
        static const char* const CONDITIONS[] = {"a > 1", "a == LIMIT", "b != a", "f >= 0.5", "f <= -0.5",
                                                 "a < NEGATIVE", "b == 0", "f > 1234567.0", "a >= 0x10"};
        return oneOf(CONDITIONS);
    }

    std::string indent(int depth) const { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }

    std::string action(int depth) {
        static const char* const ACTIONS[] = {
            "f = HALF",
            "f = f * -1.5",
            "f = 1234567.0",
            "f = -0.0",
            "f = 3.4e38",
            "f = 1e-45",
            "g = 16777217.0",
            "s = GREETING",
            "diag(\"a\\\\b\\\"c\", s)",
            "r = s",
            "a += 1",
            "a -= NEGATIVE",
            "c = -2147483648",
            "diag(\"x\", a, f)",
            "delay(250ms)",
            "delay(2m)",
            "save_point",
            "sms(\"+100\", \"v\", a)",
            "setled(1.0, 2, a, 3, 100, 200, 0)",
            "setOutput(output: 1, value: a)",
            "setsim(simCard: SIM1)",
            "script(helper)",
            "parse_can(a, b, [a, 0, 8, LITTLE, b, 8, 16, BIG])",
            "send_can(0x100, EXTENDED, 8, a, b, CAN0)",
        };
        if (pick(3) == 0) return indent(depth) + "a = " + value() + "\n";
        return indent(depth) + oneOf(ACTIONS) + "\n";
    }

    std::string newLabel() {
        std::string label = "L" + std::to_string(m_labelCount++);
        m_labels.push_back(label);
        return label;
    }

    // A target for a jump: a label already placed (a jump back) or one still to come.
    std::string jumpTarget() {
        if (!m_labels.empty() && pick(2) == 0) return m_labels[static_cast<std::size_t>(pick(static_cast<int>(m_labels.size())))];
        std::string label = "L" + std::to_string(m_labelCount++);
        m_pendingTargets.push_back(label);
        return label;
    }

    // A step list at `depth`; `inLoop` allows break and continue, `scope` names a scope to leave,
    // `mayEnd` lets the list end the flow (only the branch of an if without else, so that the
    // flow always goes on past the if).
    std::string list(int depth, int nesting, bool inLoop, const std::string& scope, bool mayEnd = false) {
        std::string out;
        const int length = nesting == 0 ? 2 + pick(6) : pick(4);
        for (int i = 0; i < length; ++i) out += statement(depth, nesting, inLoop, scope);
        // What may only end a list.
        const int ending = pick(mayEnd ? 8 : 12);
        if (ending == 0 && mayEnd) {
            out += indent(depth) + "goto " + jumpTarget() + "\n";
        } else if (ending == 1 && inLoop && mayEnd) {
            out += indent(depth) + (pick(2) == 0 ? "break\n" : "continue\n");
        } else if (ending == 2 && !scope.empty() && mayEnd) {
            out += indent(depth) + "break " + scope + "\n";
        } else if (ending == 3 && mayEnd) {
            out += indent(depth) + (pick(2) == 0 ? "return\n" : "finish\n");
        } else if (ending == 4) {
            // A label at the end of a list, on a "nop" of its own.
            out += newLabel() + ":\n" + indent(depth) + "nop\n";
        }
        return out;
    }

    std::string statement(int depth, int nesting, bool inLoop, const std::string& scope) {
        const std::string pad = indent(depth);
        const bool deeper = nesting < 4;
        switch (deeper ? pick(11) : pick(4)) {
            case 0:
            case 1: return action(depth);
            case 2: return pad + "nop\n";
            case 3: {
                std::string out = newLabel() + ":\n";
                return out + (pick(3) == 0 ? pad + "nop\n" : action(depth));
            }
            case 4:
            case 5: {
                const int shape = pick(4);
                std::string out =
                    pad + "if " + condition() + " {\n" + branch(depth + 1, nesting + 1, inLoop, scope, shape >= 2);
                if (shape == 0) {
                    out += pad + "} else {\n" + branch(depth + 1, nesting + 1, inLoop, scope);
                } else if (shape == 1) {
                    out += pad + "} else if " + condition() + " {\n" + branch(depth + 1, nesting + 1, inLoop, scope);
                }
                return out + pad + "}\n";
            }
            case 6: {
                static const char* const TIMEOUTS[] = {"0", "10s", "1500ms", "2m"};
                std::string out = pad + "wait_until " + condition() + ", " + oneOf(TIMEOUTS) + " {\n" +
                                  branch(depth + 1, nesting + 1, inLoop, scope);
                if (pick(3) == 0) out += pad + "} else {\n" + branch(depth + 1, nesting + 1, inLoop, scope);
                return out + pad + "}\n";
            }
            case 7:
                return pad + "while " + condition() + " {\n" + branch(depth + 1, nesting + 1, true, scope) + pad + "}\n";
            case 8:
                return pad + "do {\n" + branch(depth + 1, nesting + 1, true, scope) + pad + "} while " + condition() +
                       "\n";
            case 9: {
                const std::string name = "region" + std::to_string(m_labelCount++);
                return pad + "scope " + name + " {\n" + list(depth + 1, nesting + 1, inLoop, name) + pad + "}\n";
            }
            default: return pad + "if " + condition() + " {\n" + pad + "    nop\n" + pad + "} else {\n" +
                            branch(depth + 1, nesting + 1, inLoop, scope) + pad + "}\n";
        }
    }

    // A branch: often only "nop", else a list.
    std::string branch(int depth, int nesting, bool inLoop, const std::string& scope, bool mayEnd = false) {
        switch (pick(5)) {
            case 0: return indent(depth) + "nop\n";
            case 1: return indent(depth) + "nop\n" + indent(depth) + "nop\n";
            default: return list(depth, nesting, inLoop, scope, mayEnd);
        }
    }

    std::uint64_t m_state;
    std::vector<std::string> m_labels;
    std::vector<std::string> m_pendingTargets;
    int m_labelCount = 0;
};

inline std::string seededProgram(std::uint64_t seed) { return SeededProgram(seed).text(); }

}  // namespace stvcc::testing
