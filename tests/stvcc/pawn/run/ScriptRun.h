// Test helpers that compile a script as the script adapter does and run its main with the print natives.
#pragma once
// Compiles a test script the way the script adapter calls the core and runs its `main` in
// the abstract machine with the output natives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/front/PawnRun.h"
#include "tests/stvcc/pawn/run/AbstractMachine.h"
#include "tests/stvcc/pawn/run/PrintNatives.h"

namespace pawnrun {

// One way of compiling: optimisation and debug level (and any further options).
struct Build {
    std::vector<std::string> options;
    std::string name() const {
        std::string text;
        for (const std::string& o : options)
            text += (text.empty() ? "" : " ") + o;
        return text;
    }
};

// -O0 and the highest level, each without and with debug information, with further options.
inline std::vector<Build> standardBuilds(const std::vector<std::string>& more = {}) {
    std::vector<Build> builds = {{{"-O0", "-d0"}}, {{"-O0", "-d2"}}, {{"-O3", "-d0"}}, {{"-O3", "-d2"}}};
    for (Build& build : builds)
        build.options.insert(build.options.end(), more.begin(), more.end());
    return builds;
}

// Every optimisation level with every debug level (-d3 implies -O0), with further options.
inline std::vector<Build> everyBuild(const std::vector<std::string>& more = {}) {
    std::vector<Build> builds;
    for (const char* o : {"-O0", "-O1", "-O2", "-O3"})
        for (const char* d : {"-d0", "-d1", "-d2"})
            builds.push_back({{o, d}});
    builds.push_back({{"-d3"}});
    for (Build& build : builds)
        build.options.insert(build.options.end(), more.begin(), more.end());
    return builds;
}

struct ScriptResult {
    int code = -1;          // the compiler's result
    std::string messages;   // the compiler's message lines
    Outcome outcome;
    std::string output;     // what the output natives wrote

    // The output, or what kept the script from running to its end.
    std::string text() const {
        if (code != 0)
            return "compile failed:\n" + messages;
        if (!outcome.returned())
            return output + "[" + outcome.describe() + "]";
        return output;
    }
};

// Compiles `source` (the output natives declared first) with `build`; `files` are further
// files beside the script (include files), by name.
inline pawntest::RunResult compileScript(const std::string& source, const Build& build,
                                         const std::map<std::string, std::string>& files = {}) {
    pawntest::ScriptDir dir;
    for (const auto& [name, text] : files)
        dir.write(name, text);
    // a byte-order mark stays the first thing in the file
    const std::string bom = "\xef\xbb\xbf";
    const bool marked = source.rfind(bom, 0) == 0;
    const std::string script =
        dir.write("script.p", (marked ? bom : "") + std::string(PRINT_NATIVES) + source.substr(marked ? bom.size() : 0));
    std::vector<std::string> args = {dir.path("scriptcc"), script, "-S=1024", "-p", "-i" + dir.path()};
    args.insert(args.end(), build.options.begin(), build.options.end());
    return pawntest::runCompiler(args);
}

// Compiles `source` and runs its `main` with the output natives.
inline ScriptResult runScript(const std::string& source, const Build& build,
                              const std::map<std::string, std::string>& files = {}) {
    pawntest::RunResult compiled = compileScript(source, build, files);
    ScriptResult result;
    result.code = compiled.code;
    result.messages = compiled.errors;
    if (compiled.code != 0)
        return result;
    auto machine = AbstractMachine::load(compiled.image);
    if (machine.isError()) {
        result.outcome.detail = machine.error();
        return result;
    }
    addPrintNatives(machine.value());
    result.outcome = machine.value().runMain();
    result.output = machine.value().output();
    return result;
}

// A row of a table of scripts: its name, its text and what it prints.
struct Script {
    const char* name;
    const char* source;
    const char* output;
};

inline void PrintTo(const Script& script, std::ostream* os) {
    *os << script.name;
}

// The test name of a row, for INSTANTIATE_TEST_SUITE_P.
inline std::string scriptName(const ::testing::TestParamInfo<Script>& info) {
    return info.param.name;
}

// Runs `script` with each of `builds` and expects its output every time.
inline void expectOutput(const Script& script, const std::vector<Build>& builds) {
    for (const Build& build : builds)
        EXPECT_EQ(runScript(script.source, build).text(), script.output) << build.name();
}

}  // namespace pawnrun
