// Checksums and cipher over 64 MiB; CRC-32 and SHA-256 beside zlib and libcrypto called directly,
// so that both figures come from the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "stvcc/container/Crc32.h"
#include "stvcc/container/Xtea3.h"
#include "stvcc/io/Sha256.h"

namespace {

// A multiple of 16, so the cipher loops end exactly at the end of the buffer, and small enough for
// the 32-bit signed length that crc32 takes.
constexpr std::size_t SAMPLE_BYTES = 64u << 20;

std::vector<std::uint8_t> sampleData() {
    std::vector<std::uint8_t> data(SAMPLE_BYTES);
    // A fixed seed gives every benchmark the same bytes on every run.
    std::uint32_t x = 0x12345678u;
    for (auto& byte : data) {
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator modulo a power of two repeat
        // after short periods.
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return data;
}

void BM_Crc32(benchmark::State& state) {
    const std::vector<std::uint8_t> data = sampleData();
    for (auto _ : state) {
        // zlib declares a crc32 as well; the pointer as first argument selects the one from
        // Crc32.h.
        benchmark::DoNotOptimize(crc32(data.data(), static_cast<std::int32_t>(data.size()), stvcc::CRC32_POLYNOMIAL));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_Crc32_Zlib(benchmark::State& state) {
    const std::vector<std::uint8_t> data = sampleData();
    for (auto _ : state) {
        // Zero is the starting value of a new checksum, and crc32_z takes the length as a size_t.
        benchmark::DoNotOptimize(::crc32_z(0, data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_Sha256(benchmark::State& state) {
    const std::vector<std::uint8_t> data = sampleData();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stvcc::io::sha256(data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_Sha256_Libcrypto(benchmark::State& state) {
    const std::vector<std::uint8_t> data = sampleData();
    for (auto _ : state) {
        // 32 bytes is the full SHA-256 digest, which EVP_Digest writes in a single call.
        std::array<unsigned char, 32> digest{};
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_Xtea3Encipher(benchmark::State& state) {
    // Not const, because the blocks are enciphered in place: from the second iteration on, the
    // input is what the previous iteration left.
    std::vector<std::uint8_t> data = sampleData();
    std::array<std::uint8_t, 32> key{};
    // The cast keeps the low byte: index 1 gives 38, and index 9 gives 286, stored as 30.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 31 + 7);
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < data.size(); offset += 16) {
            xtea3_crypt(data.data() + offset, key.data());
        }
        // The result stays in the buffer and is never read, so the compiler is told that memory is
        // observed and the writes must happen.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_Xtea3Decipher(benchmark::State& state) {
    // These bytes were never enciphered. The output is therefore no meaningful text, which does
    // not matter as only the time is measured.
    std::vector<std::uint8_t> data = sampleData();
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 31 + 7);
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < data.size(); offset += 16) {
            xtea3_decrypt(data.data() + offset, key.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

// Benchmarks run in the order of registration, so each library figure directly follows the one it
// is compared with.
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256_Libcrypto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xtea3Encipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xtea3Decipher)->Unit(benchmark::kMillisecond);

}  // namespace
