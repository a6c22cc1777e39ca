// One compile of a script per benchmark iteration, as the script adapter calls the core.
#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stvcc/pawn/sc.h"

namespace pawnbench {

// `name` names the scratch folder the script is written to.
inline void compileEachIteration(benchmark::State& state, const std::string& name, const std::string& source) {
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "script.p").string();
    std::ofstream(script, std::ios::binary) << source;
    std::vector<std::string> args = {(dir / "scriptcc").string(), script, "-O3", "-p", "-d0", "-S=4096"};
    for (auto _ : state) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        auto lock = stvcc::pawn::acquireCompilerLock();
        stvcc::pawn::resetCompilerState();
        int code = pc_compile(static_cast<int>(args.size()), argv.data());
        if (code != 0) {
            state.SkipWithError(stvcc::pawn::getErrors().c_str());
            break;
        }
        benchmark::DoNotOptimize(stvcc::pawn::getBytecode().size());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace pawnbench
