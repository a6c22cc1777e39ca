// The server tests' fixture: a copy of the programs per test, fresh `stvcc --server` runs and requests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/stvcc/ServerProcess.h"

// The programs and the exchanges of the server's end-to-end tests: each test gets a copy of the
// programs in tests/e2e/stvcc/server and speaks to fresh `stvcc --server` processes.
namespace stvcc::e2e {

using Json = nlohmann::json;

inline const fs::path SOURCE_DIR = fs::path(STV_SOURCE_DIR) / "tests" / "e2e" / "stvcc";
inline const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";

inline const std::string STARTED = "[stvcc-server] Starting JSON-RPC server (protocol 1.2.0)\n";
inline const std::string STOPPED = "[stvcc-server] Server stopped\n";
inline const std::string SCHEMA_LOADED =
    "[stvcc-server] Loading embedded schema...\n[stvcc-server] Schema loaded: 56 blocks, 10 triggers, 409 "
    "localConsts\n";

inline std::string request(int id, const std::string& method, const Json& params = nullptr) {
    Json line{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) {
        line["params"] = params;
    }
    return line.dump();
}

// Each test works on its own copy of the programs.
class StvccServer : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        fs::copy(SOURCE_DIR / "server", m_work, fs::copy_options::recursive);
    }

    std::unique_ptr<ServerProcess> start(const std::vector<std::string>& args = {}) const {
        return std::make_unique<ServerProcess>(EXECUTABLE, args, m_work, m_root / "capture");
    }

    // Sends every line, closes the input and returns the answers.
    std::vector<std::string> exchange(const std::string& input, int* status = nullptr, std::string* err = nullptr) {
        auto server = start();
        EXPECT_TRUE(server->send(input));
        std::vector<std::string> answers = server->finish();
        if (status != nullptr) {
            *status = server->status();
        }
        if (err != nullptr) {
            *err = server->err();
        }
        return answers;
    }

    // The result of one request answered by a fresh server.
    Json resultOf(const std::string& line) {
        const std::vector<std::string> answers = exchange(line + "\n");
        EXPECT_EQ(answers.size(), 1u);
        if (answers.empty()) {
            return nullptr;
        }
        const Json answer = Json::parse(answers[0]);
        EXPECT_TRUE(answer.contains("result")) << answers[0];
        return answer.value("result", Json());
    }

    std::string program(const std::string& name) const { return slurp(m_work / name); }
};

}  // namespace stvcc::e2e
