// Fuzzes the block-schema loader and the lenient catalogue loader with arbitrary text.
// Build: scripts/build.sh fuzz, then run build/fuzz/stvcc_schema_fuzz
#include <cstddef>
#include <cstdint>
#include <string>

#include "stvcc/schema/SchemaLoader.h"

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
