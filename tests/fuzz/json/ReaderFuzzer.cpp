// Fuzzes the JSON reader against the JSON library's parser: both accept the same texts, read
// them as the same value, and the writer writes that value as the library does. One difference
// is the grammar's: the library takes a NUL byte outside a string for the end of its input, where
// only white space may follow a value, so a text with a NUL byte is refused whatever the library
// makes of it. A refusal is described in the reader's own words, in printable ASCII.
// Build: scripts/build.sh fuzz, then run build/fuzz/stvcc_json_reader_fuzzer tests/fuzz/json/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "stvcc/json/DocumentReader.h"
#include "stvcc/json/JsonWriter.h"
#include "tests/stvcc/json/LibraryJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Nesting and memory are the reader's own limits, which the library does not have.
    stvcc::json::ReadOptions options;
    options.limits.maxDepth = size + 1;
    options.limits.minBytes = std::numeric_limits<std::size_t>::max();
    const stvcc::json::ReadResult read = stvcc::json::readDocument(text, options);

    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    const bool hasNul = text.find('\0') != std::string::npos;
    using Outcome = stvcc::json::ReadResult::Outcome;
    if (read.outcome == Outcome::Malformed) {
        if (!parsed.is_discarded() && !hasNul) std::abort();
        // The description goes into answers and messages as it is: printable ASCII, whatever
        // the text held.
        if (read.problem.rfind("syntax error at line ", 0) != 0) std::abort();
        for (const char c : read.problem) {
            if (c < 0x20 || c > 0x7E) std::abort();
        }
        return 0;
    }
    if (read.outcome != Outcome::Read || hasNul || parsed.is_discarded()) std::abort();
    // The written form tells the number types apart.
    const std::string expected = parsed.dump();
    if (stvcc::json::testing::toLibraryJson(read.document.root()).dump() != expected) std::abort();
    stvcc::json::JsonWriter writer;
    writer.value(read.document.root());
    if (writer.take() != expected) std::abort();
    return 0;
}
