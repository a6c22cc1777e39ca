// --to-twc through the real stvcc process: every container fixture becomes program text (and
// script files) that stvcc compiles to the container's own image, and every refusal leaves no file.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/stvcc/StvccProcess.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::e2e {
namespace {

const fs::path FIXTURES = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";
const std::string KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

class ToTwcCommandLine : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        fs::create_directories(m_work / "out");
        for (const auto& entry : fs::directory_iterator(FIXTURES)) {
            if (entry.path().extension() == ".tws") fs::copy(entry.path(), m_work / entry.path().filename());
        }
        write("natives.json", scripts_test::accessorNatives());
    }
    // The device image stvcc compiles from `input` (a container or a program text), scripts included.
    std::string compiled(const std::string& input) const {
        const std::string output = input + ".bin";
        const Outcome outcome = run({input, "--pawn-natives", "natives.json", "--script-key-hex", KEY_HEX, "-o", output});
        EXPECT_EQ(outcome.status, 0) << input << ": " << outcome.err;
        return slurp(m_work / output);
    }
    Outcome run(const std::vector<std::string>& args) const { return runIn(EXECUTABLE, args); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(m_work / name, std::ios::binary) << content;
    }
    std::set<std::string> filesIn(const std::string& directory) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_work / directory)) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(ToTwcCommandLine, EveryContainerBecomesTextThatCompilesToTheContainersImage) {
    for (const std::string program : {"demo", "commands", "scripted"}) {
        std::string text;
        for (const std::string form : {".tws", ".qbjs.tws", ".enc.tws"}) {
            const std::string directory = "out/" + program + form;
            fs::create_directories(m_work / directory);
            const std::string output = directory + "/" + program + ".twc";
            const Outcome converted = run({program + form, "--to-twc", "--script-key-hex", KEY_HEX, "-o", output});
            EXPECT_EQ(converted.status, 0) << program + form << ": " << converted.err;
            EXPECT_EQ(converted.out, output + "\n") << program + form;
            EXPECT_EQ(converted.err, "") << program + form;
            // The stored forms hold one program, so they print one text.
            if (text.empty()) text = slurp(m_work / output);
            EXPECT_EQ(slurp(m_work / output), text) << program + form;
        }
        const std::string image = compiled(program + ".tws");
        EXPECT_FALSE(image.empty()) << program;
        EXPECT_EQ(compiled("out/" + program + ".tws/" + program + ".twc"), image) << program;
    }
    // The scripts are files beside the text, under the names the text imports them by.
    EXPECT_EQ(filesIn("out/scripted.enc.tws"), (std::set<std::string>{"blink.p", "counter_script.p", "scripted.twc"}));
    EXPECT_EQ(slurp(m_work / "out/scripted.enc.tws/counter_script.p"), "main()\n{\n}\n");
}

TEST_F(ToTwcCommandLine, VerboseRunsNameTheScriptsWrittenAndKeepScriptsAlreadyThere) {
    const Outcome first = run({"scripted.tws", "--to-twc", "-v", "--schema", "missing.json"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out,
              "Script key: built-in (zero placeholder)\nConverting TWS to TWC:\n  Input: scripted.tws\n"
              "  Output: scripted.twc\n  Name: scripted\n  Pages: 1\n  Wrote inline script: \"./blink.p\"\n"
              "  Wrote inline script: \"./counter_script.p\"\nscripted.twc\n");
    EXPECT_EQ(first.err, "");

    // A script file that already holds the script is left alone and is no clash.
    fs::remove(m_work / "scripted.twc");
    fs::remove(m_work / "counter_script.p");
    const auto before = fs::last_write_time(m_work / "blink.p");
    const Outcome again = run({"scripted.tws", "--to-twc", "-v"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out.substr(again.out.find("  Wrote")), "  Wrote inline script: \"./counter_script.p\"\nscripted.twc\n");
    EXPECT_EQ(fs::last_write_time(m_work / "blink.p"), before);
}

TEST_F(ToTwcCommandLine, IrreducibleChainsArePrintedWithGotoAndStillProve) {
    write("tangle.tws", R"({"diagramName": "tangle",
        "vars": [{"name": "counter", "category": "global", "type": "int", "value": 0},
                 {"name": "LIMIT", "category": "const", "type": "int", "value": 100}],
        "diagramObjects": [
          {"actionName": "DeviceStart", "outputLineIndex": 1},
          {"actionName": "Condition", "inputLinesArray": [1], "outputLineIndex": 2, "outputLineIndexFalse": 3,
           "parametersVarIds": [0, 0, 0], "parametersVarCategories": ["global", "const", "list"]},
          {"actionName": "Math", "inputLinesArray": [2, 5], "outputLineIndex": 4,
           "parametersVarIds": [0, 0, 0, 0], "parametersVarCategories": ["global", "global", "list", "global"]},
          {"actionName": "Math", "inputLinesArray": [3, 4], "outputLineIndex": 5,
           "parametersVarIds": [0, 0, 1, 0], "parametersVarCategories": ["global", "global", "list", "global"]}]})");
    const Outcome outcome = run({"tangle.tws", "--to-twc", "-o", "out/tangle.twc"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "out/tangle.twc\n");
    EXPECT_EQ(outcome.err,
              "warning: chain 'DeviceStart' on page 'Main' is printed with goto: its control flow is irreducible\n");
    EXPECT_NE(slurp(m_work / "out/tangle.twc").find("scope _cfg_exit {"), std::string::npos);
    EXPECT_EQ(compiled("out/tangle.twc"), compiled("tangle.tws"));
}

TEST_F(ToTwcCommandLine, RefusalsWriteNothing) {
    write("twice.tws", R"({"vars": [{"name": "x", "category": "global", "type": "int", "value": 0},
        {"name": "x", "category": "global", "type": "int", "value": 1}],
        "diagramObjects": [{"actionName": "DeviceStart"}]})");
    write("slash.tws", R"({"vars": [{"name": "lib/run", "category": "global", "type": "script", "value": "main() {}"},
        {"name": "/abs", "category": "global", "type": "script", "value": "main() {}"},
        {"name": "..", "category": "global", "type": "script", "value": ""}],
        "diagramObjects": [{"actionName": "DeviceStart"}]})");
    write("out/blink.p", "other text");
    fs::create_directories(m_work / "taken" / "blink.p");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"text that does not reproduce the program", {"twice.tws", "--to-twc", "-o", "twice.twc"},
         "error: printed TWC does not reproduce the program: declaration 'x' is declared more than once\n"
         "Error: refusing to write twice.twc — the generated TWC does not reproduce the program\n"},
        {"script names with a directory part", {"slash.tws", "--to-twc", "-o", "slash.twc"},
         "Error: refusing to write a script file outside the output directory:\n"
         "  script 'lib/run' would be written as lib/run.p\n  script '/abs' would be written as /abs.p\n"},
        {"a script file with other text", {"scripted.tws", "--to-twc", "-o", "out/scripted.twc"},
         "Error: refusing to overwrite existing script file next to out/scripted.twc:\n  out/blink.p\n"
         "note: each inline script is written as <name>.p beside the output; choose an output directory of its own "
         "with -o\n"},
        {"a script path taken by a directory", {"scripted.tws", "--to-twc", "-o", "taken/scripted.twc"},
         "Error: a script file cannot be written, the path is taken by something that is not a file:\n"
         "  taken/blink.p\n"},
        {"the output is a script file of the same run", {"scripted.tws", "--to-twc", "-o", "blink.p"},
         "Error: -o blink.p is an inline script of this conversion; it would be overwritten\n"},
        {"the output is the input", {"demo.tws", "--to-twc", "-o", "demo.tws"},
         "Error: -o demo.tws is the input file of this run; it would be overwritten\n"},
        {"a container that cannot be read", {"demo.enc.tws", "--to-twc", "-o", "demo.twc"},
         "Error parsing TWS:\nerror: Failed to read TWS file: Failed to parse JSON from TWS payload\n"
         "note: script key from built-in (zero placeholder) - an all-zero key means the file is stored as plaintext, "
         "so nothing was decrypted; supply the real key with --script-key-hex or --script-key-file if the file is "
         "encrypted\n"},
    };
    const auto before = filesIn(".");
    for (const Case& c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.out, "") << c.name;
        EXPECT_EQ(outcome.err, c.err) << c.name;
        EXPECT_EQ(filesIn("."), before) << c.name;
        EXPECT_EQ(filesIn("out"), std::set<std::string>{"blink.p"}) << c.name;
    }
}

}  // namespace
}  // namespace stvcc::e2e
