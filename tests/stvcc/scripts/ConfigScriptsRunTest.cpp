// The generated init and setter scripts of a configured program, compiled on the compile road by
// the embedded compiler against a natives file with the device functions they call, then run in
// the test machine against a pretend device: its variables, its ROM and the command text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/scripts/EmbeddedScriptCompiler.h"
#include "tests/stvcc/pawn/run/AbstractMachine.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace {

using namespace stvcc;
using pawnrun::AbstractMachine;
using pawnrun::Cell;

// The command tests depend on these limits: speed accepts multiples of 5 from 0 to 250, ratio -10
// to 10.5, and apn seven characters, the eighth byte being the terminating zero.
const std::string PROGRAM =
    "program \"p\"\n"
    "config \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n"
    "  param int speed = 60 (id: 1, rom: 1, min: 0, max: 250, step: 5)\n"
    "  param float ratio = 0.5 (id: 2, rom: 2, min: -10.0, max: 10.5)\n"
    "  param string apn = \"net\" (id: 3, rom: 3, size: 8)\n"
    "}\n"
    "int copy = 0\n"
    "chain c on device_start {\n  copy = speed\n}\n";

// The section's id without its dashes, behind the fixed prefix. It has to change together with the
// id in the program text.
const std::string NAME = "STVCFG_0b5e1b4c7f6a4c7e9a513d7c2b1e0f11";

// The road's script step, keeping what it compiled and the numbers it was handed.
struct RecordingCompiler : ports::IScriptCompiler {
    adapters::EmbeddedScriptCompiler embedded;
    adapters::VariableIndexMap indices;
    ports::ScriptCompileResult result;

    ports::ScriptCompileResult compileScripts(const cfg::Graph& graph, const adapters::VariableIndexMap& map,
                                              const ports::ScriptCompileSettings& settings) override {
        // The map is copied because the tests look up variable numbers long after the road has
        // returned.
        indices = map;
        result = embedded.compileScripts(graph, map, settings);
        return result;
    }
};

float asFloat(Cell bits) {
    // A float travels in a cell as its bit pattern, not as a converted number: 1.5 is 0x3FC00000.
    // Copying the bytes is the well-defined way to reinterpret them.
    const auto raw = static_cast<std::uint32_t>(bits);
    float value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

Cell bitsOf(float value) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    // Going through a signed 32-bit value turns a set top bit into a negative cell: -1.0 is
    // 0xBF800000, which becomes -1082130432.
    return static_cast<std::int32_t>(raw);
}

// Packed strings hold their first character in the top byte of a cell.
std::optional<std::string> readPacked(const AbstractMachine& vm, Cell address) {
    std::string text;
    // The loop has no bound of its own. It ends at the first zero byte or, when the text runs out
    // of readable memory, with an empty result.
    for (Cell at = address;; at += 4) {
        const auto cell = vm.readCell(at);
        if (!cell) return std::nullopt;
        // Takes the bytes from the top down: "net" is stored as 0x6E657400, so the shifts 24, 16
        // and 8 give its letters and shift 0 the zero that ends it.
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char c = static_cast<char>((static_cast<std::uint32_t>(*cell) >> shift) & 0xFF);
            if (c == 0) return text;
            text += c;
        }
    }
}

bool writePacked(AbstractMachine& vm, Cell address, const std::string& text, Cell size) {
    // The size counts the terminating zero, so a buffer of 8 keeps at most seven characters and
    // longer text is cut.
    const std::string kept = text.substr(0, static_cast<std::size_t>(std::max<Cell>(size - 1, 0)));
    // The bound is inclusive so that a terminator is always written: three characters fit into one
    // cell with its zero, while four fill a cell and need a second one holding only zeros.
    for (std::size_t cell = 0; cell <= kept.size() / 4; ++cell) {
        std::uint32_t value = 0;
        for (std::size_t byte = 0; byte < 4; ++byte) {
            const std::size_t at = cell * 4 + byte;
            // Without the step through unsigned char, a byte from 0x80 up could be sign-extended
            // and overwrite the bytes already placed above it.
            if (at < kept.size()) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(kept[at])) << (24 - 8 * byte);
        }
        if (!vm.writeCell(address + static_cast<Cell>(cell) * 4, static_cast<std::int32_t>(value))) return false;
    }
    return true;
}

// What the scripts reach of the device: numbered variables, the ROM by key, the command text.
struct Device {
    // Floats are kept here as their bit patterns, next to the plain integers, under the same
    // variable numbers the compiled scripts use.
    std::map<Cell, Cell> numbers;
    std::map<Cell, std::string> texts;
    std::map<Cell, std::vector<Cell>> rom;
    // The command is held apart from the other texts and is served when a script asks for the
    // number in commandText.
    std::string command;
    Cell commandText = 0;

    // The functions keep a pointer to this device, so it has to outlive the machine. All state
    // stays here, which is how values written by one script run are seen by the next, though each
    // run has its own machine.
    void install(AbstractMachine& vm) {
        vm.registerNative("GetVar", [this](AbstractMachine&, std::span<const Cell> a) { return numbers[a[0]]; });
        vm.registerNative("SetVar", [this](AbstractMachine&, std::span<const Cell> a) {
            numbers[a[0]] = static_cast<std::int32_t>(a[1]);
            return Cell{1};
        });
        vm.registerNative("GetStringVar", [this](AbstractMachine& m, std::span<const Cell> a) {
            const std::string& text = a[0] == commandText ? command : texts[a[0]];
            if (!writePacked(m, a[1], text, a[2])) m.fail("GetStringVar outside memory");
            // Gives the length of the whole text even when the copy was cut to fit the buffer.
            return static_cast<Cell>(text.size());
        });
        vm.registerNative("SetStringVar", [this](AbstractMachine& m, std::span<const Cell> a) {
            const auto text = readPacked(m, a[1]);
            if (!text) m.fail("SetStringVar outside memory");
            texts[a[0]] = text.value_or("");
            return Cell{1};
        });
        vm.registerNative("ROMReadEx", [this](AbstractMachine& m, std::span<const Cell> a) {
            const auto stored = rom.find(a[0]);
            // A key that was never written reads as nothing. With an empty ROM the init script
            // leaves the variables at their defaults, so speed still answers 60.
            if (stored == rom.end()) return Cell{0};
            for (std::size_t i = 0; i < stored->second.size(); ++i) m.writeCell(a[1] + static_cast<Cell>(i) * 4, stored->second[i]);
            return a[2];
        });
        vm.registerNative("ROMWrite", [this](AbstractMachine& m, std::span<const Cell> a) {
            std::vector<Cell>& cells = rom[a[0]];
            // A write replaces the earlier value completely, so a shorter one leaves no old cells
            // behind.
            cells.clear();
            // The size is in bytes and a cell holds four: the 8 bytes of apn become two cells.
            for (Cell at = 0; at < a[2]; at += 4) cells.push_back(m.readCell(a[1] + at).value_or(0));
            return Cell{1};
        });
        vm.registerNative("FormatFloat", [](AbstractMachine& m, std::span<const Cell> a) {
            char text[32];
            // This format drops trailing zeros, so 1.5 is answered as "1.5" and not "1.500000".
            std::snprintf(text, sizeof text, "%g", static_cast<double>(asFloat(a[0])));
            writePacked(m, a[1], text, a[2]);
            return Cell{1};
        });
        vm.registerNative("strfloat", [](AbstractMachine& m, std::span<const Cell> a) {
            // A number too large for a float becomes infinity here, as 1e39 does; unreadable text
            // becomes 0.
            return bitsOf(std::strtof(readPacked(m, a[0]).value_or("").c_str(), nullptr));
        });
        vm.registerNative("float", [](AbstractMachine&, std::span<const Cell> a) {
            return bitsOf(static_cast<float>(a[0]));
        });
        vm.registerNative("floatround", [](AbstractMachine&, std::span<const Cell> a) {
            // Halves are rounded away from zero: 2.5 gives 3 and -2.5 gives -3.
            return static_cast<Cell>(std::round(asFloat(a[0])));
        });
        // The operation is copied into the registered function, so nothing refers to this helper
        // once install has returned. The lambdas passed in capture nothing and therefore convert
        // to plain function pointers.
        const auto binary = [&vm](const char* name, float (*op)(float, float)) {
            vm.registerNative(name, [op](AbstractMachine&, std::span<const Cell> a) {
                return bitsOf(op(asFloat(a[0]), asFloat(a[1])));
            });
        };
        binary("floatadd", [](float x, float y) { return x + y; });
        binary("floatsub", [](float x, float y) { return x - y; });
        binary("floatmul", [](float x, float y) { return x * y; });
        binary("floatdiv", [](float x, float y) { return x / y; });
        vm.registerNative("floatcmp", [](AbstractMachine&, std::span<const Cell> a) {
            const float x = asFloat(a[0]), y = asFloat(a[1]);
            // The result is -1, 0 or 1. A NaN on either side is neither less nor greater and so
            // comes out as 0.
            return Cell{x < y ? -1 : x > y ? 1 : 0};
        });
    }
};

// Compiling is done once for the whole suite and its results are only read afterwards. The device
// is an ordinary member, and the framework builds a new fixture for each test, so variables and
// ROM never carry over from one test to another.
class GeneratedScripts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new scripts_test::ScratchDir;
        s_compiled = new RecordingCompiler;
        CompileRequest request = programTextRequest(PROGRAM, twc::testing::builtInSchemaWithCatalogue(), "p.twc");
        // The recording compiler takes the place of the road's script step; through it the tests
        // get the images and the variable numbers.
        request.scriptCompiler = s_compiled;
        request.pawnNativesPath = s_dir->write("natives.json", scripts_test::configNatives());
        // The standard include folder with float.inc is found beside the build's executable.
        request.executableDir = STV_BINARY_DIR;
        SilentCompileSink sink;
        s_outcome = new CompileOutcome(runCompileRoad(request, sink));
    }
    static void TearDownTestSuite() {
        delete s_outcome;
        delete s_compiled;
        delete s_dir;
    }

    void SetUp() override {
        // A failed compilation stops here with its first message. The test body is then skipped,
        // and the lookups below are not tried on maps that may be empty.
        ASSERT_TRUE(s_outcome->succeeded()) << s_outcome->error
                                            << (s_outcome->steps.back().diagnostics.empty()
                                                    ? ""
                                                    : s_outcome->steps.back().diagnostics.front().message);
        const auto& globals = s_compiled->indices.globals;
        m_device.commandText = s_compiled->indices.localConsts.at("COMMAND_TEXT");
        m_speed = globals.at("speed");
        m_ratio = globals.at("ratio");
        m_apn = globals.at("apn");
        m_ready = globals.at("stvcfg_ready");
        m_stored = globals.at("stvcfg_stored");
        m_answer = globals.at("stvcfg_answer");
        // The variables as the image starts them.
        m_device.numbers = {{m_speed, 60}, {m_ratio, bitsOf(0.5f)}, {m_ready, 0}, {m_stored, 0}};
        m_device.texts = {{m_apn, "net"}};
    }

    pawnrun::Outcome run(const std::string& script) {
        const auto& image = s_compiled->result.images.at(script);
        // Each run loads the image afresh, so a script cannot rely on its own globals from an
        // earlier run; only the device remembers.
        auto machine = AbstractMachine::load(image);
        EXPECT_TRUE(machine.isOk()) << (machine.isOk() ? "" : machine.error());
        if (!machine.isOk()) return {};
        m_device.install(machine.value());
        return machine.value().runMain();
    }

    // The init script, then the init chain's own step.
    void start() {
        const pawnrun::Outcome outcome = run("stvcfg_init");
        EXPECT_TRUE(outcome.returned()) << outcome.describe();
        // The init script does not raise this flag itself. Without this line the setter would go
        // on answering NOTREADY.
        m_device.numbers[m_ready] = 1;
    }

    // One command through the setter; its answer.
    std::string command(const std::string& text) {
        m_device.command = text;
        const pawnrun::Outcome outcome = run("stvcfg_set");
        EXPECT_TRUE(outcome.returned()) << text << ": " << outcome.describe();
        // The setter answers through a string variable, as it would on the device, and not through
        // its return value.
        return m_device.texts[m_answer];
    }

    // Puts the name and the schema tag of this very compilation before the rest: "1,300" sets
    // parameter 1 to 300, and "1" alone reads it.
    std::string head(const std::string& rest) const { return NAME + " " + s_outcome->descriptor->schemaTag + "," + rest; }

    static scripts_test::ScratchDir* s_dir;
    static RecordingCompiler* s_compiled;
    static CompileOutcome* s_outcome;
    Device m_device;
    Cell m_speed = 0, m_ratio = 0, m_apn = 0, m_ready = 0, m_stored = 0, m_answer = 0;
};

scripts_test::ScratchDir* GeneratedScripts::s_dir = nullptr;
RecordingCompiler* GeneratedScripts::s_compiled = nullptr;
CompileOutcome* GeneratedScripts::s_outcome = nullptr;

TEST_F(GeneratedScripts, BothCompileCleanlyAndCallOnlyDeviceFunctions) {
    EXPECT_TRUE(s_compiled->result.warnings.empty());
    EXPECT_EQ(s_compiled->result.images.size(), 2u);
}

TEST_F(GeneratedScripts, TheSetterRefusesAnOutOfRangeValueAndStoresAnInRangeOne) {
    start();
    EXPECT_EQ(command(head("1,300")), head("1,ERR,RANGE"));
    EXPECT_EQ(m_device.numbers[m_speed], 60);
    // Asking for the count leaves the map alone, whereas indexing it would create the very key
    // whose absence is being checked.
    EXPECT_FALSE(m_device.rom.count(1));

    // 120 lies within 0 to 250 and is 24 steps of 5 above the minimum, so it reaches both the
    // variable and the ROM.
    EXPECT_EQ(command(head("1,120")), head("1,OK,120"));
    EXPECT_EQ(m_device.numbers[m_speed], 120);
    EXPECT_EQ(m_device.rom[1], std::vector<Cell>{120});
    EXPECT_EQ(command(head("1")), head("1,OK,120"));
}

TEST_F(GeneratedScripts, CommandsAndTheirAnswers) {
    start();
    struct Case {
        std::string command;
        std::string answer;
    };
    // The cases run in order on one device, and refused commands change nothing. Numbers have a
    // single spelling, hence no leading zeros and no "-0". A head that cannot be read is answered
    // with question marks in place of the tag and id, while a readable but wrong tag is echoed.
    // Ids go up to 4294967295; one more is a syntax error, not an unknown parameter.
    const Case cases[] = {
        {head("1"), head("1,OK,60")},
        {head("1,121"), head("1,ERR,RANGE")},  // off the step grid
        {head("1,007"), head("1,ERR,FORMAT")},
        {head("1,-0"), head("1,ERR,FORMAT")},
        {head("1,2147483648"), head("1,ERR,RANGE")},
        {head("1,-2147483648"), head("1,ERR,RANGE")},  // the grammar takes it, the minimum does not
        {head("9"), head("9,ERR,NOPARAM")},
        {NAME + " ffffffff,1", NAME + " ffffffff,1,ERR,SCHEMA"},
        {NAME + " FFFFFFFF,1", NAME + " ?,?,ERR,SYNTAX"},
        {head("01"), NAME + " ?,?,ERR,SYNTAX"},
        {head("4294967296"), NAME + " ?,?,ERR,SYNTAX"},
        {head("4294967295"), head("4294967295,ERR,NOPARAM")},
        {head("2,1.5"), head("2,OK,1.5")},
        {head("2,11"), head("2,ERR,RANGE")},
        {head("2,1e39"), head("2,ERR,RANGE")},
        {head("2,1."), head("2,ERR,FORMAT")},
        {head("3,abc"), head("3,OK,abc")},
        {head("3,abcdefgh"), head("3,ERR,RANGE")},
        {head("3, x"), head("3,ERR,FORMAT")},
        {head("3,a,b"), head("3,ERR,SYNTAX")},
    };
    for (const Case& c : cases) EXPECT_EQ(command(c.command), c.answer) << c.command;
    // These are the last accepted values; the refused commands that came after them left no mark.
    EXPECT_EQ(asFloat(m_device.numbers[m_ratio]), 1.5f);
    EXPECT_EQ(m_device.texts[m_apn], "abc");
    // ROM keeps the string's bytes in memory order, ended by a zero byte.
    EXPECT_EQ(m_device.rom[3], (std::vector<Cell>{'a' | ('b' << 8) | ('c' << 16), 0}));
}

TEST_F(GeneratedScripts, WritesWaitForTheInitScript) {
    // There is no call to start, so the ready flag is still 0. Reading is refused just like
    // writing.
    EXPECT_EQ(command(head("1")), head("1,ERR,NOTREADY"));
    EXPECT_EQ(command(head("1,100")), head("1,ERR,NOTREADY"));
    EXPECT_EQ(m_device.numbers[m_speed], 60);
}

TEST_F(GeneratedScripts, ARejectedStoredValueIsMarkedUntilAWriteClearsIt) {
    // The ROM has to be filled before start, because the init script is what reads and checks it.
    m_device.rom[1] = {300};                 // outside min..max
    m_device.rom[3] = {'o' | ('k' << 8), 0};  // "ok"
    start();
    // The marks form a bit mask by position, so 1 means speed alone. Ratio has no stored value at
    // all, and that does not count as a rejected one.
    EXPECT_EQ(m_device.numbers[m_stored], 1);  // speed is position 0
    EXPECT_EQ(m_device.numbers[m_speed], 60);
    EXPECT_EQ(m_device.texts[m_apn], "ok");
    // The variable holds a valid 60, but a read reports the mark, so the sender learns that the
    // stored value was not used.
    EXPECT_EQ(command(head("1")), head("1,ERR,STORED"));
    // Writing the value it already holds still reaches the ROM: that is what clears the mark.
    EXPECT_EQ(command(head("1,60")), head("1,OK,60"));
    EXPECT_EQ(m_device.rom[1], std::vector<Cell>{60});
    EXPECT_EQ(m_device.numbers[m_stored], 0);
    EXPECT_EQ(command(head("1")), head("1,OK,60"));
    // An unmarked parameter given its own value leaves the ROM alone.
    m_device.rom.erase(1);
    // With the key erased just before, a write would be visible as a new entry. The answer is
    // still OK although nothing was stored.
    EXPECT_EQ(command(head("1,60")), head("1,OK,60"));
    EXPECT_FALSE(m_device.rom.count(1));
}

}  // namespace
