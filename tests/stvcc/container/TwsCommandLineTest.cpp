// .tws input through the real stvcc process: the three stored forms compile to the image of the
// equivalent program text, and each way a container can fail shows its exact report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/TwsPlaintext.h"
#include "stvcc/container/Xtea3.h"
#include "tests/e2e/stvcc/StvccProcess.h"

namespace stvcc::e2e {
namespace {

// The build passes the source and binary directories as macros, so the tests do not depend on the
// directory they are started from.
const fs::path FIXTURES = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";
// The bytes 0 to 31 in order, 64 hex digits. OTHER_KEY_HEX has the same length, so it is refused
// by the decoded content and not by its form.
const std::string KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string OTHER_KEY_HEX(64, '1');

// Runs the built stvcc on a private copy of the fixtures. Files are named relative to the work
// directory, which keeps the names in the expected reports short and fixed.
class TwsCommandLine : public ProcessTest {
protected:
    void SetUp() override {
        // The base setup comes first, since the copies go into m_work, which the base class
        // provides.
        ProcessTest::SetUp();
        for (const auto& entry : fs::directory_iterator(FIXTURES)) {
            fs::copy(entry.path(), m_work / entry.path().filename());
        }
    }
    Outcome run(const std::vector<std::string>& args) const { return runIn(EXECUTABLE, args); }
    // Binary mode keeps NUL bytes and line ends as given, and the temporary stream is closed
    // before the next process starts.
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(m_work / name, std::ios::binary) << content;
    }
};

TEST_F(TwsCommandLine, EveryStoredFormCompilesToTheImageOfTheProgramText) {
    for (const std::string program : {"demo", "commands"}) {
        // The image compiled from the .twc text is the reference for all three container forms of
        // the same program.
        const Outcome text = run({program + ".twc", "-o", program + ".text.bin"});
        ASSERT_EQ(text.status, 0) << text.err;
        const std::string image = slurp(m_work / (program + ".text.bin"));
        // Without this check, an empty reference would match an empty container image.
        ASSERT_FALSE(image.empty());
        for (const char* form : {".tws", ".qbjs.tws", ".enc.tws"}) {
            const std::string input = program + form;
            const std::string output = input + ".bin";
            // The same key goes to all three forms. The open ones must compile despite a key they
            // do not need, and with no note on stderr. The output name keeps the whole input name,
            // such as demo.qbjs.tws.bin, so no form overwrites another's image.
            const Outcome container = run({input, "--script-key-hex", KEY_HEX, "-o", output});
            EXPECT_EQ(container.status, 0) << input << ": " << container.err;
            EXPECT_EQ(container.out, output + "\n") << input;
            EXPECT_EQ(container.err, "") << input;
            EXPECT_EQ(slurp(m_work / output), image) << input;
        }
    }
}

TEST_F(TwsCommandLine, FailuresShowTheReasonAndTheKeyNoteOnlyForAnUnreadablePayload) {
    // 17 bytes is one more than a 16-byte block, so the report is about the size although the
    // content begins like JSON.
    write("odd.tws", std::string(17, '{'));
    write("nochain.tws", R"({"vars": []})");
    write("empty.tws", "{}");
    write("filter.tws", R"({"diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
        {"actionName": "MathFilter", "inputLinesArray": [1, 7]}, {"actionName": "TarFilter"}]})");
    // This document and the next two include a DeviceStart object, so the report cannot be the one
    // about missing chains.
    write("malformed.tws", R"({"vars": {"a": 1}, "diagramObjects": [{"actionName": "DeviceStart"}]})");
    write("nullvar.tws", R"({"vars": [null], "diagramObjects": [{"actionName": "DeviceStart"}]})");
    write("numbername.tws", R"({"vars": [{"name": 7}], "diagramObjects": [{"actionName": "DeviceStart"}]})");
    // A program that compiles, but for a layout version no integer can hold.
    nlohmann::json farVersion = nlohmann::json::parse(slurp(m_work / "demo.json"));
    // 1e300 is a valid JSON number that a double holds, so the document parses and the range check
    // has to catch it. It is written back as 1e+300, the spelling the report repeats.
    farVersion["version"] = 1e300;
    write("farversion.tws", farVersion.dump());
    // Qt Binary JSON keeps its member table at the end, so a file cut short loses its members.
    const std::string binary = slurp(m_work / "demo.qbjs.tws");
    // The division rounds down, and the expected report repeats it to name the size the file
    // really has.
    write("halfbinary.tws", binary.substr(0, binary.size() / 2));
    // The smallest possible cut: the declared size must be compared exactly.
    write("lastbyte.tws", binary.substr(0, binary.size() - 1));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // file type has to be found out without such a wait. The creation is asserted, or the row
    // would test a missing file.
    ASSERT_EQ(mkfifo((m_work / "pipe.tws").c_str(), 0600), 0);
    const std::string header = "Parse error:\nerror: Failed to read TWS file: ";
    // Here err is the complete stderr text, so an extra or missing note fails the row too. The
    // output option is left out of args, as the loop adds it.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // The two rows with demo.enc.tws fail with the same first line and differ in the note: a zero
    // key means nothing was decrypted, another key means the result was unreadable. No other row
    // may mention the key, since a different key would not help there.
    const std::vector<Case> cases = {
        {"missing file", {"missing.tws"}, header + "Cannot open file: missing.tws\n"},
        {"a FIFO, which must not stall the run", {"pipe.tws"}, header + "Cannot read file: pipe.tws: not a regular file\n"},
        {"17 bytes", {"odd.tws"}, header + "File size is not multiple of XTEA block length\n"},
        {"enciphered, read under the zero key", {"demo.enc.tws", "--script-key-hex", std::string(64, '0')},
         header + "Failed to parse JSON from TWS payload\n"
                  "note: script key from --script-key-hex - an all-zero key means the file is stored as plaintext, so "
                  "nothing was decrypted; supply the real key with --script-key-hex or --script-key-file if the file "
                  "is encrypted\n"},
        {"enciphered under another key", {"demo.enc.tws", "--script-key-hex", OTHER_KEY_HEX},
         header + "Failed to parse JSON from TWS payload\n"
                  "note: decrypted with the script key from --script-key-hex; a different key produces exactly this "
                  "failure, and so does a file the Configurator saved with encryption off - such a file is read with "
                  "an all-zero --script-key-hex\n"},
        {"document without chains", {"nochain.tws"}, "Parse error:\nerror: No chains found in diagram\n"},
        {"empty object", {"empty.tws"}, header + "\n"},
        {"Qt Binary JSON cut in half", {"halfbinary.tws"},
         header + "Qt Binary JSON data is cut short (declares " + std::to_string(binary.size()) +
             " bytes, the file holds " + std::to_string(binary.size() / 2) + ")\n"},
        {"Qt Binary JSON one byte short", {"lastbyte.tws"},
         header + "Qt Binary JSON data is cut short (declares " + std::to_string(binary.size()) +
             " bytes, the file holds " + std::to_string(binary.size() - 1) + ")\n"},
        {"filter blocks with wrong input lines", {"filter.tws"},
         "Parse error:\nerror: MathFilter (diagram object 1): input line 7 comes from no command\n"
         "error: TarFilter (diagram object 2) needs 1 input line(s), has 0\n"
         "error: MathFilter requires 4 parameters, got 0\n"},
        {"variables that are no list", {"malformed.tws"},
         "Parse error:\nerror: Malformed TWS document: \"vars\" must be a list, not an object\n"},
        {"a variable that is null", {"nullvar.tws"},
         "Parse error:\nerror: Malformed TWS document: \"vars\" entry 0 must be an object, not null\n"},
        {"a variable named by a number", {"numbername.tws"},
         "Parse error:\nerror: Malformed TWS document: \"vars\" entry 0: \"name\" must be a string, not a number\n"},
        {"a version beyond the integer range", {"farversion.tws"},
         "Parse error:\nerror: Malformed TWS document: \"version\" 1e+300 is beyond the integer range\n"},
    };
    for (const Case& row : cases) {
        // Copied because the rows are const and the output option has to be appended.
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"-o", "never.bin"});
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 1) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        EXPECT_EQ(outcome.err, row.err) << row.name;
        // One output name serves all rows, because no run may create it; a file left by one row
        // would also fail the rows after it.
        EXPECT_FALSE(fs::exists(m_work / "never.bin")) << row.name;
    }
}

TEST_F(TwsCommandLine, HostileContainersEndWithAReportNeverACrash) {
    // A Qt Binary JSON array that holds itself, and garbage of a whole number of blocks.
    std::string selfNested = std::string("qbjs\x01\0\0\0", 8) + std::string("\x10\0\0\0\x02\0\0\0\x0c\0\0\0\x04\0\0\0", 16);
    // The slot word 4 is type 4, a nested array, at offset 0, which is the start of the very base
    // that holds the slot. Following it blindly would never end. Both pieces pass their lengths,
    // since they contain NUL bytes.
    write("self.tws", selfNested);
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        // A repeatable pattern with values from 0 to 250: the first bytes are 0, 138 and 25, which
        // is neither JSON text nor the Qt Binary JSON magic. 4096 bytes are 256 whole blocks, so
        // the size check does not stop it early. The largest product, 4095 * 7919, fits an int.
        garbage += static_cast<char>((i * 7919) % 251);
    }
    write("garbage.tws", garbage);
    for (const char* input : {"self.tws", "garbage.tws"}) {
        const Outcome outcome = run({input, "-o", "never.bin"});
        EXPECT_EQ(outcome.status, 1) << input;
        // rfind with position 0 can match at the start alone, so this checks the beginning of the
        // report and leaves the reason after it open.
        EXPECT_EQ(outcome.err.rfind("Parse error:\nerror: Failed to read TWS file: ", 0), 0U) << input << outcome.err;
    }
}

// A container with one script variable that the diagram does not call, so the updated container
// still compiles without the script compiler.
const char* SCRIPTED = R"({"diagramName": "scripted", "version": 3, "editorState": {"zoom": 2},
  "vars": [{"name": "calc", "category": "script", "type": "script", "value": "old source"},
           {"name": "n", "category": "global", "type": "int", "value": 1}],
  "diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
                     {"actionName": "InitVar", "inputLinesArray": [1], "parametersVarIds": [0, 0],
                      "parametersVarCategories": ["global", "global"]}]})";

// Adds the comparison of the work directory before and after a run to the setup of TwsCommandLine;
// the fixture copies are there too.
class TwsUpdate : public TwsCommandLine {
protected:
    // Every file of the work directory with its bytes, to show that a refused run changed nothing.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_work)) {
            // Directories are recorded with empty content, so a newly made empty one shows as
            // well. Content is read from regular files alone, since reading a directory or FIFO as
            // a file would fail or wait.
            files[fs::relative(entry.path(), m_work).string()] = entry.is_regular_file() ? slurp(entry.path()) : "";
        }
        return files;
    }
};

TEST_F(TwsUpdate, AnEditedScriptEndsUpInTheContainerWhichStillCompiles) {
    write("scripted.tws", SCRIPTED);
    // Windows line ends go in, and the check further down expects plain newlines in the container.
    write("calc.p", "main()\r\n{\r\n}\r\n");
    // Without --scripts-from the source is looked up in the current directory, hence the
    // "./calc.p" in the note.
    const Outcome outcome = run({"scripted.tws", "--to-tws", "-o", "updated.tws"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "updated.tws\n");
    EXPECT_EQ(outcome.err, "note: script 'calc' <- ./calc.p\n");
    const std::string written = slurp(m_work / "updated.tws");
    // The written file is padded to whole 16-byte blocks. The padding must be blank, as the next
    // line parses the complete file as JSON.
    EXPECT_EQ(written.size() % 16, 0U);
    const auto document = nlohmann::json::parse(written);
    EXPECT_EQ(document["vars"][0]["value"], "main()\n{\n}\n");
    // The compiler has no use for the editor state, but an update must carry it over and change
    // nothing except the script.
    EXPECT_EQ(document["editorState"]["zoom"], 2);
    // The name a half-written output would have; it must not stay behind after a successful run.
    EXPECT_FALSE(fs::exists(m_work / "updated.tws.stvcc-new"));

    // calc.p still has Windows line ends while the container has plain ones, so "(unchanged)" also
    // shows that the comparison is made after the line ends are converted.
    const Outcome again = run({"updated.tws", "--to-tws", "-o", "again.tws"});
    EXPECT_EQ(again.err, "note: script 'calc' <- ./calc.p (unchanged)\n");
    const Outcome compiled = run({"updated.tws", "-o", "updated.bin"});
    EXPECT_EQ(compiled.status, 0) << compiled.err;
}

TEST_F(TwsUpdate, RefusalsWriteNothing) {
    write("scripted.tws", SCRIPTED);
    // One name would lead to a file below another directory, the other gives no file name at all.
    // Both must appear in a single report.
    write("slashed.tws", R"({"vars": [{"name": "sub/calc", "type": "script"}, {"name": "", "type": "script"}]})");
    write("plain.tws", R"({"vars": [{"name": "n", "category": "global", "type": "int"}]})");
    write("empty.tws", "{}");
    // A global shares the script's name, so program text names the script calc_script.
    write("twice.tws", R"({"vars": [{"name": "calc", "category": "global", "type": "int", "value": 1},
                                     {"name": "calc", "category": "global", "type": "script", "value": "old"}]})");
    fs::create_directory(m_work / "twice");
    // The two sources differ by one space. They mean the same program, but the comparison is of
    // text, so even this counts as two different edits.
    write("twice/calc.p", "main() {}\n");
    write("twice/calc_script.p", "main() { }\n");
    write("bad.tws", SCRIPTED);
    fs::create_directory(m_work / "bad");
    // The byte E9 is an accented e in Latin-1. In UTF-8 it opens a three-byte sequence, and the
    // newline after it cannot continue one.
    write("bad/calc.p", "caf\xE9\n");
    const std::string binary = slurp(m_work / "demo.qbjs.tws");
    write("halfbinary.tws", binary.substr(0, binary.size() / 2));
    write("lastbyte.tws", binary.substr(0, binary.size() - 1));
    // Ends the reports of both rows about scripts without a source.
    const std::string missingNote =
        "note: every script variable is read from <name>.p in .; name another directory with --scripts-from\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // The order matters in one place: the row on UTF-8 needs the bad bytes in bad/calc.p, and the
    // later row on the missing output folder replaces them. The arguments are complete here,
    // unlike in the compile cases, because the first row tests a run without -o.
    const std::vector<Case> cases = {
        {"no output", {"scripted.tws", "--to-tws"},
         "Error: --to-tws requires -o <file> (the derived name would be the input itself)\n"},
        {"enciphered without --plaintext", {"demo.enc.tws", "--to-tws", "-o", "out.tws", "--script-key-hex", KEY_HEX},
         "Error: demo.enc.tws is encrypted, and this can only write it back open\n"
         "note: both Configurators read an open text-JSON .tws, but their encrypted branch expects Qt Binary JSON, "
         "which stvcc does not write\nnote: pass --plaintext to write the container open anyway\n"},
        {"a script without a source", {"scripted.tws", "--to-tws", "-o", "out.tws"},
         "Error: refusing to update the container - a script has no source to read:\n"
         "  script 'calc' <- ./calc.p: no such file\n" + missingNote},
        {"script names with a directory part or none", {"slashed.tws", "--to-tws", "-o", "out.tws"},
         "Error: refusing to update the container - scripts have no source to read:\n"
         "  script 'sub/calc': the name would read a file outside the scripts directory\n"
         "  script '': the variable has no name to look a file up by\n" + missingNote},
        {"no script variables", {"plain.tws", "--to-tws", "-o", "out.tws"},
         "Error: plain.tws declares no script variables; there is nothing to update in it\n"},
        // An empty document is no container; the reader has no reason of its own to give.
        {"empty object", {"empty.tws", "--to-tws", "-o", "out.tws"}, "Error reading TWS: \n"},
        {"scripts directory missing", {"scripted.tws", "--to-tws", "-o", "out.tws", "--scripts-from", "nowhere"},
         "Error: nowhere is not a directory to read scripts from\n"},
        {"script that is not UTF-8", {"bad.tws", "--to-tws", "-o", "out.tws", "--scripts-from", "bad"},
         "Error: refusing to update the container - a script file is not UTF-8 text:\n"
         "  script 'calc' <- bad/calc.p\n"
         "note: a container holds its scripts as UTF-8; save the file as UTF-8 and run again\n"},
        // Written back, the part that was read would become the whole container.
        {"Qt Binary JSON cut in half", {"halfbinary.tws", "--to-tws", "-o", "out.tws"},
         "Error reading TWS: Qt Binary JSON data is cut short (declares " + std::to_string(binary.size()) +
             " bytes, the file holds " + std::to_string(binary.size() / 2) + ")\n"},
        {"Qt Binary JSON one byte short", {"lastbyte.tws", "--to-tws", "-o", "out.tws"},
         "Error reading TWS: Qt Binary JSON data is cut short (declares " + std::to_string(binary.size()) +
             " bytes, the file holds " + std::to_string(binary.size() - 1) + ")\n"},
        {"output folder missing", {"scripted.tws", "--to-tws", "-o", "gone/out.tws", "--scripts-from", "bad"},
         "note: script 'calc' <- bad/calc.p\nError: cannot write gone/out.tws: directory gone does not exist\n"},
        {"a script edited under both its names", {"twice.tws", "--to-tws", "-o", "out.tws", "--scripts-from", "twice"},
         "Error: refusing to update the container - a script has two source files that differ:\n"
         "  script 'calc': twice/calc.p and twice/calc_script.p\n"
         "note: --to-twc writes a script as <its name in the program text>.p; keep the file you edited and remove "
         "the other\n"},
        {"unreadable container", {"missing.tws", "--to-tws", "-o", "out.tws"},
         "Error reading TWS: Cannot open file: missing.tws\n"},
    };
    for (const Case& row : cases) {
        // This row has to get past the script check to reach the output path, so the source
        // becomes readable just before it. Its expected report therefore starts with the note that
        // the script was taken.
        if (std::string(row.name) == "output folder missing") {
            write("bad/calc.p", "main() {}\n");
        }
        // Taken after the rewrite above, or that change would be blamed on the run.
        const auto before = snapshot();
        const Outcome outcome = run(row.args);
        EXPECT_EQ(outcome.status, 1) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        EXPECT_EQ(outcome.err, row.err) << row.name;
        // Comparing the complete directory also catches a leftover temporary file or a changed
        // input, which a look for out.tws would miss.
        EXPECT_EQ(snapshot(), before) << row.name;
    }
}

TEST_F(TwsUpdate, PlaintextWritesAnEncipheredContainerBackOpen) {
    // The serializer pads the text to a multiple of 16 bytes, so the loop below ends on a block
    // boundary and never passes the end of the string.
    std::string text = serializeTwsPlaintext(nlohmann::json::parse(SCRIPTED));
    ScriptKeyArray key{};
    ASSERT_TRUE(parseScriptKeyHex(KEY_HEX, key));
    // Each 16-byte block is enciphered in place, on its own and with the same key. The result is
    // text JSON in enciphered form, whereas the editors' own encrypted files hold Qt Binary JSON.
    for (std::size_t at = 0; at < text.size(); at += 16) {
        xtea3_crypt(reinterpret_cast<std::uint8_t*>(text.data() + at), key.data());
    }
    write("secret.tws", text);
    write("calc.p", "main() {}\n");
    const Outcome outcome =
        run({"secret.tws", "--to-tws", "--plaintext", "-o", "open.tws", "--script-key-hex", KEY_HEX});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The output is parsed without any key, so this fails if it was written enciphered, and it
    // must hold the new script in place of "old source".
    EXPECT_EQ(nlohmann::json::parse(slurp(m_work / "open.tws"))["vars"][0]["value"], "main() {}\n");
}

}  // namespace
}  // namespace stvcc::e2e
