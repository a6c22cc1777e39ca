// A process spawner that runs nothing: it keeps the request it was given and answers with a
// prepared result, or fails as a missing executable does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qorcc/ports/IProcessSpawner.h"

namespace qorcctest {

class FakeSpawner : public qorcc::ports::IProcessSpawner {
public:
    qorcc::ports::SpawnRequest seen;
    qorcc::ports::SpawnResult answer;
    bool fail = false;

    qorcc::ports::SpawnResult runOnce(const qorcc::ports::SpawnRequest& request) override {
        seen = request;
        if (fail) throw qorcc::ports::ProcessSpawnError(0, "executable not found: /opt/w");
        return answer;
    }
};

// A worker run of "/opt/w" as every pass starts it: its arguments, the pass's wall-clock limit, the
// shared idle limit and output cap, the inherited environment and working folder.
inline void expectWorkerRun(const qorcc::ports::SpawnRequest& seen, const std::vector<std::string>& args,
                            std::int64_t wallTimeoutMs) {
    EXPECT_EQ(seen.executable, "/opt/w");
    EXPECT_EQ(seen.args, args);
    EXPECT_EQ(seen.wallTimeoutMs, wallTimeoutMs);
    EXPECT_EQ(seen.idleTimeoutMs, 15000);
    EXPECT_EQ(seen.outputLimitBytes, 16777216u);
    EXPECT_TRUE(seen.env.empty());
    EXPECT_FALSE(seen.workingDir.has_value());
}

inline std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace qorcctest
