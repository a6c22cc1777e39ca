// Fuzzes the server's request handling with arbitrary request lines: every line gets exactly one
// answer, valid JSON (and so valid UTF-8) carrying either a result or an error, and nothing
// escapes. One server serves every input, as one process serves the editor.
// Build: scripts/build.sh fuzz, then run build/fuzz/stvcc_server_request_fuzzer tests/fuzz/server/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "stvcc/server/EditorService.h"
#include "stvcc/server/JsonRpcServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream log;
    static stvcc::server::EditorService service(log);
    static stvcc::server::JsonRpcServer server(service);
    log.str("");

    const std::string line(reinterpret_cast<const char*>(data), size);
    if (line.empty() || line.find('\n') != std::string::npos) {
        return -1;  // the loop never hands these to the server
    }
    const std::string answer = server.answer(line);
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.value("jsonrpc", "") != "2.0" ||
        parsed.contains("result") == parsed.contains("error") || !parsed["id"].is_number_integer()) {
        std::abort();
    }
    return 0;
}
