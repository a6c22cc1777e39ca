// Loading the built-in schema and catalogue happens on every compile and server start.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "stvcc/FloatLiteral.h"
#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"

namespace {

// Times three separate jobs: loading the embedded schema, applying the embedded catalogue to a
// loaded schema, and turning floats into literals and back. The embedded texts are copied into
// strings before the timed loops, so only the loader's work on them is measured.
void BM_LoadEmbeddedSchema(benchmark::State& state) {
    const std::string text(stvcc::embedded::DEFAULT_SCHEMA);
    for (auto _ : state) {
        stvcc::adapters::SchemaLoader loader;
        auto result = loader.load(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadEmbeddedSchema);

void BM_ApplyEmbeddedCatalogue(benchmark::State& state) {
    stvcc::adapters::SchemaLoader loader;
    const stvcc::schema::Schema base = loader.load(std::string(stvcc::embedded::DEFAULT_SCHEMA)).value();
    const std::string catalogue(stvcc::embedded::DEFAULT_LOCAL_CONST);
    for (auto _ : state) {
        // The catalogue is loaded into this schema, so each iteration needs a fresh copy of the
        // base; the copying is part of the measured time.
        stvcc::schema::Schema schema = base;
        auto warnings = loader.loadLocalConstsFromString(catalogue, schema);
        benchmark::DoNotOptimize(warnings);
        benchmark::DoNotOptimize(schema.localConsts.size());
    }
}
BENCHMARK(BM_ApplyEmbeddedCatalogue);

// Round-trips a block of consecutive bit patterns per iteration; run with a large
// --benchmark_min_time to sweep every float32 (the argument is the block size).
void BM_FloatLiteralRoundTrip(benchmark::State& state) {
    const std::uint32_t block = static_cast<std::uint32_t>(state.range(0));
    // Carries on across iterations and wraps to 0 after 2^32 patterns, so with blocks of 65,536 a
    // full sweep takes 65,536 iterations.
    std::uint32_t next = 0;
    std::uint64_t mismatches = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < block; ++i, ++next) {
            float value;
            std::memcpy(&value, &next, sizeof value);
            std::string text = stvcc::formatFloatLiteral(value);
            // Patterns that give no text are passed over and not counted as mismatches.
            if (text.empty()) {
                continue;
            }
            auto back = stvcc::parseFloatLiteral(text);
            std::uint32_t bits = 0;
            if (back) {
                std::memcpy(&bits, &*back, sizeof bits);
            }
            // Bits are compared because 0.0 and -0.0 are equal as floats. A failed parse leaves
            // bits at 0, which would match pattern 0 without the test of back.
            mismatches += (!back || bits != next) ? 1 : 0;
        }
    }
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * block);
}
BENCHMARK(BM_FloatLiteralRoundTrip)->Arg(1 << 16);

}  // namespace
