// Every peephole rule computes what the instructions it replaces compute: both sides run from
// the same state, with operands filled in, and must end with the same registers, data and
// stack; and the rule saves exactly the cells it claims.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stvcc/pawn/peephole_rules.h"
#include "stvcc/pawn/sc.h"
#include "tests/stvcc/pawn/run/AbstractMachine.h"
#include "tests/stvcc/pawn/run/HandAssembly.h"

namespace {

using pawnrun::Cell;

struct Rule {
    std::string find;
    std::string replace;
    int saved;
};

std::vector<Rule> shippedRules() {
    std::vector<Rule> rules;
    for (int i = 0; i < peephole_packed_count; ++i) {
        const peephole_packed_rule& packed = peephole_packed[i];
        if (packed.find == nullptr || packed.find[0] <= 3)
            continue;   // the end, or a level marker
        char find[160], replace[160];
        strexpand(find, packed.find, sizeof find, peephole_pairs);
        strexpand(replace, packed.replace, sizeof replace, peephole_pairs);
        rules.push_back({find, replace, packed.savesize[0] + packed.savesize[1]});
    }
    return rules;
}

// Instruction lines from a pattern of either side: "!" ends an instruction, "%n" is operand n,
// "+hex" or "#hex" a number, "~" an optional blank.
std::string concrete(const std::string& pattern, const std::vector<std::string>& operands) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '!') {
            text += '\n';
        } else if (c == '%' && i + 1 < pattern.size()) {
            text += operands[static_cast<std::size_t>(pattern[++i] - '0')];
        } else if ((c == '+' || c == '#') && i > 0 && pattern[i - 1] == ' ') {
            continue;
        } else if (c == '~') {
            text += ' ';
        } else {
            text += c;
        }
    }
    return text;
}

struct State {
    pawnrun::Outcome outcome;
    std::vector<Cell> memory;   // the data, then the live stack
    long codeBytes = 0;

    bool operator==(const State& other) const {
        return outcome.stop == other.outcome.stop && outcome.fault == other.outcome.fault &&
               outcome.haltCode == other.outcome.haltCode && outcome.pri == other.outcome.pri &&
               outcome.alt == other.outcome.alt && memory == other.memory;
    }
};

// Runs `sequence` from a frame with two locals, PRI 3 and ALT 1, then stores PRI and ALT in the
// last data cells and leaves the stack pointer in PRI. Labels it jumps to close the program;
// `padding` no-operations after it keep the data where the longer side has it, so that
// relocated addresses agree.
State run(const std::string& sequence, int padding) {
    std::string labels;
    for (std::size_t at = sequence.find("jump "); at != std::string::npos; at = sequence.find("jump ", at + 1)) {
        const std::string label = "l." + sequence.substr(at + 5, sequence.find('\n', at) - at - 5);
        if (sequence.find(label + "\n") == std::string::npos && labels.find(label + "\n") == std::string::npos)
            labels += label + "\n";
    }
    std::string nops;
    for (int i = 0; i < padding; ++i)
        nops += "nop\n";
    const std::string body = "proc\npush.c 5\npush.c 6\nconst.pri 3\nconst.alt 1\n" + sequence + labels + nops +
                             "stor 38\nxchg\nstor 3c\nlctrl 4";
    std::vector<unsigned char> image =
        pawnrun::assembleHand({body, "b a 9 8 7 6 5 4 3 2 1 2 3 4 0 0"});
    State state;
    auto machine = pawnrun::AbstractMachine::load(image);
    if (machine.isError()) {
        ADD_FAILURE() << machine.error() << "\n" << body;
        return state;
    }
    state.codeBytes = static_cast<long>(machine.value().image().code.size()) - 4L * padding;
    state.outcome = machine.value().runMain();
    const Cell top = static_cast<Cell>(machine.value().image().memorySize());
    for (Cell at = 0; at < 64; at += 4)
        state.memory.push_back(machine.value().readCell(at).value_or(-1));
    if (state.outcome.returned())
        for (Cell at = state.outcome.pri; at < top; at += 4)
            state.memory.push_back(machine.value().readCell(at).value_or(-1));
    return state;
}

TEST(PeepholeRuleTest, EveryRuleComputesWhatItReplaces) {
    const std::vector<Rule> rules = shippedRules();
    ASSERT_FALSE(rules.empty());
    // operands: %0 fits half a cell; the others are addresses, frame offsets or labels
    const std::vector<std::vector<std::string>> fills = {
        {"4", "8", "4", "c", "10", "14"},
        {"-4", "4", "8", "-8", "10", "14"},
    };
    for (const Rule& rule : rules) {
        for (const auto& operands : fills) {
            const std::string find = concrete(rule.find, operands);
            const std::string replace = concrete(rule.replace, operands);
            const State before = run(find, 0);
            const State after = run(replace, rule.saved);
            EXPECT_TRUE(before == after) << "rule " << rule.find << " -> " << rule.replace << "\n"
                                         << find << "--- gives " << before.outcome.describe() << "\n"
                                         << replace << "--- gives " << after.outcome.describe();
            EXPECT_EQ(before.codeBytes - after.codeBytes, rule.saved * 4) << "cells saved by " << rule.find;
        }
    }
}

}  // namespace
