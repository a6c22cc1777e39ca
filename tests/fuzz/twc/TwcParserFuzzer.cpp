// libFuzzer target for the program text front end: the input is a whole program text, parsed
// with the built-in schema; every `import` is answered from memory (odd-length paths fail).
// Build: cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//          -DSTV_BUILD_FUZZ=ON -DSTV_SANITIZE=ON -DSTV_BUILD_ADDONS=OFF -DSTV_FRAGMENTS='(10|20)-'
//        cmake --build build-fuzz --target stvcc_twc_fuzzer
// Run:   build-fuzz/stvcc_twc_fuzzer tests/fuzz/twc/corpus -max_total_time=300 -timeout=10
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stvcc/twc/TwcLexer.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace {

class MemoryReader : public stvcc::ports::IFileReader {
public:
    stvcc::Result<std::string, stvcc::ports::FileReadError> readFile(const std::string& path) override {
        if (path.size() % 2 != 0) return stvcc::ports::FileReadError{"Cannot open file: " + path};
        return stvcc::Result<std::string, stvcc::ports::FileReadError>::ok("main() {}\n");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    stvcc::twc::TwcLexer lexer;
    const auto tokens = lexer.tokenize(text, "fuzz.twc");
    if (tokens.empty() || tokens.back().kind != stvcc::twc::TokenKind::Eof) std::abort();

    MemoryReader reader;
    stvcc::twc::TwcParser parser;
    auto result = parser.parse(text, stvcc::twc::testing::builtInSchema(), &reader, "fuzz.twc");
    // A failed parse always says why; a successful one carries warnings only.
    if (!result.isOk() && !stvcc::hasErrors(result.error())) std::abort();
    if (result.isOk() && stvcc::hasErrors(parser.warnings())) std::abort();
    return 0;
}
