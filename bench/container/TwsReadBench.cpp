// Reading a large container: 10,000 diagram objects in 200 chains, stored as open JSON text, as Qt
// Binary JSON and enciphered. The chain walk finds the objects on a line through an index, so the
// time grows with the diagram, not with its square.
#include <benchmark/benchmark.h>

#include <cstring>

#include "stvcc/container/TwsPlaintext.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/container/Xtea3.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"

namespace {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

constexpr int CHAINS = 200;
constexpr int OBJECTS_PER_CHAIN = 50;
// enciphered() and the reader in readContainer both take these bytes, so the enciphered input can
// be read only while the two share one key.
const std::uint8_t KEY[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};

Json largeDocument() {
    Json vars = Json::array();
    for (int i = 0; i < 20; ++i) {
        vars.push_back({{"name", "g" + std::to_string(i)}, {"category", "global"}, {"type", "int"}, {"value", i}});
    }
    Json objects = Json::array();
    // Line numbers run on through all chains instead of restarting, so no two objects put out the
    // same line. A chain uses 49 of them: the first takes 1 to 49, the second starts at 50.
    int line = 0;
    for (int chain = 0; chain < CHAINS; ++chain) {
        objects.push_back({{"actionName", "DeviceStart"}, {"outputLineIndex", ++line}});
        for (int step = 1; step < OBJECTS_PER_CHAIN; ++step) {
            // Takes the line the object before it put out, so this must be built before line
            // advances below. The variable ids stay within the 20 declared above: step 19 gives 19
            // and 0.
            Json object = {{"actionName", step % 5 == 0 ? "Delay" : "InitVar"},
                           {"inputLinesArray", Json::array({line})},
                           {"parametersVarIds", Json::array({step % 20, (step + 1) % 20})},
                           {"parametersVarCategories", Json::array({"global", "global"})}};
            // The last object puts out no line, which ends the chain: step 49 only reads.
            if (step + 1 < OBJECTS_PER_CHAIN) {
                object["outputLineIndex"] = ++line;
            }
            objects.push_back(std::move(object));
        }
    }
    return {{"version", 3}, {"diagramName", "large"}, {"vars", vars}, {"diagramObjects", objects}};
}

// A minimal Qt Binary JSON (version 1) writer for the benchmark's input: every number as an integer
// of the compact form, every string and key in Latin-1.
class QbjsWriter {
public:
    static Bytes document(const Json& root) {
        Bytes out = {'q', 'b', 'j', 's', 1, 0, 0, 0};
        // The local hides the function of the same name even in its own initializer, hence the
        // qualified call.
        const Bytes base = QbjsWriter::base(root);
        out.insert(out.end(), base.begin(), base.end());
        return out;
    }

private:
    // Writes little-endian on any host, over bytes that must already exist; append32 grows the
    // buffer first.
    static void u32(Bytes& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    static void append32(Bytes& out, std::uint32_t value) {
        out.resize(out.size() + 4);
        u32(out, out.size() - 4, value);
    }
    // A 16-bit length, the bytes, then zeros up to a multiple of 4: "name" takes 2 + 4 bytes and 2
    // of padding. The bytes are copied unchanged from UTF-8, so only ASCII text comes out as
    // Latin-1.
    static void appendLatin1(Bytes& out, const std::string& text) {
        out.push_back(static_cast<std::uint8_t>(text.size()));
        out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
        out.insert(out.end(), text.begin(), text.end());
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
    // The value word, appending any out-of-line data to `out`.
    static std::uint32_t value(Bytes& out, const Json& json) {
        // The type sits in the low three bits and the payload starts at bit 5, so true becomes 33.
        if (json.is_boolean()) {
            return 1 | (json.get<bool>() ? 1U << 5 : 0);
        }
        if (json.is_number()) {
            // The payload has 27 bits, so numbers must lie within -67108864 to 67108863. The
            // version 3 becomes 2 | 8 | 96 = 106.
            return 2 | 8 | (static_cast<std::uint32_t>(json.get<std::int32_t>()) << 5);
        }
        // Taken before anything is appended, so it is where the data will start, counted from the
        // first byte of the enclosing base.
        const auto offset = static_cast<std::uint32_t>(out.size());
        if (json.is_string()) {
            appendLatin1(out, json.get<std::string>());
            return 3 | 8 | (offset << 5);
        }
        if (json.is_array() || json.is_object()) {
            // Built in a buffer of its own: its offsets count from its own start and stay right
            // wherever it is copied.
            const Bytes nested = base(json);
            out.insert(out.end(), nested.begin(), nested.end());
            return (json.is_object() ? 5 : 4) | (offset << 5);
        }
        return 0;
    }
    static Bytes base(const Json& json) {
        Bytes out(12, 0);
        std::vector<std::uint32_t> table;
        if (json.is_object()) {
            for (const auto& [key, member] : json.items()) {
                const auto entry = static_cast<std::uint32_t>(out.size());
                // The entry's word is reserved first because the key follows it directly. entry is
                // an index, not a pointer, since appending may move the buffer.
                out.resize(out.size() + 4);
                appendLatin1(out, key);
                u32(out, entry, value(out, member) | 0x10);
                // An object's table lists the offsets of its entries, an array's holds the value
                // words themselves.
                table.push_back(entry);
            }
        } else {
            for (const Json& element : json) {
                table.push_back(value(out, element));
            }
        }
        const auto tableOffset = static_cast<std::uint32_t>(out.size());
        for (const std::uint32_t slot : table) {
            append32(out, slot);
        }
        u32(out, 0, static_cast<std::uint32_t>(out.size()));
        // Bit 0 tells an object from an array and the count sits above it: the root with its four
        // members gives 9.
        u32(out, 4, static_cast<std::uint32_t>(table.size() << 1) | (json.is_object() ? 1 : 0));
        u32(out, 8, tableOffset);
        return out;
    }
};

const stvcc::schema::Schema& schema() {
    static const stvcc::schema::Schema loaded =
        stvcc::adapters::SchemaLoader().load(std::string(stvcc::embedded::DEFAULT_SCHEMA)).value();
    return loaded;
}

Bytes openText() {
    const std::string text = stvcc::serializeTwsPlaintext(largeDocument());
    return Bytes(text.begin(), text.end());
}

Bytes enciphered() {
    Bytes bytes = openText();
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        xtea3_crypt(bytes.data() + at, KEY);
    }
    return bytes;
}

void readContainer(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        // A new reader each time, so no iteration profits from state left by the one before.
        stvcc::adapters::TwsToAstParser reader(&schema(), KEY);
        auto result = reader.parseBytes(bytes);
        if (!result.isOk()) {
            state.SkipWithError("the container did not convert");
            return;
        }
        benchmark::DoNotOptimize(result.value().pages.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_OpenJson(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the input is built once.
    static const Bytes bytes = openText();
    readContainer(state, bytes);
}
void BM_QtBinaryJson(benchmark::State& state) {
    static const Bytes bytes = QbjsWriter::document(largeDocument());
    readContainer(state, bytes);
}
void BM_Enciphered(benchmark::State& state) {
    static const Bytes bytes = enciphered();
    readContainer(state, bytes);
}

BENCHMARK(BM_OpenJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtBinaryJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enciphered)->Unit(benchmark::kMillisecond);

}  // namespace
