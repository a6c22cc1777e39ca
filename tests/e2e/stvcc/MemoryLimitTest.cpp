// stvcc run under an address-space limit (prlimit --as): memory that runs out is one line and a
// failure status, with no output left behind, and a limit twice the compile's peak is enough; the
// editor server answers the request that ran out and serves the next.
// Built only without the sanitizers: their allocators reserve terabytes of shadow memory and never
// throw, so no limit can be tried with them.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/e2e/stvcc/ServerProcess.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace stvcc::e2e {
namespace {

const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";
const fs::path PRLIMIT = "/usr/bin/prlimit";

// 10,000 chains of 18 steps, the "short" shape of bench/compare.sh: about 4 MB of text and a
// compile peak of about 84 MB.
std::string manyChains() {
    std::string text = "program \"compare\"\nconst limit = 100\n\n";
    constexpr int SHARED = 4096;
    for (int i = 0; i < SHARED; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i % 1000) + "\n";
    for (int i = 0; i < 10000; ++i) {
        const std::string v = "v" + std::to_string(i % SHARED);
        text += "\nchain c" + std::to_string(i) + " on incoming_command(\"cmd" + std::to_string(i % SHARED) + "\") {\n";
        text += "  " + v + " = " + v + " + " + std::to_string(i % 97) + "\n  " + v + " = " + v + " * 3\n";
        text += "  if " + v + " > limit {\n    send_answer(\"high\", " + v + ")\n    setOutput(output: 1, value: 1)\n";
        text += "  } else {\n    delay(1000)\n    setOutput(output: 1, value: 0)\n  }\n";
        text += "  " + v + " = " + v + " - 7\n  if " + v + " < 10 {\n    diag(\"low\", " + v + ")\n";
        text += "    " + v + " = " + v + " + 100\n  }\n  " + v + " = " + v + " / 2\n";
        text += "  send_answer(\"value\", " + v + ")\n  " + v + " = " + v + " + 1\n  diag(\"done\", " + v + ")\n}\n";
    }
    return text;
}

class StvccMemoryLimit : public ProcessTest {
protected:
    Outcome compileUnder(long limitKiB) const {
        return runIn(PRLIMIT, {"--as=" + std::to_string(limitKiB * 1024), "--", EXECUTABLE.string(), "many.twc"});
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_work)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(StvccMemoryLimit, TooLittleIsOneLineAndNothingWrittenTwiceThePeakCompiles) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    std::ofstream(m_work / "many.twc") << manyChains();

    constexpr long TWICE_THE_PEAK_KIB = 208 * 1024;
    const Outcome fitting = compileUnder(TWICE_THE_PEAK_KIB);
    ASSERT_EQ(fitting.status, 0) << fitting.err;
    EXPECT_EQ(fitting.out, "many.bin\n");
    // The limit was at least twice what the compile held; should it come to need more, the limit
    // above is raised with it.
    EXPECT_GE(TWICE_THE_PEAK_KIB, 2 * fitting.peakKiB);
    fs::remove(m_work / "many.bin");

    const Outcome starved = compileUnder(fitting.peakKiB * 3 / 4);
    EXPECT_EQ(starved.status, 1);
    EXPECT_EQ(starved.out, "");
    EXPECT_TRUE(std::regex_match(starved.err, std::regex("Error: out of memory while [a-z' ]+\n"))) << starved.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"many.twc"});
}

// A limit a small program fits in is enough, however little is left beside it: no allocator
// reserves address space ahead of the work (one did, 32 MiB at a time, and needed 48 MiB to start).
TEST_F(StvccMemoryLimit, ALimitTheWorkFitsInIsEnough) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    const std::string limit = "--as=" + std::to_string(32 << 20);
    const fs::path example = fs::path(STV_SOURCE_DIR) / "examples" / "tracker.twc";
    const Outcome compiled = runIn(PRLIMIT, {limit, "--", EXECUTABLE.string(), example.string(), "-o", "tracker.bin"});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_GT(fs::file_size(m_work / "tracker.bin"), 0u);

    ServerProcess server(EXECUTABLE, {}, m_work, m_root / "capture", {PRLIMIT.string(), limit, "--"});
    nlohmann::json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "formatTwc"}};
    request["params"]["source"] = "program \"p\"\nchain c on incoming_command(\"x\") {\n  delay(5)\n}\n";
    ASSERT_TRUE(server.send(request.dump() + "\n"));
    const std::string answer = server.readLine().value_or("no answer");
    EXPECT_TRUE(answer.starts_with(R"({"id":1,"jsonrpc":"2.0","result":{)")) << answer;
    EXPECT_TRUE(server.finish().empty());
    EXPECT_EQ(server.status(), 0) << server.err();
}

// Two requests the server has no memory for, each followed by a small one, in one session: a line
// longer than the memory left, and a program whose imported script is larger than it. Each is
// answered -32603 with the request's id where it could be read, and the server goes on. The limit
// stays well above the ~20 MiB the server takes to start.
TEST_F(StvccMemoryLimit, TheServerAnswersWhatFindsNoMemoryAndServesTheNextRequest) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    constexpr long LIMIT_MIB = 72;
    fs::create_directories(m_work / "lib");
    std::ofstream(m_work / "lib" / "big.p") << "main() {}\n// " << std::string(60 << 20, 'x') << "\n";
    const auto request = [](int id, const std::string& method, const nlohmann::json& params) {
        nlohmann::json line{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
        if (!params.is_null()) line["params"] = params;
        return line.dump() + "\n";
    };
    const struct {
        const char* name;
        std::string line;
        std::string answer;
    } rows[] = {
        {"a line longer than the memory left",
         R"({"id":1,"jsonrpc":"2.0","method":"validateTwc","params":{"source":")" + std::string(128 << 20, 'x') +
             "\"}}\n",
         R"({"error":{"code":-32603,"message":"out of memory while reading the request line"},"id":-1,"jsonrpc":"2.0"})"},
        {"a program importing a script larger than the memory left",
         request(2, "parseToFlowGraph",
                 {{"source", "program \"big\"\nimport \"big.p\"\n"}, {"include_paths", {(m_work / "lib").string()}}}),
         R"({"error":{"code":-32603,"message":"out of memory while reading the program"},"id":2,"jsonrpc":"2.0"})"},
    };
    ServerProcess server(EXECUTABLE, {}, m_work, m_root / "capture",
                         {PRLIMIT.string(), "--as=" + std::to_string(LIMIT_MIB << 20), "--"});
    int small = 100;
    for (const auto& row : rows) {
        ASSERT_TRUE(server.send(row.line + request(++small, "getServerInfo", nullptr))) << row.name;
        EXPECT_EQ(server.readLine().value_or("no answer"), row.answer) << row.name;
        const std::string next = server.readLine().value_or("no answer");
        EXPECT_TRUE(next.starts_with(R"({"id":)" + std::to_string(small) + R"(,"jsonrpc":"2.0","result":{)"))
            << row.name << ": " << next.substr(0, 200);
    }
    EXPECT_TRUE(server.finish().empty());
    EXPECT_EQ(server.status(), 0) << server.err();
}

// 2,000 chains of branches nested three deep: copies of the program run out of memory inside a
// branch's steps at some of these limits (they freed one block twice), others fit the work.
const long BRANCHING_LIMITS_MIB[] = {48, 64, 80};

std::string branchingProgram() {
    twc::testing::GeneratedProgramOptions options;
    options.chainsPerPage = 20;
    options.shape = twc::testing::ChainShape::Branching;
    return twc::testing::generatedProgram(2000, options);
}

TEST_F(StvccMemoryLimit, ACompileOfBranchesRunningOutOfMemoryIsOneLineAndNothingWritten) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    std::ofstream(m_work / "branching.twc") << branchingProgram();
    for (const long limit : BRANCHING_LIMITS_MIB) {
        const Outcome outcome = runIn(PRLIMIT, {"--as=" + std::to_string(limit << 20), "--", EXECUTABLE.string(),
                                                "branching.twc", "-o", "branching.bin"});
        if (outcome.status == 0) {
            EXPECT_GT(fs::file_size(m_work / "branching.bin"), 0u) << limit << " MiB";
            fs::remove(m_work / "branching.bin");
            continue;
        }
        EXPECT_EQ(outcome.status, 1) << limit << " MiB: " << outcome.err;
        EXPECT_TRUE(std::regex_match(outcome.err, std::regex("Error: out of memory while [a-z' ]+\n")))
            << limit << " MiB: " << outcome.err;
        EXPECT_EQ(listing(), std::vector<std::string>{"branching.twc"}) << limit << " MiB";
    }
}

TEST_F(StvccMemoryLimit, TheServerAnswersAFormatOfBranchesRunningOutOfMemoryAndServesTheNext) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    nlohmann::json format{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "formatTwc"}};
    format["params"]["source"] = branchingProgram();
    const std::string info = R"({"jsonrpc":"2.0","id":8,"method":"getServerInfo"})"
                             "\n";
    for (const long limit : BRANCHING_LIMITS_MIB) {
        ServerProcess server(EXECUTABLE, {}, m_work, m_root / "capture",
                             {PRLIMIT.string(), "--as=" + std::to_string(limit << 20), "--"});
        ASSERT_TRUE(server.send(format.dump() + "\n" + info)) << limit << " MiB";
        // A format of 2,000 chains takes seconds in a debug build, more on a loaded machine.
        const std::string answer = server.readLine(180000).value_or("no answer");
        const bool formatted = answer.starts_with(R"({"id":7,"jsonrpc":"2.0","result":{)");
        EXPECT_TRUE(formatted || std::regex_match(answer, std::regex(R"(\{"error":\{"code":-32603,"message":"out of )"
                                                                     R"(memory while [A-Za-z' ]+"\},"id":7,"jsonrpc":"2.0"\})")))
            << limit << " MiB: " << answer.substr(0, 200);
        const std::string next = server.readLine().value_or("no answer");
        EXPECT_TRUE(next.starts_with(R"({"id":8,"jsonrpc":"2.0","result":{)")) << limit << " MiB: " << next.substr(0, 200);
        EXPECT_TRUE(server.finish().empty());
        EXPECT_EQ(server.status(), 0) << limit << " MiB: " << server.err();
    }
}

// A malformed line of 60 MiB is answered -32700 in the reader's own words, the refusal costing
// no more than the reading: the server's peak stays within three times the line, with or without
// a limit that allows the reading (the JSON library once parsed the line again to word the error,
// and under this limit answered "out of memory" instead). Two shapes: one long string, and empty
// objects whose document fills its budget before the syntax error at the end.
TEST_F(StvccMemoryLimit, AMalformedLineIsAParseErrorWithinThreeTimesTheLine) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    constexpr std::size_t SIZE = 60 << 20;
    const std::string head = R"({"jsonrpc":"2.0","id":1,"method":"validateTwc","params":)";
    // The lines are made after the server starts: a child's peak counts what its parent held
    // when it forked.
    const struct {
        const char* name;
        std::function<std::string()> line;
        std::function<std::string(std::size_t)> description;  // given the line's length
    } rows[] = {
        {"one long string", [&] { return head + R"({"source":")" + std::string(SIZE, 'x') + "\"}} x"; },
         [](std::size_t length) {
             return "column " + std::to_string(length) + ": expected nothing but white space after the value, found 'x'";
         }},
        {"empty objects",
         [&] {
             std::string line;
             line.reserve(SIZE);
             line = head + R"({"x":[{})";
             while (line.size() < SIZE - 3) line += ",{}";
             return line + "]}";
         },
         [](std::size_t length) {
             return "column " + std::to_string(length + 1) + ": expected ',' or '}' after a member, found the end of the input";
         }},
    };
    for (const auto& row : rows) {
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (limited ? ", under a limit" : ""));
            std::vector<std::string> launcher;
            if (limited) launcher = {PRLIMIT.string(), "--as=" + std::to_string(256 << 20), "--"};
            ServerProcess server(EXECUTABLE, {}, m_work, m_root / "capture", launcher);
            std::string line = row.line();
            const std::size_t length = line.size();
            ASSERT_TRUE(server.send(line + "\n"));
            std::string().swap(line);
            const std::vector<std::string> answers = server.finish();
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0], R"({"error":{"code":-32700,"message":"Parse error: syntax error at line 1, )" +
                                      row.description(length) + R"("},"id":-1,"jsonrpc":"2.0"})");
            EXPECT_EQ(server.status(), 0) << server.err();
            EXPECT_LE(server.peakKiB() * 1024, 3 * static_cast<long>(length));
        }
    }
}

}  // namespace
}  // namespace stvcc::e2e
