// The extract scan's reading of a manifest (with a parameter-list search per handler) and stub
// synchronisation, over generated scripts of many handlers: every other handler's list is
// rewritten and one endpoint in ten has no handler yet. A second synchronisation starts from a
// script that has none of the project's handlers, so each endpoint gets a stub.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "qorcc/infrastructure/ExtractManifest.h"
#include "qorcc/usecases/SyncStubsUseCase.h"

namespace {

using namespace qorcc;

struct Sample {
    std::string mainP;
    std::string manifest;
    domain::Project project;
};

Sample makeSample(int handlers) {
    Sample sample;
    nlohmann::json functions = nlohmann::json::array();
    int line = 1;
    sample.mainP = "#include \"project.inc\"\n";
    for (int i = 0; i < handlers; ++i) {
        const std::string name = "handler" + std::to_string(i);
        sample.mainP += "\n// handler " + std::to_string(i) + " (with a parenthesis in a comment)\npublic " + name +
                        "(a, const s[] = \")\")\n{\n    return a;\n}\n";
        line += 2;
        functions.push_back({{"name", name},
                             {"line", line + 1},
                             {"params", {{{"name", "a"}, {"type", "cell"}}, {{"name", "s"}, {"type", "array"}}}}});
        line += 4;
        using T = domain::SignatureArgType;
        domain::Endpoint endpoint{name, {{T::FST_CELL, "a"}, {i % 2 == 0 ? T::FST_STRING : T::FST_FLOAT, "s"}}};
        sample.project.endpoints.push_back(endpoint);
        if (i % 10 == 0) sample.project.endpoints.push_back({"missing" + std::to_string(i), {}});
    }
    sample.manifest = nlohmann::json{{"publicFunctions", functions}}.dump();
    return sample;
}

void BM_ReadManifest(benchmark::State& state) {
    const Sample sample = makeSample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(infrastructure::readExtractManifest(sample.manifest, sample.mainP));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample.mainP.size()));
}

void BM_SyncStubs(benchmark::State& state) {
    const Sample sample = makeSample(static_cast<int>(state.range(0)));
    const ports::PawnScanResult scanned = infrastructure::readExtractManifest(sample.manifest, sample.mainP);
    usecases::SyncStubsInput input;
    input.project = &sample.project;
    input.mainPContent = sample.mainP;
    input.symbols = &scanned.symbols;
    for (auto _ : state) {
        benchmark::DoNotOptimize(usecases::SyncStubsUseCase().run(input));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample.mainP.size()));
}

// A new project's main.p: start() and nothing else, the archive's callback among the endpoints.
void BM_SyncStubsCreateAll(benchmark::State& state) {
    const int handlers = static_cast<int>(state.range(0));
    domain::Project project;
    project.configName = "settings";
    project.archive = domain::Archive{"log", "", {}, "handler0"};
    for (int i = 0; i < handlers; ++i) {
        using T = domain::SignatureArgType;
        project.endpoints.push_back({"handler" + std::to_string(i), {{T::FST_CELL, "a"}, {T::FST_STRING, "s"}}});
    }
    const domain::ScriptSymbols none;
    usecases::SyncStubsInput input;
    input.project = &project;
    input.mainPContent = "#include \"project.inc\"\n\npublic start()\n{\n    return 0;\n}\n";
    input.symbols = &none;
    for (auto _ : state) {
        benchmark::DoNotOptimize(usecases::SyncStubsUseCase().run(input));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * handlers);
}

BENCHMARK(BM_ReadManifest)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncStubs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncStubsCreateAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
