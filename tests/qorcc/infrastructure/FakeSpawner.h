// A process spawner that runs nothing: it keeps the request it was given and answers with a
// prepared result, or fails as a missing executable does.
#pragma once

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

inline std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace qorcctest
