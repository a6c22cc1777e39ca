// libFuzzer target: arbitrary bytes through the Qt Binary JSON reader and the whole container
// conversion (payload forms, deciphering, the diagram reader) under the embedded schema.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"

namespace {

const stvcc::schema::Schema& schema() {
    static const stvcc::schema::Schema loaded =
        stvcc::adapters::SchemaLoader().load(std::string(stvcc::embedded::DEFAULT_SCHEMA)).value();
    return loaded;
}

const std::uint8_t KEY[32] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                              16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// A malformed document is told in its own words; the JSON library's text, or the reader's
// catch-all for a misuse its member readers did not name, is a finding.
void checkMessages(const stvcc::adapters::TwsToAstParser& reader) {
    for (const stvcc::Diagnostic& diagnostic : reader.diagnostics()) {
        if (diagnostic.message.find("json.exception") != std::string::npos ||
            diagnostic.message.find("a kind the reader cannot use") != std::string::npos) {
            std::fprintf(stderr, "unexpected message: %s\n", diagnostic.message.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    stvcc::adapters::QbjsReader::parse(data, size);
    stvcc::adapters::TwsToAstParser reader(&schema(), KEY);
    reader.parseBytes(std::vector<std::uint8_t>(data, data + size));
    checkMessages(reader);
    stvcc::adapters::TwsToAstParser bare(nullptr, KEY);
    bare.parseBytes(std::vector<std::uint8_t>(data, data + size));
    checkMessages(bare);
    return 0;
}
