// The block library's CRCs, SHA-256, varints and zigzag against published values and each other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/Pexilane/utils/Crc16.h"
#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/Crc8.h"
#include "lib/Pexilane/utils/SafeString.h"
#include "lib/Pexilane/utils/Sha256.h"
#include "lib/Pexilane/utils/Sha256Blocks.h"
#include "lib/Pexilane/utils/Varint.h"
#include "lib/Pexilane/utils/Xor.h"
#include "lib/Pexilane/utils/Zigzag.h"

using namespace Pexilane;

namespace {

// Only reinterprets the pointer and carries no length, so callers pass one themselves and leave
// out the terminating NUL.
const uint8_t* bytesOf(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// The nine ASCII digits for which CRC catalogues list their check values, hence the length 9 in
// the calls below.
const char* const CHECK = "123456789";

// Writes two digits per byte, high half first, so 0xBA becomes "ba". Lower case matters because
// the expected digests are compared as text.
std::string hex(const uint8_t* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Copies the bytes out, so the result stays valid after the temporary container returned by an
// encoder is gone.
std::vector<uint8_t> bytesOfContainer(const tw::container<uint8_t>& c) { return {c.data, c.data + c.size}; }

} // namespace

// CRC32::crc returns the raw register, without the final inversion of the catalogue form:
// 0x340BC6D9 inverted is 0xCBF43926. The two-argument CRC8::crc is the other way round and inverts
// its result, 0xD0 to 0x2F.
TEST(PexilaneChecksums, CatalogueCheckValues) {
    EXPECT_EQ(CRC16::crc(bytesOf(CHECK), 9), 0x4B37);
    EXPECT_EQ(CRC32::crc(bytesOf(CHECK), 9), 0x340BC6D9u);
    EXPECT_EQ(~CRC32::crc(bytesOf(CHECK), 9), 0xCBF43926u);
    EXPECT_EQ(CRC8::crc(bytesOf(CHECK), 9), 0x2F);          // inverted CRC-8/ROHC
    EXPECT_EQ(CRC8::crc(0xFF, bytesOf(CHECK), 9), 0xD0);    // CRC-8/ROHC
    EXPECT_EQ(CRC8::atoll(0, bytesOf(CHECK), 9), 0xBC);     // CRC-8/DVB-S2
    // The nine 0x30 parts leave a single 0x30, and the digits 1 to 9 combine to 1, which gives
    // 0x31.
    EXPECT_EQ(XOR::xor8(bytesOf(CHECK), 9), 0x31);
}

// With nothing to read, the starting register comes back unchanged: 0xFFFF by default for CRC16,
// or 0x1234 when that is passed in. CRC8 gives 0 because its result is inverted. A null pointer
// counts as empty whatever the length says.
TEST(PexilaneChecksums, EmptyAndMissingInput) {
    EXPECT_EQ(CRC16::crc(nullptr, 0), 0xFFFF);
    EXPECT_EQ(CRC16::crc(nullptr, 5), 0xFFFF);
    EXPECT_EQ(CRC16::crc(0x1234, nullptr, 5), 0x1234);
    EXPECT_EQ(CRC32::crc(bytesOf(""), 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC8::crc(bytesOf(""), 0), 0x00);
    EXPECT_EQ(CRC8::crc(static_cast<const uint8_t*>(nullptr), 3), 0);
    EXPECT_EQ(XOR::xor8(nullptr, 3), 0);
    EXPECT_EQ(XOR::xor32(nullptr, 3), 0u);
}

// Feeding one call's result in as the next call's start works only because the register is
// returned without a final inversion. Adding one inside crc would break each split here.
TEST(PexilaneChecksums, RegistersContinueAcrossSplits) {
    const uint32_t split32 = CRC32::crc(CRC32::crc(bytesOf(CHECK), 4), bytesOf(CHECK) + 4, 5);
    EXPECT_EQ(split32, 0x340BC6D9u);
    EXPECT_EQ(CRC16::crc(CRC16::crc(bytesOf(CHECK), 2), bytesOf(CHECK) + 2, 7), 0x4B37);
    // The table form and the bitwise form of another polynomial agree with a reference value:
    // CRC-32C register over the check string, inverted, is the catalogue value 0xE3069283.
    EXPECT_EQ(~CRC32::crc(bytesOf(CHECK), 9, 0x82F63B78u), 0xE3069283u);
}

// Inputs long enough to take the 16-byte steps, whole and split anywhere.
TEST(PexilaneChecksums, Crc32OverLongInputsAndAnySplit) {
    // The text has 43 bytes, so the whole input covers two 16-byte steps and a tail of 11.
    const char* const pangram = "The quick brown fox jumps over the lazy dog";
    const size_t length = std::strlen(pangram);
    EXPECT_EQ(~CRC32::crc(bytesOf(pangram), length), 0x414FA339u);
    // Both ends are included, so at split 0 the head is empty and at 43 the rest is. An empty part
    // must pass the register through untouched.
    for (size_t split = 0; split <= length; ++split) {
        const uint32_t head = CRC32::crc(bytesOf(pangram), split);
        EXPECT_EQ(~CRC32::crc(head, bytesOf(pangram) + split, length - split), 0x414FA339u) << split;
    }
}

// Every length around the 16- and 64-byte steps of the fast forms, at unaligned starts and from
// more than one register, against the definition one bit at a time.
TEST(PexilaneChecksums, Crc32AgreesWithTheBitwiseDefinitionAtEveryLength) {
    std::vector<uint8_t> bytes(320);
    // A fixed seed gives the same bytes on each run, so a reported failure can be repeated. The
    // top byte is taken because the low bits of such a generator repeat after short periods.
    uint32_t x = 99;
    for (uint8_t& byte : bytes) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    // Reference form for a reflected CRC: the byte goes into the low end, then eight right shifts
    // follow, each applying the polynomial if the bit shifted out was 1. There is no final
    // inversion, to match the register that CRC32::crc returns.
    const auto bitwise = [](uint32_t r, const uint8_t* data, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            r ^= data[i];
            for (int bit = 0; bit < 8; ++bit) {
                r = (r & 1) != 0 ? (r >> 1) ^ CRC32::POLYNOMIAL : r >> 1;
            }
        }
        return r;
    };
    for (size_t offset : {0u, 1u, 7u}) {
        // Bounding the sum keeps the range inside the buffer for each offset: at offset 7 the
        // longest length is 313.
        for (size_t length = 0; length + offset <= bytes.size(); ++length) {
            for (uint32_t start : {0xFFFFFFFFu, 0x1234ABCDu}) {
                // ASSERT stops at the first mismatch; a broken step would otherwise report
                // hundreds of lengths.
                ASSERT_EQ(CRC32::crc(start, bytes.data() + offset, length), bitwise(start, bytes.data() + offset, length))
                    << "offset " << offset << ", length " << length << ", start " << start;
            }
        }
    }
}

TEST(PexilaneSha256, Fips180Vectors) {
    struct Row {
        std::string message;
        const char* digest;
    };
    // The lengths exercise the padding. At 56 bytes the end marker and the 8-byte length no longer
    // fit in the same 64-byte block, so a second one is needed. A million bytes is exactly 15625
    // blocks, which leaves the padding a block of its own.
    const Row rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        uint8_t out[32];
        sha256(bytesOf(row.message.c_str()), row.message.size(), out);
        EXPECT_EQ(hex(out, 32), row.digest) << "message length " << row.message.size();
    }
}

TEST(PexilaneSha256, IncrementalFeedingMatchesOneShot) {
    const std::string message(200, 'q');
    Sha256 pieces;
    // Needed before the first update, since a default-constructed object is not yet a valid hash.
    pieces.init();
    // Odd piece sizes cross the 64-byte block boundary at different offsets.
    size_t fed = 0;
    // The pieces are 7, 14, 21 and so on up to 49 bytes, 196 in total, and the minimum cuts the
    // last one to 4. Block ends at 64, 128 and 192 all fall inside a piece.
    for (size_t step = 1; fed < message.size(); ++step) {
        const size_t n = std::min(step * 7, message.size() - fed);
        pieces.update(bytesOf(message.c_str()) + fed, n);
        fed += n;
    }
    Sha256 whole(bytesOf(message.c_str()), message.size());
    // No finishing call comes first, so the comparison has to work on a hash that was still being
    // fed.
    EXPECT_TRUE(pieces == whole);

    // An object that was never started is invalid, which is different from the hash of an empty
    // message. toHexString writes upper case, unlike the helper above.
    Sha256 fresh;
    EXPECT_FALSE(fresh.isValid());
    Sha256 empty(bytesOf(""), 0);
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(std::string(empty.toHexString().raw()),
              "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

TEST(PexilaneSha256, CopyOfUnfinishedHashContinuesIndependently) {
    Sha256 a;
    a.init();
    a.update(bytesOf("ab"), 2);
    // Copied with two bytes pending in an unfinished block. If the copies shared that buffer, the
    // byte added to one would show up in the other's digest.
    Sha256 b(a);
    a.update(bytesOf("c"), 1);
    b.update(bytesOf("x"), 1);
    Sha256 abc(bytesOf("abc"), 3);
    Sha256 abx(bytesOf("abx"), 3);
    EXPECT_TRUE(a == abc);
    EXPECT_TRUE(b == abx);
}

// The CPU's SHA instructions and the plain code compress the same blocks to the same state;
// the published vectors above run whichever this machine chooses.
TEST(PexilaneSha256, InstructionAndPlainBlockFunctionsAgree) {
    std::vector<uint8_t> blocks(64 * 9);
    uint32_t x = 12345;
    for (uint8_t& byte : blocks) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    for (size_t count : {1u, 2u, 9u}) {
        // The standard initial state of SHA-256, used as a common start for both functions.
        uint32_t plain[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        uint32_t instructions[8];
        // Must happen before the plain run, which updates its state array in place.
        std::memcpy(instructions, plain, sizeof plain);
        sha256_blocks::compressPortable(plain, blocks.data(), count);
        // A false return means the instructions are unavailable. The skip also leaves the test
        // function, so the remaining block counts are not tried.
        if (!sha256_blocks::compressWithShaInstructions(instructions, blocks.data(), count)) {
            GTEST_SKIP() << "this CPU has no SHA instructions";
        }
        EXPECT_EQ(std::vector<uint32_t>(plain, plain + 8), std::vector<uint32_t>(instructions, instructions + 8))
            << count << " blocks";
    }
}

// Each byte carries seven bits, lowest first, with the top bit set while more follow. 300 has low
// bits 0x2C, sent as 0xAC, and then 2. The largest value fills nine bytes with 63 bits and needs a
// tenth for the last one. Encoding, decoding, the count read and encodedSize must all agree.
TEST(PexilaneVarint, EncodesAsProtocolBuffers) {
    struct Row {
        uint64_t value;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bytesOfContainer(Varint::encode(row.value)), row.bytes) << row.value;
        size_t count = 0;
        EXPECT_EQ(Varint::decode(row.bytes.data(), row.bytes.data() + row.bytes.size(), &count), row.value);
        EXPECT_EQ(count, row.bytes.size());
        EXPECT_EQ(Varint::encodedSize(row.value), row.bytes.size());
    }
}

TEST(PexilaneVarint, DecodeStopsAtEndAndAtTenBytes) {
    const uint8_t unfinished[] = {0x80, 0x80};
    // Starts at a value no decode here can produce, so a call that leaves it unwritten is noticed.
    size_t count = 99;
    EXPECT_EQ(Varint::decode(unfinished, unfinished + 2, &count), 0u);
    EXPECT_EQ(count, 2u);
    // An empty range reads nothing and must reset the count to 0 from the earlier 2.
    EXPECT_EQ(Varint::decode(unfinished, unfinished, &count), 0u);
    EXPECT_EQ(count, 0u);
    // A tenth byte that continues is no 64-bit number.
    const uint8_t tooLong[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x01};
    // Eleven bytes are offered but reading stops after the tenth, as the count shows.
    EXPECT_EQ(Varint::decode(tooLong, tooLong + sizeof tooLong, &count), 0u);
    EXPECT_EQ(count, 10u);
}

// Signed values alternate, 0, -1, 1, -2 becoming 0, 1, 2, 3, so small magnitudes stay short as
// varints. The result is as wide as the argument, which is why the typed literals matter: the
// 16-bit minimum maps to 65535, the 32-bit one to 0xFFFFFFFF.
TEST(PexilaneZigzag, MapsSignedValues) {
    EXPECT_EQ(Zigzag::encode(int64_t{-1}), 1u);
    EXPECT_EQ(Zigzag::encode(int64_t{1}), 2u);
    EXPECT_EQ(Zigzag::encode(int64_t{-2}), 3u);
    EXPECT_EQ(Zigzag::encode(int16_t{-32768}), 65535);
    EXPECT_EQ(Zigzag::encode(int32_t{INT32_MIN}), 0xFFFFFFFFu);
    EXPECT_EQ(Zigzag::encode(INT64_MAX), 0xFFFFFFFFFFFFFFFEu);
    // The extremes are included because a plain negation or signed doubling would overflow there.
    for (int64_t v : {INT64_MIN, int64_t{-5}, int64_t{0}, int64_t{7}, INT64_MAX}) {
        EXPECT_EQ(Zigzag::decode(Zigzag::encode(v)), v);
    }
    for (int16_t v : {int16_t{-32768}, int16_t{-1}, int16_t{32767}}) {
        EXPECT_EQ(Zigzag::decode(Zigzag::encode(v)), v);
    }
}
