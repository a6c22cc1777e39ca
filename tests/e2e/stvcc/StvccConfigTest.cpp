// Configured programs through the stvcc executable: the record the device and the configurator
// read (image, descriptor archive, footer), read back by an independent reader; the size limit
// of the descriptor; and every error of the configuration section as the user sees it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/scripts/ConfigDescriptor.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/e2e/stvcc/StvccProcess.h"
#include "tests/stvcc/linear/ImageDecoder.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::e2e {
namespace {

// Runs the built compiler on small programs with a config section and judges each run by its exit
// status, its two output streams and the files it leaves. The fixture gives each test a folder
// tree of its own; a test writes or copies a program into work/, and compile() hands it to the
// executable through run() and runProcess(). Successful output is checked as bytes, against
// expected files or a second compile, and failures are checked as exact text or as JSON
// diagnostics. Since compile() names natives.json by a relative path, it depends on SetUp having
// written that file into the work folder.
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";
const fs::path CASES = fs::path(STV_SOURCE_DIR) / "tests" / "e2e" / "stvcc" / "config";

// Holds the folders of one test: work/ is the current directory of the compiler, capture/ takes
// its output streams, tmp/ is its TMPDIR and read/ receives the unpacked archive members. Keeping
// them apart means that work/ holds just the inputs and what the compiler itself writes there.
class StvccConfig : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together make the folder unique, so tests running side by side do
        // not share files. What an earlier failed run left there is deleted first, otherwise a
        // stale .bin could satisfy or break a check.
        m_root = fs::path(STV_BINARY_DIR) / "e2e-work" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(m_root);
        for (const char* folder : {"capture", "work", "tmp", "read"}) fs::create_directories(m_root / folder);
        // canonical() needs an existing path, so this has to come after the folders are created.
        m_work = fs::canonical(m_root / "work");
        write("natives.json", scripts_test::configNatives());
    }

    void TearDown() override {
        // A failed test keeps its whole tree, so that the program, the output and the record can
        // be looked at.
        if (!HasFailure()) fs::remove_all(m_root);
    }

    Outcome run(const std::vector<std::string>& args) const {
        RunLimits limits;
        limits.environment = {{"TMPDIR", (m_root / "tmp").string()}};
        return runProcess(EXECUTABLE, args, m_work, m_root / "capture", limits);
    }

    // Further arguments go after the input file. Without "-o" among them the tests expect the
    // output in the work folder under the input's name, as fleet.twc gives fleet.bin.
    Outcome compile(const std::string& input, const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = {"--pawn-natives", "natives.json", input};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    void write(const std::string& name, const std::string& content) const {
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before a compiler run starts. Binary mode keeps the bytes exactly as given.
        std::ofstream(m_work / name, std::ios::binary) << content;
    }

    // The record read back by the Python reader; the members land in read/.
    nlohmann::json readRecord(const std::string& name, const fs::path& canonical) const {
        const fs::path json = m_root / "capture" / "record.json";
        // The single quotes keep paths with spaces whole in the shell. The reader's JSON arrives
        // through the redirection into capture/, while its error output stays visible in the test
        // log.
        const std::string command = "python3 '" + (CASES / "read_record.py").string() + "' '" + (m_work / name).string() +
                                    "' '" + (m_root / "read").string() + "' '" + canonical.string() + "' > '" +
                                    json.string() + "'";
        if (std::system(command.c_str()) != 0) {
            // A fatal ASSERT works only in functions returning void, so the failure is recorded
            // here and an empty object is returned.
            ADD_FAILURE() << "the reader failed: " << command;
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(slurp(json));
    }

    fs::path m_root;
    fs::path m_work;
};

TEST_F(StvccConfig, TheRecordReadsBackAsTheDeviceAndTheConfiguratorReadIt) {
    fs::copy_file(CASES / "fleet.twc", m_work / "fleet.twc");
    const Outcome outcome = compile("fleet.twc");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "fleet.bin\n");
    ASSERT_EQ(outcome.status, 0);

    const nlohmann::json record = readRecord("fleet.bin", CASES / "fleet.canonical.json");
    EXPECT_EQ(record["magic"], "SVDF");
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["reserved"], 0);
    EXPECT_EQ(record["scriptId"], "6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b");
    EXPECT_EQ(record["digestMatches"], true);
    EXPECT_EQ(record["crcMatches"], true);
    EXPECT_EQ(record["badMember"], nullptr);
    // The sizes come from the expected files, so editing those needs no change here. Array
    // comparison also fixes the order, manifest.json before settings.xml, and the absence of
    // further members. The date is the earliest one a ZIP entry can hold; a constant date keeps
    // the time of the compile out of the bytes.
    const nlohmann::json members = nlohmann::json::parse(R"([
        {"name": "manifest.json", "size": )" + std::to_string(fs::file_size(CASES / "fleet.manifest.json")) +
                                                         R"(, "stored": true, "date": [1980, 1, 1, 0, 0, 0]},
        {"name": "settings.xml", "size": )" + std::to_string(fs::file_size(CASES / "fleet.settings.xml")) +
                                                         R"(, "stored": true, "date": [1980, 1, 1, 0, 0, 0]}])");
    EXPECT_EQ(record["members"], members);
    EXPECT_EQ(slurp(m_root / "read" / "manifest.json"), slurp(CASES / "fleet.manifest.json"));
    EXPECT_EQ(slurp(m_root / "read" / "settings.xml"), slurp(CASES / "fleet.settings.xml"));
    const auto manifest = nlohmann::json::parse(slurp(m_root / "read" / "manifest.json"));
    // The manifest must name the canonical schema by its SHA-256, and the tag is the first 8 hex
    // digits of that same hash.
    EXPECT_EQ(manifest["schemaHash"], record["canonicalSha256"]);
    EXPECT_EQ(manifest["schemaTag"], record["canonicalSha256"].get<std::string>().substr(0, 8));

    // Before the archive: the device image, whole, with the program's chain and the two
    // service chains.
    const std::string bytes = slurp(m_work / "fleet.bin");
    const std::size_t imageLength = record["imageLength"].get<std::size_t>();
    // The three parts must fill the file with nothing between or after them: image, archive and a
    // footer of 64 bytes.
    EXPECT_EQ(bytes.size(), imageLength + record["archiveLength"].get<std::size_t>() + 64);
    const auto image = linear::testing::decodeImage(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + imageLength));
    ASSERT_TRUE(image.isOk()) << image.error();
    EXPECT_EQ(image.value().chains.size(), 3u);
}

TEST_F(StvccConfig, TheSameProgramCompilesToTheSameBytes) {
    fs::copy_file(CASES / "fleet.twc", m_work / "fleet.twc");
    ASSERT_EQ(compile("fleet.twc", {"-o", "first.bin"}).status, 0);
    ASSERT_EQ(compile("fleet.twc", {"-o", "second.bin"}).status, 0);
    EXPECT_EQ(slurp(m_work / "first.bin"), slurp(m_work / "second.bin"));
    // slurp() gives an empty string for a file it cannot open, so two empty results would compare
    // equal; the size check rules that out.
    EXPECT_GT(fs::file_size(m_work / "first.bin"), 1000u);
}

// 224 bytes of ZIP headers and names wrap the two files: a descriptor of 65536 bytes holds 65312
// bytes of text, one of 65537 bytes 65313.
TEST_F(StvccConfig, TheDescriptorMayReachItsLimitButNotPassIt) {
    // Builds the same program with two adjustable lengths: a character in the name and a character
    // in the hint enlarge the descriptor by different amounts, which lets the test hit an exact
    // size.
    const auto text = [](const std::string& name, std::size_t hint) {
        return "program \"" + name + "\"\nconfig \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n"
               "  param int speed = 60 (id: 1, rom: 1, group: \"g\", hint: \"" + std::string(hint, 'h') + "\")\n"
               "}\nint a = 0\nchain c on device_start {\n  a = speed\n}\n";
    };
    // Every character of the hint goes into both files; the program's name, with the one
    // parameter grouped, into the manifest alone.
    twc::TwcParser parser;
    auto empty = parser.parse(text("p", 0), twc::testing::builtInSchema(), nullptr, "size.twc");
    ASSERT_TRUE(empty.isOk());
    // Measures the descriptor with an empty hint in-process and takes the distance to the limit.
    // Each hint character adds 2 bytes and each name character 1, so an odd distance needs one
    // extra letter in the name. With 1001 bytes missing, the name becomes "pn" and the hint gets
    // 500 characters: 1 + 2 * 500 = 1001.
    const std::size_t missing = config::DESCRIPTOR_ZIPPED_LIMIT - config::describe(empty.value()).zip.size();
    const std::string name = "p" + std::string(missing % 2, 'n');

    write("limit.twc", text(name, missing / 2));
    const Outcome atLimit = compile("limit.twc");
    EXPECT_EQ(atLimit.err, "");
    EXPECT_EQ(atLimit.status, 0);

    // One more letter in the name adds a single byte, giving 65537. Only the zipped limit is
    // passed; the unpacked size of 65313 is far below its own.
    write("over.twc", text(name + "n", missing / 2));
    const Outcome over = compile("over.twc");
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(over.err,
              "Configuration errors:\n"
              "error: the parameter descriptor is 65537 bytes zipped and 65313 unpacked; the limits are 65536 and 262144 "
              "(shorten labels and hints)\n"
              "  --> over.twc:2:1\n");
    EXPECT_EQ(over.status, 1);
    EXPECT_FALSE(fs::exists(m_work / "over.bin"));

    const Outcome json = compile("over.twc", {"--diagnostics-format", "json"});
    const auto document = nlohmann::json::parse(json.err);
    ASSERT_EQ(document["diagnostics"].size(), 1u);
    EXPECT_EQ(document["diagnostics"][0]["code"], 678);
}

// A block schema without the delay block cannot hold the generated barrier: the generator's fault
// is reported as such, under the configuration step.
TEST_F(StvccConfig, AFaultOfTheGeneratedCodeIsAnInternalError) {
    auto schema = nlohmann::json::parse(embedded::DEFAULT_SCHEMA);
    // erase() returns the number of keys removed. Anything but 1 means the schema no longer has a
    // block of this name, and the test would then run without the condition it is about.
    ASSERT_EQ(schema["blocks"].erase("delay"), 1u);
    for (auto& [name, table] : schema["twsCompat"].items()) {
        // Entries that are not objects are skipped because erasing by key throws on them.
        if (table.is_object()) table.erase("Delay");
    }
    write("schema.json", schema.dump());
    write("p.twc",
          "program \"p\"\nconfig \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n  param int speed = 60 (id: 1, rom: 1)\n}\n"
          "int a = 0\nchain c on device_start {\n  a = speed\n}\n");
    const Outcome outcome = compile("p.twc", {"--schema", "schema.json"});
    EXPECT_EQ(outcome.out, "");
    // Only the fixed start of the message is compared, since the parser's own reason follows it;
    // the place is looked for separately below.
    const std::string head =
        "Configuration errors:\nerror: internal error in the configuration code generator: the service module does "
        "not parse: ";
    EXPECT_EQ(outcome.err.substr(0, head.size()), head) << outcome.err;
    EXPECT_NE(outcome.err.find("\n  --> p.twc:2:1\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(fs::exists(m_work / "p.bin"));
}

// Syntax errors of the section stop the parse, its rules the AST passes: each reaches the user
// with its code and its place.
TEST_F(StvccConfig, EveryConfigurationErrorReachesTheUserWithItsCode) {
    struct Case {
        const char* what;
        std::string rows;
        std::string chain;  // the body of the one chain, or a whole chain when it starts with "chain"
        int code;
        std::string message;
        int line;
    };
    const Case cases[] = {
        {"an id of 0", "param int speed = 60 (id: 0, rom: 1)", "a = 1", 667, "parameter id 0 is out of range", 3},
        {"a ROM key of 33", "param int speed = 60 (id: 1, rom: 33)", "a = 1", 668, "ROM key 33 is out of range", 3},
        {"a string size of 6", "param string s = \"x\" (id: 1, rom: 1, size: 6)", "a = 1", 670,
         "string size (4, 8, 12 or 16) 6 is out of range", 3},
        {"a stray word", "param int speed = 60 (id: 1, rom: 1) more", "a = 1", 629,
         "expected newline after config row", 3},
        {"an unknown attribute", "param int speed = 60 (id: 1, rom: 1, colour: \"red\")", "a = 1", 642,
         "unknown attribute 'colour'", 3},
        {"a missing comma", "param int speed = 60 (id: 1 rom: 1)", "a = 1", 620,
         "expected ')' after attributes, got 'IDENT'", 3},
        {"a float out of range", "param float f = 1e999 (id: 1, rom: 1)", "a = 1", 625,
         "float literal '1e999' is out of range", 3},
        {"an id used twice", "param int x = 1 (id: 1, rom: 1)\n  param int y = 1 (id: 1, rom: 2)", "a = 1", 667,
         "Parameter id 1 is used twice", 4},
        {"a ROM key used twice", "param int x = 1 (id: 1, rom: 1)\n  param int y = 1 (id: 2, rom: 1)", "a = 1", 668,
         "ROM key 1 is used twice", 4},
        {"a widget of another type", "param int x = 1 (id: 1, rom: 1, widget: \"select\")", "a = 1", 670,
         "Widget 'select' does not fit parameter type 'int'", 3},
        {"limits the wrong way round", "param int x = 1 (id: 1, rom: 1, min: 5, max: 2)", "a = 1", 671,
         "Parameter 'x': min is greater than max", 3},
        {"a default outside the limits", "param int x = 9 (id: 1, rom: 1, min: 0, max: 5)", "a = 1", 672,
         "Parameter 'x': default is outside min..max", 3},
        {"a chain writing a parameter", "param int x = 1 (id: 1, rom: 1)", "x = 2", 673,
         "Parameter 'x' is read-only: 'set' writes it (copy it into a variable to change it)", 7},
        {"a script with its own natives", "param int x = 1 (id: 1, rom: 1)",
         "chain c on device_start {\n  script(own)\n}\nscript own = \"native Poke(a);\\nmain() { Poke(1); }\"", 675,
         "Script 'own' declares a native or uses #emit; in a configured script every native comes from the compiler's "
         "catalog, where what it calls can be checked",
         9},
        {"a chain taking every command", "param int x = 1 (id: 1, rom: 1)",
         "chain c on incoming_command(ANY_TEXT) {\n  a = 1\n}", 676,
         "A configured script cannot take every command: the configurator's STVCFG_ commands would reach it (give "
         "'incoming_command' a fixed command)",
         6},
        {"a name of the generated code", "param int stvcfg_x = 1 (id: 1, rom: 1)", "a = 1", 677,
         "Name 'stvcfg_x' starts with 'stvcfg_', which a configured program keeps for its generated code", 3},
        {"a control character in a label", "param int x = 1 (id: 1, rom: 1, label: \"a\\0b\")", "a = 1", 681,
         "Parameter 'x': a label, hint, unit, group or option holds a control character settings.xml cannot carry", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind() with position 0 can match only at the start, so this asks whether the text
        // begins with "chain". "a = 1" is wrapped into a device_start chain, while "chain c on
        // incoming_command..." is used as it stands.
        const std::string chain =
            c.chain.rfind("chain", 0) == 0 ? c.chain + "\n" : "chain c on device_start {\n  " + c.chain + "\n}\n";
        write("bad.twc", "program \"p\"\nconfig \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n  " + c.rows +
                             "\n}\nint a = 0\n" + chain);
        const Outcome outcome = compile("bad.twc", {"--diagnostics-format", "json"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        // With exceptions turned off, text that is not JSON gives a discarded value, so the next
        // check can print the raw output. The ASSERTs end the whole test, leaving the remaining
        // cases unrun.
        const auto document = nlohmann::json::parse(outcome.err, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << outcome.err;
        ASSERT_FALSE(document["diagnostics"].empty()) << outcome.err;
        // Only the first diagnostic is compared; a case may yield more without failing.
        const auto& first = document["diagnostics"][0];
        EXPECT_EQ(first["code"], c.code) << outcome.err;
        EXPECT_EQ(first["message"], c.message);
        EXPECT_EQ(first.value("location", nlohmann::json::object()).value("line", 0), c.line) << outcome.err;
        EXPECT_FALSE(fs::exists(m_work / "bad.bin"));
    }
}

}  // namespace
}  // namespace stvcc::e2e
