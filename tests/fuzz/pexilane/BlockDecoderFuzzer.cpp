// Feeds arbitrary bytes to the meta-block reader (full and in place), the data-packet reader and
// the configuration-blob walk of the hash, then re-encodes whatever decoded.
// Build: scripts/build.sh fuzz; run from a scratch directory, seeded with the committed corpus:
//   mkdir -p corpus && cp tests/fuzz/pexilane/corpus/* corpus/
//   build/fuzz/pexilane_block_fuzzer -max_total_time=300 corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "lib/Pexilane/adapters/napi/qor_hash.h"
#include "lib/Pexilane/core/FlatBlock.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/core/Serializer.h"

using namespace Pexilane;

namespace {

tw::LinkedList<EnumEntry> options() {
    tw::LinkedList<EnumEntry> out;
    out.push_back(EnumEntry{SafeString("on"), 1});
    out.push_back(EnumEntry{SafeString("off"), 0});
    return out;
}

// A schema with every type, single and repeated, two levels deep, so that random
// packets reach every value reader.
std::unique_ptr<Meta> richMeta() {
    auto leaf = std::make_shared<Meta>("leaf");
    leaf->addField("u8", FieldType::UInt8, false);
    leaf->addField("s", FieldType::String, true);
    auto meta = std::make_unique<Meta>("rich");
    for (bool repeated : {false, true}) {
        for (uint8_t code = 0; code < FIELD_TYPE_COUNT; ++code) {
            const auto type = static_cast<FieldType>(code);
            const std::string name = std::string(repeated ? "r" : "s") + std::to_string(code);
            meta->addField(name.c_str(), type, repeated, type == FieldType::Enum ? options() : tw::LinkedList<EnumEntry>{},
                           type == FieldType::DataMap ? leaf : nullptr);
        }
    }
    return meta;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library reports every refusal on standard output; the fuzzer does not need to read it.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<Meta> rich = richMeta();

    FlatBlock flat;
    const bool readInPlace = readFlatBlock(data, size, flat);
    auto meta = Meta::unpack(data, size, 0, std::nullopt);
    if (readInPlace && !meta) {
        __builtin_trap();  // the in-place reader accepts only what the full decoder reads
    }
    if (meta) {
        DataMap values;
        bool decoded = true;
        const size_t metaSize = Meta::getPacketMetaSize(data, size);
        if (metaSize != 0 && metaSize < size) {
            decoded = Serializer::decode(*meta, data + metaSize, size - metaSize, 0, std::nullopt, values);
        }
        if (readInPlace && (!decoded || flat.fieldCount != meta->fields().size() || flat.valueCount != values.size())) {
            __builtin_trap();
        }
        meta->pack(0);
        meta->packWithCrc();
        Serializer::serialize(*meta, values, 0);
    }

    DataMap values;
    if (Serializer::decode(*rich, data, size, 0, std::nullopt, values)) {
        const ByteArray again = Serializer::serialize(*rich, values, 0);
        DataMap reread;
        if (again.size > 0 && !values.empty() &&
            !Serializer::decode(*rich, again.data, again.size, 0, std::nullopt, reread)) {
            __builtin_trap();  // what the reader accepted, the writer must reproduce readably
        }
    }

    uint8_t digest[32];
    pexilane_napi::calcQorConfigHash(data, size, digest);
    return 0;
}
