// The order-independent SHA-256 identity of a configuration blob, from one summary per block.
#include "lib/Pexilane/adapters/napi/qor_hash.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/Pexilane/adapters/napi/Limits.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/Sha256.h"
#include "lib/Pexilane/utils/Uuid.h"

namespace pexilane_napi {

namespace {

// Splits a blob into length-prefixed blocks, boils each one down to a BlockSummary, sorts the
// summaries by UUID and feeds them to SHA-256 as packed records. Because of the sort, moving
// blocks with distinct UUIDs around leaves the hash unchanged. Failure at any block ends the call
// before hashing starts, so the output is written only after the whole blob has been accepted.
struct BlockSummary {
    uint8_t uuid[16];
    uint16_t instance;
    uint32_t size;
    uint32_t crc32;
};

// Fails when the field is absent, is not a string, is empty or does not parse; `out` is written
// only on success.
bool readUuid(const Pexilane::Meta& meta, uint8_t* out) {
    Pexilane::FieldValue value;
    if (!meta.getMetaValue("__uuid", value)) {
        return false;
    }
    const auto* text = value.get<std::shared_ptr<Pexilane::SafeString>>();
    if (text == nullptr || !*text || (*text)->isEmpty()) {
        return false;
    }
    const Pexilane::Uuid uuid((*text)->raw());
    if (!uuid.isValid()) {
        return false;
    }
    std::memcpy(out, uuid.data(), 16);
    return true;
}

// Accepts the three unsigned widths an instance may be stored in; another type counts as
// malformed.
bool readInstance(const Pexilane::Meta& meta, uint16_t& out) {
    Pexilane::FieldValue value;
    if (!meta.getMetaValue("__instance", value)) {
        return false;
    }
    if (const auto* v8 = value.get<uint8_t>()) {
        out = *v8;
    } else if (const auto* v16 = value.get<uint16_t>()) {
        out = *v16;
    } else if (const auto* v32 = value.get<uint32_t>()) {
        out = static_cast<uint16_t>(*v32);
    } else {
        return false;
    }
    return true;
}

// Shifts rather than copies memory, so the bytes do not depend on the host: 0x1234 in 2 bytes
// gives 34 12.
void putLe(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

bool calcQorConfigHash(const uint8_t* blob, size_t length, uint8_t* out) {
    if (out == nullptr || (blob == nullptr && length != 0)) {
        return false;
    }
    std::vector<BlockSummary> summaries;
    size_t offset = 0;
    while (offset + 2 <= length) {
        // Little-endian prefix that does not count itself: bytes 05 01 mean 261 bytes of block.
        const size_t n = static_cast<size_t>(blob[offset] | (blob[offset + 1] << 8));
        // The loop condition keeps offset + 2 within length, so this subtraction cannot wrap.
        if (n < MIN_META_BLOCK_BYTES || n > length - offset - 2) {
            return false;
        }
        const uint8_t* block = blob + offset + 2;
        const auto meta = Pexilane::Meta::unpack(block, n, 0, std::nullopt);
        if (!meta) {
            return false;
        }
        BlockSummary summary{};
        if (!readUuid(*meta, summary.uuid) || !readInstance(*meta, summary.instance)) {
            return false;
        }
        summary.size = static_cast<uint32_t>(n);
        summary.crc32 = Pexilane::CRC32::crc(block, n);
        summaries.push_back(summary);
        offset += 2 + n;
    }
    if (offset != length) {
        return false;  // one stray byte after the last block
    }
    // Blocks with equal UUIDs keep their blob order.
    std::stable_sort(summaries.begin(), summaries.end(), [](const BlockSummary& a, const BlockSummary& b) {
        return std::memcmp(a.uuid, b.uuid, 16) < 0;
    });
    Pexilane::Sha256 sha;
    sha.init();
    for (const BlockSummary& summary : summaries) {
        // Packed by hand because the struct may contain padding: 16 + 2 + 4 + 4 = 26 bytes.
        uint8_t record[26];
        std::memcpy(record, summary.uuid, 16);
        putLe(record + 16, summary.instance, 2);
        putLe(record + 18, summary.size, 4);
        putLe(record + 22, summary.crc32, 4);
        sha.update(record, sizeof record);
    }
    sha.finalize();
    std::memcpy(out, sha.hash().data(), 32);
    return true;
}

} // namespace pexilane_napi
