// The compile road in process: program texts compiled to device images and the images read
// back, what the road tells its sink and its path observer, its check mode for the editor server,
// and the script compiler it is handed. Every block of the built-in schema is written by at least
// one program here; its action decodes to the block's opcode and to parameter words that name the
// program's own variables, constants and literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include "stvcc/cli/DescriptorRecord.h"
#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/linear/VariableIndexingPass.h"
#include "tests/stvcc/corpus/ProgramCorpus.h"
#include "tests/stvcc/linear/ImageDecoder.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace {

using namespace stvcc;
using namespace stvcc::linear::testing;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// The built-in schema with the built-in local-constant catalogue, as the driver loads it.
const schema::Schema& driverSchema() { return twc::testing::builtInSchemaWithCatalogue(); }

// A scratch folder of its own per test, removed afterwards.
class ScratchDir {
public:
    // The name joins suite and test, so two tests do not share a folder. It is emptied first, in
    // case an interrupted run left files behind.
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(STV_BINARY_DIR) / "road-work" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~ScratchDir() { fs::remove_all(m_dir); }

    // Missing parent folders are created, so the name may contain some. The stream is a temporary
    // that closes at the end of its statement, which means the content is on disk before the path
    // is returned.
    std::string write(const std::string& name, const std::string& content) const {
        fs::create_directories((m_dir / name).parent_path());
        std::ofstream(m_dir / name, std::ios::binary) << content;
        return (m_dir / name).string();
    }
    // Only builds the path. The file need not exist, and one test uses that to name a missing
    // catalogue.
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

private:
    fs::path m_dir;
};

// Stands in for the script compiler: every script compiles to five recognisable bytes; what it
// was handed is kept.
struct FakeScriptCompiler : ports::IScriptCompiler {
    // Stays empty until the road calls the compiler, so a test can also tell from it that the
    // script step was not reached.
    std::optional<adapters::VariableIndexMap> handedMap;
    ports::ScriptCompileSettings handedSettings;
    // Filled in by a test before the run. The images are added to a copy, and only if neither
    // errors nor a natives error were set.
    ports::ScriptCompileResult answer;
    std::vector<std::string> opened;  // told to the road as opened sources

    // Records its input first, then announces the opened sources, then answers. A test that wants
    // a failure sets it in `answer` and gets no images.
    ports::ScriptCompileResult compileScripts(const cfg::Graph& graph, const adapters::VariableIndexMap& map,
                                              const ports::ScriptCompileSettings& settings) override {
        handedMap = map;
        handedSettings = settings;
        for (const std::string& path : opened) settings.onSourceOpened(path);
        ports::ScriptCompileResult out = answer;
        if (out.errors.empty() && out.nativesError.empty()) {
            // Five bytes is not a multiple of four, so the padding of a script's cell becomes
            // visible in the image.
            for (const auto& [name, script] : graph.scripts) out.images[name] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
        }
        return out;
    }
};

// What the road told its sink, one line per event.
struct CollectingSink : ICompileSink {
    Lines events;
    void progress(const std::string& line) override { events.push_back("progress " + line); }
    // Keeps the number of diagnostics, not their text. Tests that care about the wording read it
    // from the outcome.
    void report(const std::string& header, const Diagnostics& diagnostics) override {
        events.push_back("report " + header + " (" + std::to_string(diagnostics.size()) + ")");
    }
    void message(const std::string& line) override { events.push_back("message " + line); }
};

// Keeps the paths and refuses at the checkpoint numbered `refuseAt` (1-based; 0: never).
struct RecordingObserver : IRunPathObserver {
    Lines events;
    int checkpoints = 0;
    int refuseAt = 0;
    // The folder is cut off, so the expected events do not depend on where the build directory
    // lies.
    void pathUsed(const std::string& path, const std::string& role) override {
        events.push_back(fs::path(path).filename().string() + ": " + role);
    }
    // The counter is raised before it is compared, so the first checkpoint is number 1 and a
    // refuseAt of 0 matches none. Only the one numbered checkpoint refuses, and a later one would
    // let the run go on.
    bool refusesRun() override {
        events.push_back("checkpoint");
        return ++checkpoints == refuseAt;
    }
};

// A natives file the script step can name; the fake compiler never reads it.
const std::string& nativesFile() {
    // Written once per process, on first use. It lies directly in "road-work", outside the folder
    // of a single test, so removing a ScratchDir does not delete it. The file must really exist,
    // because the road reports a missing one before it calls the compiler.
    static const std::string path = [] {
        const fs::path file = fs::path(STV_BINARY_DIR) / "road-work" / "pawn_natives.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{}";
        return file.string();
    }();
    return path;
}

// Pads with zeros to the given width: hex(26, 2) gives "0x1A". A wider value is not cut.
std::string hex(unsigned value, int width) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << std::setw(width) << std::setfill('0') << value;
    return out.str();
}

// Base 16 accepts an id with or without a leading "0x". An id without any hexadecimal digit
// throws, which fails the test.
std::uint32_t hexId(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

// Device numbers back to the names of the index map ("$a", "@k", "#IN_0", and "<5>" for the cell
// of a numeric literal); every other word in decimal.
class Renderer {
public:
    // The names are copied, but the schema is kept by reference and must outlive the renderer.
    // Constants get their "@" or "#" here. Globals are stored bare, because word() has to look at
    // the name before it can choose between "$a" and "<5>".
    Renderer(const adapters::VariableIndexMap& map, const schema::Schema& schema) : m_schema(schema) {
        // Lower names first, so that of a name and its alias the first in map order shows.
        for (const auto& [name, number] : map.globals) m_names.emplace(number, name);
        for (const auto& [name, number] : map.consts) m_names.emplace(number, "@" + name);
        for (const auto& [name, number] : map.localConsts) m_names.emplace(number, "#" + name);
    }

    // The range of the word decides: below 0x4000 it is a plain number, such as an enum value, and
    // from 0xC000 up it is a global. A word with no name in the map becomes "?" and its
    // hexadecimal value, so a wrong number stands out in the failed comparison.
    std::string word(std::uint16_t w) const {
        if (w < 0x4000) return std::to_string(w);
        if (auto it = m_names.find(w); it != m_names.end()) {
            const std::string& name = it->second;
            // Numeric literals share the table of the globals under their own text, so a first
            // character that is a digit or a minus marks them. The cast is needed because isdigit
            // is undefined for negative char values.
            const bool literalKey = std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '-';
            if (w < 0xC000) return name;
            return literalKey ? "<" + name + ">" : "$" + name;
        }
        return "?" + hex(w, 4);
    }

    // A space goes before each word and not between words, so the result can follow a block name
    // directly. An empty list adds nothing, as in "save_point > 0,0".
    std::string words(const std::vector<std::uint16_t>& ws) const {
        std::string out;
        for (std::uint16_t w : ws) out += " " + word(w);
        return out;
    }

    // Blocks of the filter domain share ids with ordinary blocks; the chain's trigger tells them apart.
    std::string blockName(std::uint16_t opcode, bool filterChain) const {
        for (const auto& [name, block] : m_schema.blocks) {
            // Only the low byte of the schema id is compared with the opcode. Both sides of the
            // second test are booleans, so a block matches if it is of the filter domain exactly
            // when the chain is.
            if ((hexId(block.id) & 0xFF) == opcode && (block.opcodeDomain == "filter") == filterChain) return name;
        }
        // An unknown opcode is printed as a number, so the comparison fails with something
        // readable.
        return hex(opcode, 2);
    }

    std::string triggerName(std::uint16_t id) const {
        for (const auto& [name, trigger] : m_schema.triggers) {
            if (hexId(trigger.id) == id) return name;
        }
        return hex(id, 2);
    }

    // One line for the trigger, then one per action: block, parameters, and the numbers of the
    // actions that follow on "then" and "else". Actions count from 1, and 0 means none follows. So
    // "if $a <1> 0 > 2,3" goes to the second action when true and to the third otherwise.
    Lines chain(const DecodedChain& chain) const {
        const std::string trigger = triggerName(chain.triggerId);
        Lines out{"on " + trigger + words(chain.triggerParams)};
        for (const DecodedAction& action : chain.actions) {
            // A chain started by get_parameter is the filter chain blockName() needs to know
            // about.
            out.push_back(blockName(action.opcode, trigger == "get_parameter") + words(action.params) + " > " +
                          std::to_string(action.thenNumber) + "," + std::to_string(action.elseNumber));
        }
        return out;
    }

private:
    const schema::Schema& m_schema;
    std::multimap<std::uint16_t, std::string> m_names;
};

// What compileAndRead() gives back. After a failed run only the result and the handed map are
// filled, while the image and the lines stay empty.
struct Compiled {
    CompileOutcome result;
    std::optional<adapters::VariableIndexMap> handedMap;
    DecodedImage image;
    Lines chains;  // every chain rendered, one line per trigger and per action
};

// Put in front of the body of a case, so that cases can use these names without declaring them. A
// case using few of them still compiles to a small image, since unused declarations take no cell.
const char* const DECLARATIONS = R"(program "p"
int a = 1
int b = 2
float f = 0.5
string s = "txt"
const k = 7
const net = "net-name"
const pw = "secret"
script sc = "main() {}"
)";

// The request stores the address of the fake, so the fake has to live until the road has run.
CompileRequest requestWithScripts(const std::string& text, FakeScriptCompiler& scripts) {
    CompileRequest request = programTextRequest(text, driverSchema(), "main.twc");
    request.scriptCompiler = &scripts;
    request.pawnNativesPath = nativesFile();
    return request;
}

CompileOutcome compileWith(const CompileRequest& request) {
    SilentCompileSink sink;
    return runCompileRoad(request, sink);
}

// Compiles the body, decodes the image and renders it as text lines. A failing step is recorded
// with its header and messages, and the empty chain list then fails the caller's comparison too.
Compiled compileAndRead(const std::string& body) {
    Compiled out;
    FakeScriptCompiler scripts;
    out.result = compileWith(requestWithScripts(DECLARATIONS + body, scripts));
    out.handedMap = scripts.handedMap;
    if (!out.result.succeeded()) {
        std::string messages = out.result.error;
        for (const Diagnostic& d : out.result.diagnostics) messages += "\n  " + d.message;
        // Reading failedStep is only valid here, after succeeded() returned false.
        ADD_FAILURE() << stepHeader(*out.result.failedStep) << messages;
        return out;
    }
    auto decoded = decodeImage(out.result.image);
    if (!decoded.isOk()) {
        ADD_FAILURE() << "the image does not read back: " << decoded.error();
        return out;
    }
    out.image = decoded.value();
    // Rebuilt from the graph of the outcome and not taken from the fake, whose map stays empty
    // when the compiler is not called. This needs an outcome that kept its graph.
    const adapters::VariableIndexMap map = adapters::VariableIndexingPass().build(*out.result.graph, &driverSchema());
    const Renderer renderer(map, driverSchema());
    // The chains are put one after another into one list, where the "on ..." line marks the
    // beginning of the next one.
    for (const DecodedChain& chain : out.image.chains) {
        const Lines lines = renderer.chain(chain);
        out.chains.insert(out.chains.end(), lines.begin(), lines.end());
    }
    return out;
}

TEST(CompileRoad, EveryBlockDecodesBackToItsOpcodeAndParameters) {
    struct Case {
        const char* block;
        std::string chain;
        Lines expected;
    };
    // Numeric literals usually get a cell and show as "<5>", while enum values are written into
    // the word and show bare: CAN1 is 1. Times become milliseconds, so 5s is <5000>. Neither
    // "finish" nor "goto" leaves an action. With "finish" the then-number of the "if" is 0. In the
    // "goto" case the third action, "set $a <2>", goes back to the second, the labelled step.
    const std::vector<Case> cases = {
        {"set", "chain c {\n on device_start\n a = 5\n}\n",
         {"on device_start", "set $a <5> > 0,0"}},
        {"math", "chain c {\n on device_start\n a = b * 3\n}\n",
         {"on device_start", "math $b <3> 0 $a > 0,0"}},
        {"if", "chain c {\n on device_start\n if a > 1 {\n  a = 2\n }\n b = 3\n}\n",
         {"on device_start", "if $a <1> 0 > 2,3", "set $a <2> > 3,3", "set $b <3> > 0,0"}},
        {"return", "chain c {\n on device_start\n if a > 1 {\n  finish\n }\n b = 3\n}\n",
         {"on device_start", "if $a <1> 0 > 0,2", "set $b <3> > 0,0"}},
        {"goto", "chain c {\n on device_start\n if a > 1 {\n  goto done\n }\n a = 2\n done: b = 3\n}\n",
         {"on device_start", "if $a <1> 0 > 2,3", "set $b <3> > 0,0", "set $a <2> > 2,2"}},
        {"delay", "chain c {\n on device_start\n delay(5s)\n}\n",
         {"on device_start", "delay <5000> > 0,0"}},
        {"save_point", "chain c {\n on device_start\n save_point\n}\n",
         {"on device_start", "save_point > 0,0"}},
        {"setOutput", "chain c {\n on device_start\n setOutput(output: 1, value: a)\n}\n",
         {"on device_start", "setOutput <1> $a > 0,0"}},
        {"diag", "chain c {\n on device_start\n diag(\"hello\", a, b)\n}\n",
         {"on device_start", "diag @hello $a $b > 0,0"}},
        {"send_answer", "chain c {\n on incoming_command(\"go\")\n send_answer(\"done\", a)\n}\n",
         {"on incoming_command @go", "send_answer @done $a > 0,0"}},
        {"script", "chain c {\n on device_start\n script(sc)\n}\n",
         {"on device_start", "script @sc > 0,0"}},
        {"wait_until", "chain c {\n on device_start\n wait_until a == 1, 10s {\n  b = 1\n }\n}\n",
         {"on device_start", "wait_until $a <1> 4 <10000> > 2,0", "set $b <1> > 0,0"}},
        {"write_tag", "chain c {\n on device_start\n write_tag(tag: USER_TAG3, value: a)\n}\n",
         {"on device_start", "write_tag 101 $a > 0,0"}},
        {"init_can", "chain c {\n on device_start\n init_can(500, 1, CAN1, 0)\n}\n",
         {"on device_start", "init_can <500> 1 1 0 > 0,0"}},
        {"send_can", "chain c {\n on device_start\n send_can(0x100, EXTENDED, 8, a, b, CAN0)\n}\n",
         {"on device_start", "send_can <256> 1 <8> $a $b 0 > 0,0"}},
        {"parse_can", "chain c {\n on device_start\n parse_can(a, b, [a, 0, 8, LITTLE, b, 8, 16, BIG])\n}\n",
         {"on device_start", "parse_can $a $b $a 0 8 0 $b 8 16 1 > 0,0"}},
        {"run_event",
         "chain c {\n on device_start\n run_event(\"grp\", \"prj\", \"evt\", EXTERNAL, REQUEST_RESPONSE, 30s, a)\n}\n",
         {"on device_start", "run_event @grp @prj @evt 0 1 <30000> $a > 0,0"}},
        {"playAudioFile", "chain c {\n on device_start\n playAudioFile(file: net)\n}\n",
         {"on device_start", "playAudioFile @net > 0,0"}},
        {"setFlagOfInvalidCoordinates", "chain c {\n on device_start\n setFlagOfInvalidCoordinates(value: 1)\n}\n",
         {"on device_start", "setFlagOfInvalidCoordinates <1> > 0,0"}},
        {"makephoto", "chain c {\n on device_start\n makephoto(port: RS485)\n}\n",
         {"on device_start", "makephoto 2 > 0,0"}},
        {"gettemperature", "chain c {\n on device_start\n gettemperature(a, 2)\n}\n",
         {"on device_start", "gettemperature $a <2> > 0,0"}},
        {"disablepulsecounting", "chain c {\n on device_start\n disablepulsecounting(1, a)\n}\n",
         {"on device_start", "disablepulsecounting <1> $a > 0,0"}},
        {"setinputvalue", "chain c {\n on device_start\n setinputvalue(2, b)\n}\n",
         {"on device_start", "setinputvalue <2> $b > 0,0"}},
        {"setsim", "chain c {\n on device_start\n setsim(simCard: SIM1)\n}\n",
         {"on device_start", "setsim 1 > 0,0"}},
        {"setled", "chain c {\n on device_start\n setled(1, 0, a, 3, 100, 200, 0)\n}\n",
         {"on device_start", "setled <1> <0> $a <3> <100> <200> <0> > 0,0"}},
        {"regularledenable", "chain c {\n on device_start\n regularledenable(1)\n}\n",
         {"on device_start", "regularledenable <1> > 0,0"}},
        {"chargerenable", "chain c {\n on device_start\n chargerenable(a)\n}\n",
         {"on device_start", "chargerenable $a > 0,0"}},
        {"run_command", "chain c {\n on device_start\n run_command(\"reboot\", a)\n}\n",
         {"on device_start", "run_command @reboot $a > 0,0"}},
        {"sms", "chain c {\n on device_start\n sms(\"+100\", \"alarm\", a, b)\n}\n",
         {"on device_start", "sms @+100 @alarm $a $b > 0,0"}},
        {"enable_navigation", "chain c {\n on device_start\n enable_navigation(1)\n}\n",
         {"on device_start", "enable_navigation <1> > 0,0"}},
        {"enable_gsm", "chain c {\n on device_start\n enable_gsm(0)\n}\n",
         {"on device_start", "enable_gsm <0> > 0,0"}},
        {"enable_iridium", "chain c {\n on device_start\n enable_iridium(a)\n}\n",
         {"on device_start", "enable_iridium $a > 0,0"}},
        {"iridium_auto_start", "chain c {\n on device_start\n iridium_auto_start(1)\n}\n",
         {"on device_start", "iridium_auto_start <1> > 0,0"}},
        {"enable_sleep", "chain c {\n on device_start\n enable_sleep(0)\n}\n",
         {"on device_start", "enable_sleep <0> > 0,0"}},
        {"semaphore_take", "chain c {\n on device_start\n semaphore_take(3, 1000)\n}\n",
         {"on device_start", "semaphore_take <3> <1000> > 0,0"}},
        {"semaphore_give", "chain c {\n on device_start\n semaphore_give(3)\n}\n",
         {"on device_start", "semaphore_give <3> > 0,0"}},
        {"add_can_filter", "chain c {\n on device_start\n add_can_filter(0x100, 0x7FF, STANDARD, CAN1)\n}\n",
         {"on device_start", "add_can_filter <256> <2047> 0 1 > 0,0"}},
        {"enable_can_reception", "chain c {\n on device_start\n enable_can_reception(1, CAN2)\n}\n",
         {"on device_start", "enable_can_reception <1> 2 > 0,0"}},
        {"receive_can", "chain c {\n on device_start\n receive_can(a, b, f, a, CAN0)\n}\n",
         {"on device_start", "receive_can $a $b $f $a 0 > 0,0"}},
        {"copy_bytes_to_user_array", "chain c {\n on device_start\n copy_bytes_to_user_array(a, 4, b)\n}\n",
         {"on device_start", "copy_bytes_to_user_array $a <4> $b > 0,0"}},
        {"get_user_array_bytes", "chain c {\n on device_start\n get_user_array_bytes(a, 0, 4)\n}\n",
         {"on device_start", "get_user_array_bytes $a <0> <4> > 0,0"}},
        {"set_user_array_size", "chain c {\n on device_start\n set_user_array_size(64)\n}\n",
         {"on device_start", "set_user_array_size <64> > 0,0"}},
        {"set_gnss", "chain c {\n on device_start\n set_gnss(a, b, 1600000000, 120, 60, 90, 2)\n}\n",
         {"on device_start", "set_gnss $a $b <1600000000> <120> <60> <90> <2> > 0,0"}},
        {"enable_wifi_unit", "chain c {\n on device_start\n enable_wifi_unit(1)\n}\n",
         {"on device_start", "enable_wifi_unit <1> > 0,0"}},
        {"set_wifi_network", "chain c {\n on device_start\n set_wifi_network(net, WPA_WPA2, pw, CLIENT)\n}\n",
         {"on device_start", "set_wifi_network @net 2 @pw 0 > 0,0"}},
        {"archive_write_enable", "chain c {\n on device_start\n archive_write_enable(1)\n}\n",
         {"on device_start", "archive_write_enable <1> > 0,0"}},
        {"tar_filter",
         "const interp = 1\nconst x0 = 0\nconst y0 = 10\nconst x1 = 100\nconst y1 = 50\n"
         "chain c {\n on get_parameter(MODBUS_0, a)\n tar_filter(a, interp, [x0, y0, x1, y1], b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "tar_filter $a @interp @x0 @y0 @x1 @y1 $b > 0,0"}},
        {"save_parameter", "chain c {\n on get_parameter(MODBUS_0, a)\n save_parameter(a, MODBUS_1)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "save_parameter $a #MODBUS_1 > 0,0"}},
        {"moving_average_filter", "const n = 4\nchain c {\n on get_parameter(MODBUS_0, a)\n moving_average_filter(a, n, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "moving_average_filter $a @n $b > 0,0"}},
        {"high_pass_filter", "const cut = 5\nchain c {\n on get_parameter(MODBUS_0, a)\n high_pass_filter(a, cut, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "high_pass_filter $a @cut $b > 0,0"}},
        {"fuel_tar_filter",
         "const interp = 1\nconst x0 = 0\nconst y0 = 10\n"
         "chain c {\n on get_parameter(MODBUS_0, a)\n fuel_tar_filter(a, b, DIESEL_WINTER, 20, interp, [x0, y0], b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "fuel_tar_filter $a $b 830 <20> @interp @x0 @y0 $b > 0,0"}},
        {"math_filter", "chain c {\n on get_parameter(MODBUS_0, a)\n math_filter(a, 10, MUL, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "math_filter $a <10> 0 $b > 0,0"}},
        {"integration_filter", "chain c {\n on get_parameter(MODBUS_0, a)\n integration_filter(a, 0, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "integration_filter $a <0> $b > 0,0"}},
        {"delta_filter", "chain c {\n on get_parameter(MODBUS_0, a)\n delta_filter(a, b, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "delta_filter $a $b $b > 0,0"}},
        {"counter_filter", "chain c {\n on get_parameter(MODBUS_0, a)\n counter_filter(a, 1, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "counter_filter $a <1> $b > 0,0"}},
        {"sampling_period_filter",
         "const period = 60\nchain c {\n on get_parameter(MODBUS_0, a)\n sampling_period_filter(a, period, b)\n}\n",
         {"on get_parameter #MODBUS_0 $a", "sampling_period_filter $a @period $b > 0,0"}},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        // All cases run in one test, so the block name is attached to each failure.
        SCOPED_TRACE(c.block);
        EXPECT_EQ(compileAndRead(c.chain).chains, c.expected);
        covered.insert(c.block);
    }
    std::set<std::string> all;
    for (const auto& [name, block] : driverSchema().blocks) all.insert(name);
    // Compares in both directions: a block added to the schema fails here until it has a case, and
    // so does a case whose block was renamed or removed.
    EXPECT_EQ(covered, all);
}

// The numbers script compilation is handed are the numbers the image writes, and the cells
// behind them hold the program's values.
TEST(CompileRoad, ScriptsAreHandedTheNumbersTheImageWrites) {
    const Compiled out = compileAndRead(
        "chain c {\n on device_start\n a = 5\n script(sc)\n diag(\"hello\", a, b)\n f = 2.5\n diag(s)\n}\n");
    // An assertion and not an expectation, because the next line dereferences the map.
    ASSERT_TRUE(out.handedMap.has_value());
    const adapters::VariableIndexMap& map = *out.handedMap;
    // If the script step and the image writer numbered variables differently, a compiled script
    // would read the wrong cells on the device.
    EXPECT_EQ(map, adapters::VariableIndexingPass().build(*out.result.graph, &driverSchema()));
    ASSERT_EQ(out.image.chains.size(), 1u);
    const auto& actions = out.image.chains[0].actions;
    ASSERT_EQ(actions.size(), 5u);
    using Words = std::vector<std::uint16_t>;
    // The literal is looked up under its text, "5". It has a cell of its own in the table of the
    // globals, beside the declared variables.
    EXPECT_EQ(actions[0].params, (Words{map.globals.at("a"), map.globals.at("5")}));
    EXPECT_EQ(actions[1].params, (Words{map.consts.at("sc")}));
    EXPECT_EQ(actions[2].params, (Words{map.consts.at("hello"), map.globals.at("a"), map.globals.at("b")}));
    EXPECT_EQ(actions[3].params, (Words{map.globals.at("f"), map.globals.at("2.5")}));
    EXPECT_EQ(actions[4].params, (Words{map.globals.at("s")}));  // a string global named in a text field

    // A number in the map is the base of its table plus the position in it, so 0xC002 is the third
    // global. at() throws on a missing name or position, which fails the test instead of reading a
    // wrong cell.
    auto global = [&](const std::string& key) { return out.image.globals.at(map.globals.at(key) - 0xC000); };
    // The same arithmetic for the table of constants, whose base is 0x8000.
    auto constant = [&](const std::string& name) { return out.image.consts.at(map.consts.at(name) - 0x8000); };
    using Bytes = std::vector<std::uint8_t>;
    // Type codes: 0 int, 3 float, 1 string, 2 script. A string global raises the protocol to 5.
    EXPECT_EQ(out.image.protocolVersion, 5);
    EXPECT_EQ(global("a").typeCode, 0);
    // The cell holds the declared value 1, lowest byte first. The 5 assigned by the chain appears
    // only in the action and in the cell of the literal.
    EXPECT_EQ(global("a").bytes, (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(global("5").bytes, (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(global("f").typeCode, 3);
    EXPECT_EQ(global("f").bytes, (Bytes{0x00, 0x00, 0x00, 0x3F}));  // 0.5f
    // 2.5 as a 32-bit float is 0x40200000, stored lowest byte first.
    EXPECT_EQ(global("2.5").bytes, (Bytes{0x00, 0x00, 0x20, 0x40}));
    EXPECT_EQ(global("s").typeCode, 1);
    // Three letters and the closing zero fill exactly four bytes, so no padding follows.
    EXPECT_EQ(global("s").bytes, (Bytes{'t', 'x', 't', 0}));
    EXPECT_EQ(constant("sc").typeCode, 2);
    // The five bytes of the fake compiler, filled with zeros up to a multiple of four.
    EXPECT_EQ(constant("sc").bytes, (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0, 0, 0}));
    // Five letters and the closing zero make six bytes, padded to eight.
    EXPECT_EQ(constant("hello").bytes, (Bytes{'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
    EXPECT_EQ(constant("ANY_TEXT").bytes, (Bytes{0, 0, 0, 0}));
}

// A quoted text equal to the value of a number constant is still text: it gets a string cell of
// its own, and does not borrow the number's cell.
TEST(CompileRoad, StringLiteralEqualToANumberConstantsValueGetsItsOwnStringCell) {
    const Compiled out = compileAndRead("const ten = 10\nchain c {\n on device_start\n a = ten\n diag(\"10\")\n}\n");
    ASSERT_EQ(out.image.chains.size(), 1u);
    const adapters::VariableIndexMap map = adapters::VariableIndexingPass().build(*out.result.graph, &driverSchema());
    const auto& actions = out.image.chains[0].actions;
    ASSERT_EQ(actions.size(), 2u);
    // The assignment names the constant's own number, so "ten" stays in use and its cell is there
    // for the text to be confused with.
    EXPECT_EQ(actions[0].params, (std::vector<std::uint16_t>{map.globals.at("a"), map.consts.at("ten")}));
    ASSERT_EQ(actions[1].params.size(), 1u);
    const std::uint16_t word = actions[1].params[0];
    // The word is checked against the table before it is used as an index below, so a word from
    // another table gives a clear failure.
    ASSERT_GE(word, 0x8000);
    ASSERT_LT(word - 0x8000u, out.image.consts.size());
    using Bytes = std::vector<std::uint8_t>;
    const DecodedCell& text = out.image.consts[word - 0x8000];
    EXPECT_EQ(text.typeCode, 1);  // string
    // The two digits and the closing zero make three bytes, padded to four. The number constant
    // below has the same size but holds the value 10.
    EXPECT_EQ(text.bytes, (Bytes{'1', '0', 0, 0}));
    const DecodedCell& number = out.image.consts.at(map.consts.at("ten") - 0x8000);
    EXPECT_EQ(number.typeCode, 0);  // int
    EXPECT_EQ(number.bytes, (Bytes{10, 0, 0, 0}));
}

TEST(CompileRoad, EachStepStopsTheRoadWithItsOwnDiagnosticsOrMessage) {
    struct Case {
        const char* what;
        std::string text;
        bool withScriptCompiler;
        CompileStep step;
        // Part of the expected wording and not all of it, since some messages go on with names or
        // positions.
        std::string message;  // in the step's own diagnostics, or the outcome's error
    };
    const std::string head = "program \"p\"\nint a = 1\n";
    // The texts are listed in the order of the steps up to the graph checks, and each is meant to
    // pass the steps before its own. The last two fail while scripts are compiled and while the
    // configuration is described.
    const std::vector<Case> cases = {
        {"text that does not parse", head + "chain c {\n on device_start\n a = = 1\n}\n", true,
         CompileStep::Parse, "expected value (number, string, identifier, or enum)"},
        {"an undeclared name", head + "chain c {\n on device_start\n a = nosuch\n}\n", true,
         CompileStep::ReferenceResolution, "Unknown reference 'nosuch'"},
        {"a name declared twice", head + "int a = 2\nchain c {\n on device_start\n a = 3\n}\n", true,
         CompileStep::AstValidation, "Duplicate variable definition: a"},
        {"a step nothing reaches", head + "chain c {\n on device_start\n finish\n a = 2\n}\n", true,
         CompileStep::CfgValidation, "is unreachable from entry node"},
        {"scripts and no compiler for them",
         head + "script sc = \"main() {}\"\nchain c {\n on device_start\n script(sc)\n}\n", false,
         CompileStep::ScriptCompilation,
         "this program has scripts, and the caller gave no script compiler to compile them"},
        {"a configuration section too large to describe",
         head + "config \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n  param int speed = 60 (id: 1, rom: 1, hint: \"" +
             std::string(70000, 'h') + "\")\n}\nchain c {\n on device_start\n a = speed\n}\n",
         true, CompileStep::Configuration, "the parameter descriptor is 141085 bytes zipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeScriptCompiler scripts;
        CompileRequest request = requestWithScripts(c.text, scripts);
        // Takes away the compiler but leaves the natives path, so the missing compiler is the only
        // reason to stop.
        if (!c.withScriptCompiler) request.scriptCompiler = nullptr;
        SilentCompileSink sink;
        const CompileOutcome result = runCompileRoad(request, sink);
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(*result.failedStep, c.step);
        // The failing step must be the last one reported, which shows that the road did not go on
        // after it.
        EXPECT_EQ(result.steps.back().step, c.step);
        EXPECT_TRUE(result.image.empty());
        // Some steps put their text in the outcome's error and others in their diagnostics.
        // Joining the two lets one search serve all cases.
        std::string messages = result.error + "\n";
        for (const Diagnostic& d : result.steps.back().diagnostics) messages += d.message + "\n";
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

// Contains no delay, no script and no incoming command of its own, so what the tests find of these
// was generated from the "config" section.
const std::string CONFIGURED =
    "program \"p\"\n"
    "config \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n"
    "  param int speed = 60 (id: 1, rom: 1, min: 0, max: 250)\n"
    "  param string apn = \"net\" (id: 2, rom: 2, size: 8)\n"
    "}\n"
    "int limit = 0\n"
    "chain boot on device_start {\n  limit = speed\n}\n";

// The configured program: the parameters are variables, every chain waits for them, the service
// chains follow, and the artifact is the image with the descriptor archive and its footer.
TEST(CompileRoad, AConfiguredProgramCompilesToItsRecord) {
    FakeScriptCompiler scripts;
    const CompileOutcome outcome = compileWith(requestWithScripts(CONFIGURED, scripts));
    ASSERT_TRUE(outcome.succeeded()) << outcome.error;
    // Checked before the descriptor is dereferenced in the comparison below.
    ASSERT_TRUE(outcome.descriptor);
    EXPECT_EQ(outcome.artifact,
              container::buildRecord(outcome.image, outcome.descriptor->zip, outcome.descriptor->scriptId));
    // The identifier from the "config" line with its dashes removed.
    EXPECT_EQ(outcome.descriptor->scriptIdHex, "0b5e1b4c7f6a4c7e9a513d7c2b1e0f11");
    const auto configuration = std::find_if(outcome.steps.begin(), outcome.steps.end(),
                                            [](const StepReport& step) { return step.step == CompileStep::Configuration; });
    ASSERT_NE(configuration, outcome.steps.end());
    EXPECT_TRUE(configuration->diagnostics.empty());

    ASSERT_TRUE(scripts.handedMap);
    // The first two come from the "config" section and "limit" from the program. The stvcfg names
    // do not occur in the program text, so finding them shows that the generated variables are
    // numbered like ordinary ones.
    for (const char* name : {"speed", "apn", "limit", "stvcfg_ready", "stvcfg_stored", "stvcfg_answer"}) {
        EXPECT_TRUE(scripts.handedMap->globals.count(name)) << name;
    }
    // The generated scripts are part of the graph, so they are handed to the compiler along with
    // the program's own.
    EXPECT_TRUE(outcome.graph->scripts.count("stvcfg_init"));
    EXPECT_TRUE(outcome.graph->scripts.count("stvcfg_set"));

    const auto decoded = decodeImage(outcome.image);
    ASSERT_TRUE(decoded.isOk()) << decoded.error();
    // The program's own chain stays first and the generated ones follow, which the indexes 0 and 2
    // below rely on.
    ASSERT_EQ(decoded.value().chains.size(), 3u);
    const Renderer render(*scripts.handedMap, driverSchema());
    Lines boot;
    for (const DecodedAction& action : decoded.value().chains[0].actions) {
        // The "> then,else" part is left out here. The flag is false because the "boot" chain
        // starts on device_start and so holds no filter blocks.
        boot.push_back(render.blockName(action.opcode, false) + render.words(action.params));
    }
    // The barrier (while stvcfg_ready == 0, wait 20 ms), then the chain's own step.
    ASSERT_EQ(boot.size(), 3u);
    // Only the first 16 characters are compared, the block name and its variable, so the operator
    // and the literal after them are left open.
    EXPECT_EQ(boot[0].substr(0, 16), "if $stvcfg_ready");
    EXPECT_EQ(boot[1].substr(0, 5), "delay");
    EXPECT_EQ(boot[2], "set $limit $speed");
    EXPECT_EQ(render.triggerName(decoded.value().chains[2].triggerId), "incoming_command");
}

// A fault of the generated code is the generator's, reported as an internal error under the
// configuration step's header.
TEST(CompileRoad, AGeneratedProgramThatFailsItsChecksIsAnInternalError) {
    // A copy, because the shared schema is used by the other tests. It has to outlive the request
    // that is given it.
    schema::Schema noDelay = driverSchema();
    // The program text does not use this block. Only the generated barrier does, so the fault
    // appears after the program's own checks have passed.
    noDelay.blocks.erase("delay");
    FakeScriptCompiler scripts;
    CompileRequest request = programTextRequest(CONFIGURED, noDelay, "main.twc");
    request.scriptCompiler = &scripts;
    request.pawnNativesPath = nativesFile();
    CollectingSink sink;
    const CompileOutcome outcome = runCompileRoad(request, sink);
    // An empty optional compares unequal to a step, so this line also fails when the road succeeds
    // unexpectedly.
    ASSERT_EQ(outcome.failedStep, CompileStep::Configuration);
    EXPECT_EQ(sink.events.back(), "report Configuration errors: (1)");
    ASSERT_EQ(outcome.steps.back().diagnostics.size(), 1u);
    const Diagnostic& error = outcome.steps.back().diagnostics[0];
    EXPECT_EQ(error.code, diagCode(680));
    // Only the fixed beginning of the message is compared; the rest comes from the check that
    // failed.
    EXPECT_EQ(error.message.rfind("internal error in the configuration code generator: ", 0), 0u) << error.message;
}

// A file that cannot be read is a message, not an escaping exception.
TEST(CompileRoad, AnUnreadableInputStopsTheRoadWithAMessage) {
    CompileRequest request;
    // A relative path that does not exist. It must come back unchanged in the error.
    request.input = ProgramFileInput{"no/such/input.twc"};
    request.schema = &driverSchema();
    CollectingSink sink;
    const CompileOutcome outcome = runCompileRoad(request, sink);
    EXPECT_EQ(outcome.failedStep, CompileStep::Parse);
    EXPECT_EQ(outcome.error, "Cannot open file: no/such/input.twc");
    EXPECT_EQ(sink.events.back(), "message Error: Cannot open file: no/such/input.twc");
}

// A local-constant catalogue named for the run that cannot be used stops the road; the outcome
// carries the error the sink was told.
TEST(CompileRoad, AnUnusableLocalConstFileIsTheOutcomesError) {
    ScratchDir dir;
    // The first file is only named and not written. The second is valid JSON, but "localConst"
    // holds a number, so its content is what has to be refused.
    for (const std::string& named : {dir.path("missing.json"), dir.write("bad.json", "{\"localConst\": 3}")}) {
        CompileRequest request;
        request.input = ProgramTextInput{"program \"p\"\n", "p.twc", nullptr};
        request.localConstPath = named;
        CollectingSink sink;
        const CompileOutcome outcome = runCompileRoad(request, sink);
        EXPECT_EQ(outcome.failedStep, CompileStep::LocalConsts) << named;
        // The error has to name the file, since the same step fails for both.
        EXPECT_NE(outcome.error.find(named), std::string::npos) << outcome.error;
        EXPECT_EQ(sink.events.back(), "message Error: " + outcome.error);
    }
}

// The sink hears the progress and the failing step's report as the road runs; the report holds
// the parser's warnings too, as the run's diagnostics so far.
TEST(CompileRoad, TheSinkHearsProgressThenTheFailingStepsReport) {
    ScratchDir dir;
    CompileRequest request;
    // The import of a file that does not exist gives a warning while parsing. The undeclared name
    // then stops the road at the references, so the report counts two diagnostics.
    request.input = ProgramFileInput{dir.write(
        "p.twc", "program \"p\"\nimport \"missing.p\"\nint a = 1\nchain c {\n on device_start\n a = nosuch\n}\n")};
    request.schema = &driverSchema();
    CollectingSink sink;
    const CompileOutcome outcome = runCompileRoad(request, sink);
    EXPECT_EQ(outcome.failedStep, CompileStep::ReferenceResolution);
    // The 56 blocks are those that EveryBlockDecodesBackToItsOpcodeAndParameters covers, so adding
    // one to the schema changes this line as well. The number of local constants is read from the
    // schema and does not need that care.
    EXPECT_EQ(sink.events, (Lines{"progress   Blocks: 56", "progress   Triggers: 10", "progress   LocalConsts: " + std::to_string(driverSchema().localConsts.size()),
                                  "progress Parsing: " + dir.path("p.twc"), "progress   TWC parsed directly to AST",
                                  "progress   Pages: 1", "report Reference resolution errors: (2)"}));
}

// Every file the road reads goes to the observer and into the outcome, and the observer is asked
// at the points where a run may refuse; refusing there stops the road before the next step.
TEST(CompileRoad, ThePathObserverHearsEveryFileAndCanStopTheRoad) {
    ScratchDir dir;
    dir.write("lib.p", "// a library\n");
    const std::string input =
        dir.write("p.twc", "program \"p\"\nimport \"lib.p\"\nint a = 1\nchain c {\n on device_start\n a = 2\n}\n");
    // Runs the same input twice, once without a refusal and once with a refusal at the first
    // checkpoint.
    for (int refuseAt : {0, 1}) {
        SCOPED_TRACE(refuseAt);
        RecordingObserver observer;
        observer.refuseAt = refuseAt;
        CompileRequest request;
        request.input = ProgramFileInput{input};
        request.schema = &driverSchema();
        request.paths = &observer;
        CollectingSink sink;
        const CompileOutcome outcome = runCompileRoad(request, sink);
        // The events are equal in both runs. The program has no scripts, so a single checkpoint is
        // asked, and it comes after the import was named.
        EXPECT_EQ(observer.events, (Lines{"lib.p: a file this run imports", "checkpoint"}));
        // The imported file is listed but the input itself is not.
        ASSERT_EQ(outcome.paths.size(), 1u);
        // The outcome keeps the full path; only the recording observer shortens it to the file
        // name.
        EXPECT_EQ(outcome.paths[0].path, dir.path("lib.p"));
        EXPECT_EQ(outcome.succeeded(), refuseAt == 0);
        if (refuseAt == 1) {
            // A refusal is booked on the step that would have run next.
            EXPECT_EQ(outcome.failedStep, CompileStep::Pruning);
            // The last thing the sink heard is from the parse, so the pruning did not start.
            EXPECT_EQ(sink.events.back(), "progress   Pages: 1");
        }
    }
}

// A container's bytes, the program read from them and the program text it was made from all
// compile to one image.
TEST(CompileRoad, ContainerBytesAndAReadProgramCompileLikeTheText) {
    const fs::path fixtures = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";
    // Reads in binary mode, because the same function loads the program text and the container. A
    // missing file gives an empty string, and the checks on the outcome then fail.
    auto slurp = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const schema::Schema& schema = twc::testing::builtInSchema();
    // The image compiled from the text is what the other two are measured against.
    const CompileOutcome text = compileProgramText(slurp(fixtures / "commands.twc"), schema, "commands.twc");
    ASSERT_TRUE(text.succeeded()) << text.error;
    const std::string bytes = slurp(fixtures / "commands.tws");

    SilentCompileSink sink;
    CompileRequest fromBytes;
    fromBytes.input = ContainerBytesInput{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ScriptKeySelection{}};
    fromBytes.schema = &schema;
    const CompileOutcome container = runCompileRoad(fromBytes, sink);
    ASSERT_TRUE(container.succeeded()) << container.error;
    EXPECT_EQ(container.image, text.image);

    ScriptKey key{};
    // Reads the container outside the road, so that the road is given a finished program and not
    // bytes.
    auto read = adapters::TwsToAstParser(&schema, key.data())
                    .parseBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(read.isOk());
    CompileRequest fromProgram;
    fromProgram.input = ProgramInput{read.value(), "commands.tws"};
    fromProgram.schema = &schema;
    const CompileOutcome program = runCompileRoad(fromProgram, sink);
    ASSERT_TRUE(program.succeeded()) << program.error;
    EXPECT_EQ(program.image, text.image);
}

// A program not read from program text (a container, a program built in process) was not counted
// while it was read: a chain beyond the image's action count stops the road before the lowering.
TEST(CompileRoad, AProgramReadElsewhereBeyondTheImageStopsBeforeTheGraph) {
    ast::Program program;
    program.name = "p";
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "device_start";
    ast::Step returnStep;
    returnStep.blockName = "return";
    // Added first; the insertion below then puts the save points in front of it, which leaves it
    // as the last step.
    chain.steps.push_back(returnStep);  // left out of the image, so not counted
    ast::Step savePoint;
    savePoint.blockName = "save_point";
    // 65536 is one more than fits in an unsigned 16-bit number. The chain has 65537 steps with the
    // return, but the message must say 65536.
    chain.steps.insert(chain.steps.begin(), 65536, savePoint);
    // An empty chain goes in front, so the message has to say "chain 2". This pins that chains are
    // counted from 1 in what the user reads.
    program.pages.push_back(ast::Page{"main", {ast::Chain{}, chain}});
    program.pages.front().chains.front().name = "first";
    program.pages.front().chains.front().trigger.event = "device_start";

    CompileRequest request;
    request.input = ProgramInput{program, "built.tws"};
    request.schema = &twc::testing::builtInSchema();
    SilentCompileSink sink;
    const CompileOutcome outcome = runCompileRoad(request, sink);
    EXPECT_EQ(outcome.failedStep, CompileStep::CfgValidation);
    // The limit is checked on the program itself, so the lowering is not started for a chain that
    // could not be written.
    EXPECT_FALSE(outcome.graph.has_value());
    ASSERT_EQ(outcome.steps.back().diagnostics.size(), 1u);
    EXPECT_EQ(outcome.steps.back().diagnostics[0].message, "chain 2 has 65536 actions; a chain holds at most 65535");
}

// The tables hold the declarations the program uses: unused ones take no cell, so a program with
// more declarations than a table holds, but few used, compiles, and a check (which drops none)
// does not count them.
TEST(CompileRoad, UnusedDeclarationsTakeNoTableCell) {
    std::string text = "program \"p\"\n";
    // 16385 is one more than the 16384 numbers from 0xC000 to 0xFFFF that a global can have, so
    // the program would not fit if all of its variables took a cell.
    for (int i = 0; i < 16385; ++i) {
        text += "int v" + std::to_string(i) + " = 0\n";
    }
    // Uses one variable and one literal, so very few cells are really needed.
    text += "chain c on device_start {\n  v7 = 1\n}\n";
    const CompileOutcome compiled = compileProgramText(text, driverSchema());
    EXPECT_TRUE(compiled.succeeded()) << compiled.error;
    CompileRequest request = programTextRequest(text, driverSchema());
    request.mode = RoadMode::Check;
    SilentCompileSink sink;
    const CompileOutcome checked = runCompileRoad(request, sink);
    EXPECT_TRUE(checked.succeeded()) << checked.error;
}

// A road that keeps no program or graph releases them on the way and ends exactly where the
// road that keeps them ends: same image, artifact, reports and messages.
TEST(CompileRoad, ReleasingTheProgramAndGraphChangesNoResult) {
    // Puts into one string what a caller sees of a run: the error, the program name, the headers
    // with their number of diagnostics, and the text and line of the diagnostics. A difference in
    // any of them fails the comparison.
    auto render = [](const CompileOutcome& outcome) {
        std::string out = outcome.error + "|" + outcome.programName + "|";
        for (const StepReport& step : outcome.steps) out += step.header + ":" + std::to_string(step.diagnostics.size()) + " ";
        for (const Diagnostic& d : outcome.diagnostics) {
            // A diagnostic without a span has no line, so the test for an empty list must come
            // before spans[0].
            out += d.message + "@" + (d.spans.empty() ? "" : std::to_string(d.spans[0].startLine)) + ";";
        }
        return out;
    };
    for (const auto& entry : stvcc::testing::programCorpus()) {
        CompileRequest kept = programTextRequest(entry.text, *entry.schema, entry.name);
        // Copied from the first request, so the two runs differ in nothing but the flag set next.
        CompileRequest released = kept;
        released.keepProgramAndGraph = false;
        SilentCompileSink sink;
        const CompileOutcome a = runCompileRoad(kept, sink);
        const CompileOutcome b = runCompileRoad(released, sink);
        EXPECT_EQ(render(b), render(a)) << entry.name;
        EXPECT_EQ(b.image, a.image) << entry.name;
        EXPECT_EQ(b.artifact, a.artifact) << entry.name;
        // The second run has given up its program, so the name has to be carried by the outcome
        // itself. It is compared with the name in the program the first run kept.
        EXPECT_EQ(b.programName, a.program.name) << entry.name;
        // The release is only demanded of successful runs. A failing one is compared by its
        // results alone.
        if (a.succeeded()) {
            EXPECT_TRUE(b.program.pages.empty()) << entry.name;
            EXPECT_FALSE(b.graph.has_value()) << entry.name;
        }
    }
}

// The editor server's mode: every pass runs whatever the earlier ones found, the goto-only steps
// stay as written, and the road ends after the graph checks without an image.
TEST(CompileRoad, CheckModeRunsThePassesAndTheGraphChecksOnly) {
    // Both checks and the parse-only run below go through this, so they differ only in their text
    // and depth.
    auto check = [](const std::string& text, CheckDepth depth) {
        CompileRequest request = programTextRequest(text, driverSchema());
        request.mode = RoadMode::Check;
        request.checkDepth = depth;
        SilentCompileSink sink;
        return runCompileRoad(request, sink);
    };
    // The "if" body ends in a jump over "a = 3" to the labelled step. That goto is the one step
    // the compile can fold away.
    const std::string jumps =
        "program \"p\"\nint a = 1\nchain c {\n on device_start\n if a > 1 {\n  a = 2\n  goto done\n }\n a = 3\n"
        " done: a = 4\n}\n";
    const CompileOutcome checked = check(jumps, CheckDepth::GraphChecks);
    ASSERT_TRUE(checked.succeeded()) << checked.error;
    ASSERT_TRUE(checked.graph.has_value());
    EXPECT_TRUE(checked.image.empty());
    const CompileOutcome compiled = compileProgramText(jumps, driverSchema());
    // The difference is exactly the node of the goto, which an editor still needs in order to show
    // the step as it was written.
    ASSERT_TRUE(compiled.succeeded());
    // The compile folds the goto into the step before it; the check keeps its node.
    EXPECT_EQ(checked.graph->chains.at(0).nodes.size(), compiled.graph->chains.at(0).nodes.size() + 1);

    // A duplicate name (structure rules) and a type mismatch (type check): the compile stops at
    // the first, the check reports both and lowers nothing.
    const std::string twoErrors =
        "program \"p\"\nint a = 1\nint a = 2\nfloat f = 0.5\nchain c {\n on device_start\n semaphore_give(f)\n}\n";
    const CompileOutcome both = check(twoErrors, CheckDepth::GraphChecks);
    // The outcome names the first step that failed, although a later pass found an error too.
    EXPECT_EQ(both.failedStep, CompileStep::AstValidation);
    EXPECT_EQ(both.diagnostics.size(), 2u);
    EXPECT_FALSE(both.graph.has_value());

    // At this depth the same text succeeds: both errors are in its meaning and not in its syntax,
    // so the parser has nothing to report.
    const CompileOutcome parsedOnly = check(twoErrors, CheckDepth::Parse);
    EXPECT_TRUE(parsedOnly.succeeded());
    EXPECT_TRUE(parsedOnly.diagnostics.empty());
    EXPECT_EQ(parsedOnly.steps.size(), 2u);  // the schema as given, then the parse
}

// The script step: the natives file and the search list the compiler is handed, the files it
// opens told to the observer, its warnings reported apart from the run's diagnostics, and each of
// its failures with its own words.
TEST(CompileRoad, TheScriptStepHandsTheCompilerItsSettingsAndReportsWhatItSays) {
    // The script block makes the road need the script step. Each part below has a fake of its own,
    // so nothing recorded in one part reaches the next.
    const std::string text = std::string(DECLARATIONS) + "chain c {\n on device_start\n script(sc)\n}\n";
    auto warning = [](const std::string& message) {
        return Diagnostic(Severity::Warning, 1, message, DiagnosticCategory::Pawn);
    };
    {
        FakeScriptCompiler scripts;
        // The fake reports this path without opening it, so the file need not exist.
        scripts.opened = {"/inc/extra.inc"};
        scripts.answer.nativesLoaded = 12;
        scripts.answer.warnings = {warning("unused symbol")};
        CompileRequest request = requestWithScripts(text, scripts);
        request.scriptIncludeDirs = {"/first", "/second"};
        request.pawnDebug = true;
        RecordingObserver observer;
        request.paths = &observer;
        CollectingSink sink;
        const CompileOutcome outcome = runCompileRoad(request, sink);
        ASSERT_TRUE(outcome.succeeded()) << outcome.error;
        EXPECT_EQ(scripts.handedSettings.nativesPath, nativesFile());
        // The folders arrive in the order they were given, which is the order a compiler would
        // search them.
        EXPECT_EQ(scripts.handedSettings.includeDirs, (Lines{"/first", "/second"}));
        // The request carries a yes-or-no flag, and the compiler is handed level 2 for it.
        EXPECT_EQ(scripts.handedSettings.debugLevel, 2);
        // Three checkpoints are expected: after the program is read, after the natives file is
        // named and after the scripts are compiled. A source opened by the compiler is reported
        // before the last one, so a run can still be refused because of it.
        EXPECT_EQ(observer.events, (Lines{"checkpoint", "pawn_natives.json: the file named by --pawn-natives",
                                          "checkpoint", "extra.inc: a file this run's scripts include", "checkpoint"}));
        // Only the last eight events are compared, which skips the progress of the earlier steps
        // and leaves the script step and what follows it.
        const Lines tail(sink.events.end() - 8, sink.events.end());
        EXPECT_EQ(tail, (Lines{"progress Compiling PAWN scripts...", "progress   Using natives: " + nativesFile(),
                               "progress   Natives loaded: 12", "report PAWN compilation warnings: (1)",
                               "progress   Compiled 1 scripts", "progress Linearizing...", "progress   Linear chains: 1",
                               "progress Emitting binary..."}));
        // The script warning went to the sink under its own header, so counting it here as well
        // would report it twice.
        EXPECT_TRUE(outcome.warnings().empty());
    }
    {
        FakeScriptCompiler scripts;
        scripts.answer.nativesError = "not a natives file";
        const CompileOutcome outcome = compileWith(requestWithScripts(text, scripts));
        EXPECT_EQ(outcome.failedStep, CompileStep::ScriptCompilation);
        // The road puts the option name and the file in front of the words of the compiler, so the
        // user can tell which setting to correct.
        EXPECT_EQ(outcome.error, "--pawn-natives: " + nativesFile() + ": not a natives file");
    }
    {
        FakeScriptCompiler scripts;
        scripts.answer.errors = {Diagnostic(Severity::Error, 2, "undefined symbol", DiagnosticCategory::Pawn)};
        CollectingSink sink;
        const CompileOutcome outcome = runCompileRoad(requestWithScripts(text, scripts), sink);
        EXPECT_EQ(outcome.failedStep, CompileStep::ScriptCompilation);
        // Script errors are passed on as a report with its own header and are the last event, so
        // no image is written after them.
        EXPECT_EQ(sink.events.back(), "report PAWN compilation errors: (1)");
    }
    {
        FakeScriptCompiler scripts;
        CompileRequest request = requestWithScripts(text, scripts);
        request.pawnNativesPath = "no/such/pawn_natives.json";
        const CompileOutcome outcome = compileWith(request);
        EXPECT_EQ(outcome.error, "--pawn-natives: no/such/pawn_natives.json: file not found");
        // The missing file is noticed before the compiler is called, so the fake was handed
        // nothing.
        EXPECT_FALSE(scripts.handedMap.has_value());
    }
}

}  // namespace
