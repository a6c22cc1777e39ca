// The editor server as the editor uses it: requests per second and the median and 99th
// percentile latency of validateTwc, formatTwc and the graph methods on programs of about 200 and
// 2,000 lines (the print methods and the structure check on the graphs the parse methods make of
// them), and a burst of 10,000 pipelined "initialize" lines through the read loop. One server per benchmark:
// the schema is loaded by its first request and never again ("schema_loads" must stay 1).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/server/EditorService.h"
#include "stvcc/server/JsonRpcServer.h"
#include "stvcc/server/ServerLoop.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace {

using stvcc::server::EditorService;
using stvcc::server::JsonRpcServer;

// A generated program of at least `lines` lines.
std::string programOfLines(int lines) {
    for (int chains = 1;; ++chains) {
        std::string text = stvcc::twc::testing::generatedProgram(chains, 20);
        if (std::count(text.begin(), text.end(), '\n') >= lines) {
            return text;
        }
    }
}

std::string request(const std::string& method, const nlohmann::json& params) {
    return nlohmann::json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump();
}

// The graph a parse method makes of the source.
nlohmann::json graphOf(JsonRpcServer& server, const std::string& method, const nlohmann::json& params) {
    return nlohmann::json::parse(server.answer(request(method, params)))["result"]["graph"];
}

// The request line of `method` for the source: program methods take the text, the print methods
// and the structure check the graph of their parse method.
std::string requestFor(JsonRpcServer& server, const std::string& method, const std::string& source) {
    if (method == "parseToEditorGraphFlat") {
        return request("parseToEditorGraph", {{"source", source}, {"mode", "flat"}});
    }
    if (method == "printFromEditorGraph") {
        return request(method, {{"graph", graphOf(server, "parseToEditorGraph", {{"source", source}})}});
    }
    if (method == "printFromFlowGraph" || method == "checkStructure") {
        return request(method, {{"flowGraph", graphOf(server, "parseToFlowGraph", {{"source", source}})}});
    }
    return request(method, {{"source", source}});
}

int schemaLoads(const std::ostringstream& log) {
    const std::string text = log.str();
    int loads = 0;
    for (std::size_t at = text.find("Loading embedded schema"); at != std::string::npos;
         at = text.find("Loading embedded schema", at + 1)) {
        ++loads;
    }
    return loads;
}

// Each request timed alone; the counters give the latency percentiles in microseconds.
void serveRequests(benchmark::State& state, const std::string& method) {
    const std::string source = programOfLines(static_cast<int>(state.range(0)));
    std::ostringstream log;
    EditorService service(log);
    JsonRpcServer server(service);
    const std::string line = requestFor(server, method, source);
    // A benchmark of a refused request would time the refusal.
    const nlohmann::json first = nlohmann::json::parse(server.answer(line))["result"];
    if (first.value("ok", true) == false || first.value("editable", true) == false) {
        state.SkipWithError("the request is refused");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const std::string answer = server.answer(line);
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        benchmark::DoNotOptimize(answer);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&latencies](double fraction) {
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(fraction * latencies.size()))];
    };
    state.SetItemsProcessed(state.iterations());
    state.counters["lines"] = static_cast<double>(std::count(source.begin(), source.end(), '\n'));
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["schema_loads"] = schemaLoads(log);
}

void BM_ValidateTwc(benchmark::State& state) { serveRequests(state, "validateTwc"); }
BENCHMARK(BM_ValidateTwc)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FormatTwc(benchmark::State& state) { serveRequests(state, "formatTwc"); }
BENCHMARK(BM_FormatTwc)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ParseToEditorGraph(benchmark::State& state) { serveRequests(state, "parseToEditorGraph"); }
BENCHMARK(BM_ParseToEditorGraph)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ParseToEditorGraphFlat(benchmark::State& state) { serveRequests(state, "parseToEditorGraphFlat"); }
BENCHMARK(BM_ParseToEditorGraphFlat)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PrintFromEditorGraph(benchmark::State& state) { serveRequests(state, "printFromEditorGraph"); }
BENCHMARK(BM_PrintFromEditorGraph)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ParseToFlowGraph(benchmark::State& state) { serveRequests(state, "parseToFlowGraph"); }
BENCHMARK(BM_ParseToFlowGraph)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PrintFromFlowGraph(benchmark::State& state) { serveRequests(state, "printFromFlowGraph"); }
BENCHMARK(BM_PrintFromFlowGraph)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CheckStructure(benchmark::State& state) { serveRequests(state, "checkStructure"); }
BENCHMARK(BM_CheckStructure)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// 10,000 "initialize" lines waiting in the input at once, served by the loop to the end of input.
void BM_InitializeBurst(benchmark::State& state) {
    constexpr int LINES = 10000;
    std::string burst;
    for (int index = 0; index < LINES; ++index) {
        burst += R"({"jsonrpc":"2.0","id":)" + std::to_string(index) + R"(,"method":"initialize"})" + "\n";
    }
    char path[] = "/tmp/stvcc-server-burst-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0 || write(file, burst.data(), burst.size()) != static_cast<ssize_t>(burst.size())) {
        state.SkipWithError("cannot write the burst");
        return;
    }
    std::ostringstream log;
    EditorService service(log);
    JsonRpcServer server(service);
    for (auto _ : state) {
        lseek(file, 0, SEEK_SET);
        std::ostringstream answers;
        benchmark::DoNotOptimize(stvcc::server::serve(server, stvcc::server::RunOptions{}, file, answers, log));
    }
    close(file);
    std::remove(path);
    state.SetItemsProcessed(state.iterations() * LINES);
    state.counters["schema_loads"] = schemaLoads(log);
}
BENCHMARK(BM_InitializeBurst)->Unit(benchmark::kMillisecond);

}  // namespace
