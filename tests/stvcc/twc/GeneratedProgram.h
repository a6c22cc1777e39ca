// Generated benchmark and test programs of many chains, in a few shapes.
#pragma once

#include <string>

#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::twc::testing {

// The chains a generated program is made of.
enum class ChainShape {
    // Every kind of statement: branches, loops with break and continue, a scope, jumps.
    EveryStatement,
    // Branches nested three deep among plain steps: no loops, labels or jumps.
    Branching,
};

struct GeneratedProgramOptions {
    // Chains come in pages of this many; with 0 they all stand at top level (one page).
    int chainsPerPage = 50;
    ChainShape shape = ChainShape::EveryStatement;
    // A script declaration and a configuration section, which a compile compiles and lowers.
    bool scriptsAndConfig = true;
    // The chains' command texts repeat after this many (0: one per chain). Each distinct text is a
    // cell of the image's constant table, which holds 16,384.
    int distinctCommands = 0;
};

// A program text of `chains` chains, for size and speed checks.
inline std::string generatedProgram(int chains, const GeneratedProgramOptions& options) {
    const bool branching = options.shape == ChainShape::Branching;
    std::string text = branching ? "program \"Generated branching logic\"\n" : "program \"Generated fleet logic\"\n";
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        text += "int counter" + n + " = " + n + "\nfloat level" + n + " = " + n + ".5\nstring label" + n + " = \"L" + n +
                "\"\nconst LIMIT" + n + " = " + std::to_string(i * 10) + "\n";
    }
    if (options.scriptsAndConfig) {
        text += "script helper = \"main() {}\"\n";
        text += "config \"123e4567-e89b-12d3-a456-426614174000\" {\n"
                "param int speed = 60 (id: 1, rom: 1, min: 0, max: 250, step: 5, unit: \"km/h\")\n"
                "param enum mode = 0 (id: 2, rom: 2, values: [0: \"Off\", 1: \"On\"])\n"
                "param string apn = \"internet\" (id: 3, rom: 3, size: 16)\n"
                "reserve rom [10, 11]\n}\n";
    }
    const int chainsPerPage = options.chainsPerPage;
    for (int c = 0; c < chains; ++c) {
        const std::string n = std::to_string(c);
        const int commandNumber = options.distinctCommands > 0 ? c % options.distinctCommands : c;
        const std::string command = "CMD" + std::to_string(commandNumber);
        const std::string v = "counter" + std::to_string(c % 20);
        const bool paged = chainsPerPage > 0;
        if (paged && c % chainsPerPage == 0) text += "page \"Page " + n + "\" {\n";
        text += "@ui(id: \"chain" + n + "\", x: " + std::to_string(c * 10) + ", y: -20.5)\n";
        if (branching) {
            const std::string level = "level" + std::to_string(c % 20);
            const std::string limit = "LIMIT" + std::to_string(c % 7);
            text += "chain handler" + n + " on incoming_command(\"" + command + "\", " + v + ") {\n";
            text += "  " + v + " = " + v + " + 1\n  " + level + " = " + level + " + 0.5\n";
            text += "  if " + v + " > " + limit + " {\n    diag(\"over\", " + v + ", " + level + ")\n    if " + level +
                    " > 50.5 {\n      " + level + " = 0.0\n      sms(\"+100\", \"reset\", " + v +
                    ")\n    } else {\n      delay(100ms)\n    }\n  } else if " + v + " == 0 {\n    " + level +
                    " = 1.5\n  } else {\n    " + v + " += 3\n    wait_until " + v + " >= 5, 10s {\n      diag(\"late\", " +
                    v + ")\n    }\n  }\n";
            text += "  save_point\n  @ui(id: \"s" + n + "\")\n  sms(\"+100\", \"value\", " + v + ")\n}\n";
        } else {
            text += "chain worker" + n + " on incoming_command(\"" + command + "\", " + v + ") {\n";
            text += "  " + v + " = " + v + " + 1\n";
            text += "  if " + v + " > LIMIT3 {\n    diag(\"over\", " + v + ", level1)\n  } else if " + v +
                    " == 0 {\n    goto done\n  } else {\n    delay(250ms)\n  }\n";
            text += "  while " + v + " < 100 {\n    " + v + " += 3\n    if " + v + " == 50 {\n      break\n    }\n  }\n";
            text += "  do {\n    level1 = level1 * 2\n    if level1 > 10 {\n      continue\n    }\n  } while level1 < 1000\n";
            text += "  scope region {\n    wait_until " + v + " >= 5, 10s {\n      break region\n    }\n    save_point\n  }\n";
            text += "  @ui(id: \"s" + n + "\")\n  sms(\"+100\", \"value\", " + v + ")\n";
            text += "done:\n  finish\n}\n";
        }
        if (paged && (c % chainsPerPage == chainsPerPage - 1 || c + 1 == chains)) text += "}\n";
    }
    return text;
}

// The program of every kind of statement, with its script and configuration section.
inline std::string generatedProgram(int chains, int chainsPerPage = 50) {
    GeneratedProgramOptions options;
    options.chainsPerPage = chainsPerPage;
    return generatedProgram(chains, options);
}

// The generated program as the parser reads it with the built-in schema; empty if it does not parse.
inline ast::Program parsedGeneratedProgram(int chains) {
    auto parsed = TwcParser().parse(generatedProgram(chains), builtInSchema(), nullptr, "generated.twc");
    return parsed.isOk() ? std::move(parsed.value()) : ast::Program{};
}

}  // namespace stvcc::twc::testing
