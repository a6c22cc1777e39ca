// Fuzzes the block-schema loader and the lenient catalogue loader with arbitrary text.
// Build: cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//          -DSTV_BUILD_FUZZ=ON -DSTV_SANITIZE=ON -DSTV_BUILD_ADDONS=OFF
//        cmake --build build-fuzz --target stvcc_schema_fuzz && build-fuzz/stvcc_schema_fuzz
#include <cstddef>
#include <cstdint>
#include <string>

#include "stvcc/adapters/SchemaLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    stvcc::adapters::SchemaLoader loader;
    try {
        auto result = loader.load(text);
        if (result.isOk()) {
            loader.loadLocalConstsFromString(text, result.value());
        }
    } catch (const nlohmann::json::type_error&) {
        // The loader's documented way of refusing a few wrongly typed definitions.
    }
    stvcc::schema::Schema empty;
    loader.loadLocalConstsFromString(text, empty);
    return 0;
}
