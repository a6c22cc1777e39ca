// The editor server on a generated program of many chains, as a process: each graph it writes is
// accepted back and printed to a text that compiles to the program's own image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/stvcc/ServerFixture.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace stvcc::e2e {
namespace {

// A request of this size can take minutes in an unoptimized build.
constexpr int ANSWER_TIMEOUT_MS = 30 * 60 * 1000;

// The program's size: STV_SERVER_SCALE_CHAINS from the environment, else the build's own.
int chainCount() {
    if (const char* given = std::getenv("STV_SERVER_SCALE_CHAINS")) return std::atoi(given);
    return STV_SERVER_SCALE_CHAINS;
}

// The graph of a parse answer as the bytes the server wrote: documents of this size are handed on
// without going through a JSON library.
std::string graphOf(const std::string& answer) {
    const std::string head = R"("result":{"diagnostics":[],"editable":true,"graph":)";
    const std::size_t start = answer.find(head);
    const std::size_t end = answer.rfind(R"(,"graphKind":)");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        ADD_FAILURE() << "not an editable graph: " << answer.substr(0, 400);
        return "{}";
    }
    return answer.substr(start + head.size(), end - start - head.size());
}

class StvccServerScale : public StvccServer {
protected:
    // One request to the server, its answer line.
    std::string ask(ServerProcess& server, const std::string& line) {
        EXPECT_TRUE(server.send(line + "\n"));
        const std::optional<std::string> answer = server.readLine(ANSWER_TIMEOUT_MS);
        EXPECT_TRUE(answer.has_value()) << "no answer to " << line.substr(0, 100);
        return answer.value_or("{}");
    }

    // Compiles `text` as `name` in the work folder; the image.
    std::string image(const std::string& name, const std::string& text) {
        std::ofstream(m_work / name, std::ios::binary) << text;
        RunLimits limits;
        limits.timeoutSeconds = ANSWER_TIMEOUT_MS / 1000;
        const Outcome compiled = runProcess(EXECUTABLE, {name}, m_work, m_root / "capture", limits);
        EXPECT_EQ(compiled.status, 0) << name << ": " << compiled.err.substr(0, 2000);
        return slurp(m_work / fs::path(name).replace_extension(".bin"));
    }
};

TEST_F(StvccServerScale, EveryGraphOfALargeProgramIsReadBackAndPrintedToTheSameImage) {
    const int chains = chainCount();
    twc::testing::GeneratedProgramOptions options;
    // A compile of the script and the configuration section needs the scripts' natives file.
    options.scriptsAndConfig = false;
    options.distinctCommands = 1000;
    const std::string source = twc::testing::generatedProgram(chains, options);
    const std::string original = image("original.twc", source);
    ASSERT_FALSE(original.empty());

    auto server = start();
    const Json text = source;
    const std::string parses[][3] = {
        {"parseToEditorGraph", "", "printFromEditorGraph"},
        {"parseToEditorGraph", "flat", "printFromEditorGraph"},
        {"parseToFlowGraph", "", "printFromFlowGraph"},
    };
    int id = 0;
    for (const auto& [parse, mode, print] : parses) {
        SCOPED_TRACE(parse + " " + mode);
        const std::string modeMember = mode.empty() ? "" : R"(,"mode":")" + mode + "\"";
        const std::string graph =
            graphOf(ask(*server, R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) + R"(,"method":")" + parse +
                                     R"(","params":{"source":)" + text.dump() + modeMember + "}}"));
        const std::string member = print == "printFromFlowGraph" ? "flowGraph" : "graph";
        const Json answer = Json::parse(ask(*server, R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                                                         R"(,"method":")" + print + R"(","params":{")" + member +
                                                         "\":" + graph + "}}"));
        ASSERT_TRUE(answer.contains("result")) << answer.dump().substr(0, 2000);
        const Json& printed = answer["result"];
        // Placement ids made for steps without one are 32-bit hashes: among this many, a few repeat
        // by chance and are warned about; nothing else may be said.
        for (const Json& diagnostic : printed["diagnostics"]) {
            EXPECT_EQ(diagnostic["code"], "E510") << diagnostic.dump();
            EXPECT_EQ(diagnostic["severity"], "warning") << diagnostic.dump();
        }
        ASSERT_EQ(printed["ok"], true);
        EXPECT_EQ(printed["fullyStructured"], true);
        EXPECT_EQ(image("printed.twc", printed["twc"].get<std::string>()), original);
    }
    server->closeInput();
    server->finish();
    EXPECT_EQ(server->status(), 0);
}

}  // namespace
}  // namespace stvcc::e2e
