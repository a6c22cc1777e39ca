// The configuration blob identity hash: empty blobs, block order and malformed blobs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/Pexilane/adapters/napi/qor_hash.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/utils/Sha256.h"
#include "tests/pexilane/PqprCapture.h"

using namespace Pexilane;

namespace {

// The tests build configuration blobs from packed metas, hash them with calcQorConfigHash and
// compare digests. A blob is a row of entries, each a two-byte little-endian length followed by
// one meta block with a UUID and an instance number. digestOf turns a failed call into an empty
// vector, which cannot be mistaken for a 32-byte digest.
std::vector<uint8_t> identifiedBlock(const char* uuid, uint16_t instance) {
    Meta meta("cfg");
    FieldValue text;
    text = SafeString(uuid);
    meta.addMetaField("__uuid", FieldType::String, text, false);
    meta.addMetaField("__instance", FieldType::UInt16, FieldValue(instance), false);
    const ByteArray block = meta.pack();
    std::vector<uint8_t> entry(2 + block.size);
    entry[0] = static_cast<uint8_t>(block.size);
    entry[1] = static_cast<uint8_t>(block.size >> 8);
    std::memcpy(entry.data() + 2, block.data, block.size);
    return entry;
}

std::vector<uint8_t> digestOf(const std::vector<uint8_t>& blob) {
    std::vector<uint8_t> out(32);
    if (!pexilane_napi::calcQorConfigHash(blob.data(), blob.size(), out.data())) {
        return {};
    }
    return out;
}

} // namespace

TEST(PexilaneQorHash, EmptyBlobAndMissingOutput) {
    uint8_t empty[32];
    sha256(nullptr, 0, empty);
    // An empty blob is valid and hashes like zero bytes of SHA-256 input. A missing output buffer
    // makes the call fail.
    EXPECT_EQ(digestOf({}), std::vector<uint8_t>(empty, empty + 32));
    EXPECT_FALSE(pexilane_napi::calcQorConfigHash(nullptr, 0, nullptr));
}

TEST(PexilaneQorHash, OrderOfDistinctUuidsDoesNotMatter) {
    auto a = identifiedBlock("11111111-2222-3333-4444-555555555555", 1);
    auto b = identifiedBlock("01111111-2222-3333-4444-555555555555", 2);
    std::vector<uint8_t> ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    std::vector<uint8_t> ba = b;
    ba.insert(ba.end(), a.begin(), a.end());
    // Two failed calls would both give empty vectors and compare equal, so success is checked
    // first.
    EXPECT_FALSE(digestOf(ab).empty());
    EXPECT_EQ(digestOf(ab), digestOf(ba));
}

TEST(PexilaneQorHash, MalformedBlobsWriteNothing) {
    const auto good = identifiedBlock("11111111-2222-3333-4444-555555555555", 1);
    std::vector<std::vector<uint8_t>> rows;
    // The rows are an entry of length zero, a lone byte too short for a length, one byte left over
    // after a good entry, and an entry shorter than its declared length.
    rows.push_back({0x00, 0x00});
    rows.push_back({0x07});
    auto stray = good;
    stray.push_back(0);
    rows.push_back(stray);
    auto cut = good;
    cut.pop_back();
    rows.push_back(cut);
    rows.push_back(identifiedBlock("00000000-0000-0000-0000-000000000000", 1));
    for (const auto& blob : rows) {
        uint8_t out[32];
        // The fill pattern reveals a write: after a refusal, the first and last byte must still
        // hold it.
        std::memset(out, 0xAB, sizeof out);
        capturePqpr([&] { EXPECT_FALSE(pexilane_napi::calcQorConfigHash(blob.data(), blob.size(), out)); });
        EXPECT_EQ(out[0], 0xAB);
        EXPECT_EQ(out[31], 0xAB);
    }
}
