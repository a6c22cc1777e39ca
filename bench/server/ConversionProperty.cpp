// The conversions' property test over many seeds: each seeded program through "formatTwc" and the
// three graphs of the editor service, every print compiled to the program's own device image.
//   stvcc_conversion_property [count = 10000] [first seed = 1]
// Prints each failing seed with its reason, then the count, the failures and the time taken;
// exits 1 when a program failed.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "tests/stvcc/corpus/SeededProgram.h"
#include "tests/stvcc/server/ConversionProperty.h"

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000;
    const std::uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::ostringstream log;
    stvcc::server::EditorService service(log);
    std::uint64_t failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const std::string failure = stvcc::testing::conversionFailure(service, stvcc::testing::seededProgram(seed));
        if (failure.empty()) continue;
        ++failed;
        std::cout << "seed " << seed << ": " << failure << "\n";
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    std::cout << count << " programs from seed " << first << ", " << failed << " failed, " << taken.count()
              << " s\n";
    return failed == 0 ? 0 : 1;
}
