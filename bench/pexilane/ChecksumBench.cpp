// The plug-in's CRC-32 register and SHA-256 over 64 MiB, beside zlib and libcrypto called
// directly, so that both figures come from the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/Sha256.h"
#include "lib/Pexilane/utils/Sha256Blocks.h"

namespace {

// Times each checksum over one shared buffer, so the throughput figures compare like with like.
// Every benchmark fetches the buffer before its timed loop, which keeps the cost of generating it
// out of the result, processes all of it once per iteration and then calls reportBytes. The size
// is 67,108,864 bytes, a whole number of 64-byte blocks, which the portable benchmark needs to
// cover every byte.
constexpr size_t SAMPLE_BYTES = 64u << 20;

const std::vector<uint8_t>& sampleData() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(SAMPLE_BYTES);
        uint32_t x = 0x12345678u;
        for (auto& byte : bytes) {
            // The multiplication wraps modulo 2^32, and the fixed seed gives the same bytes on
            // every run. The top byte is kept because the low bits of such a generator repeat
            // after short periods.
            x = x * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(x >> 24);
        }
        return bytes;
    }();
    return data;
}

void reportBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_BYTES));
}

void BM_PexilaneCrc32(benchmark::State& state) {
    const auto& data = sampleData();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pexilane::CRC32::crc(data.data(), data.size()));
    }
    reportBytes(state);
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& data = sampleData();
    for (auto _ : state) {
        benchmark::DoNotOptimize(::crc32_z(0, data.data(), data.size()));
    }
    reportBytes(state);
}

void BM_PexilaneSha256(benchmark::State& state) {
    const auto& data = sampleData();
    for (auto _ : state) {
        uint8_t digest[32];
        Pexilane::sha256(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    reportBytes(state);
}

// The plain block function alone: what a CPU without SHA instructions gets.
void BM_PexilaneSha256Portable(benchmark::State& state) {
    const auto& data = sampleData();
    for (auto _ : state) {
        // Set again inside the loop, so that each iteration starts from the same state.
        uint32_t words[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        // The length is counted in blocks, here 1,048,576. No padding block is passed, so words
        // does not end up as the finished SHA-256 digest of the data.
        Pexilane::sha256_blocks::compressPortable(words, data.data(), data.size() / 64);
        benchmark::DoNotOptimize(words);
    }
    reportBytes(state);
}

void BM_LibcryptoSha256(benchmark::State& state) {
    const auto& data = sampleData();
    for (auto _ : state) {
        std::array<unsigned char, 32> digest{};
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    reportBytes(state);
}

BENCHMARK(BM_PexilaneCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PexilaneSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PexilaneSha256Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibcryptoSha256)->Unit(benchmark::kMillisecond);

} // namespace
