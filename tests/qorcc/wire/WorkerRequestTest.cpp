// The worker request record: exact bytes of small records, and larger ones read back by the
// stand-in worker's own decoder.
#include <gtest/gtest.h>

#include "qorcc/wire/WorkerRequest.h"
#include "tests/qorcc/worker/WorkerRequestReader.h"

namespace {

using namespace qorcc::wire;

// Copies each character, zeros included. A literal with embedded zeros must be passed as a
// std::string with an explicit length, or it would end at the first zero.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(WorkerRequest, SmallRecordsByteForByte) {
    WorkerRequest extract;
    extract.kind = WorkerRequestKind::Extract;
    extract.sourceName = "main.p";
    // The eight zeros are the stack cells and the define count. The last twelve are the lengths of
    // three empty texts, which are written even when nothing follows them.
    EXPECT_EQ(encode(extract), bytes(std::string("QPCW\x01\x02\0\0", 8) + std::string(8, '\0') +
                                     std::string("\x06\0\0\0main.p", 10) + std::string(12, '\0')));

    WorkerRequest emit;
    emit.kind = WorkerRequestKind::Emit;
    emit.finalStackCells = 132;
    emit.defines = {"NO_MAIN"};
    emit.sourceName = "main.p";
    emit.mainSource = {'x'};
    // 132 appears as the byte 0x84. The length 42 covers everything up to the source byte x, and
    // the eight zeros after it are the lengths of the two empty includes.
    const std::vector<std::uint8_t> expected =
        bytes(std::string("QPCW\x01\x01\0\0\x84\0\0\0\x01\0\0\0\x07\0\0\0NO_MAIN\x06\0\0\0main.p\x01\0\0\0x", 42) +
              std::string(8, '\0'));
    EXPECT_EQ(encode(emit), expected);
    EXPECT_EQ(expected.size(), 50u);

    std::vector<std::uint8_t> out;
    // 258 is 0x0102, so the low byte 0x02 comes first; two different bytes expose a swapped order.
    detail::putU32(out, 258);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x02, 0x01, 0x00, 0x00}));
}

TEST(WorkerRequest, EveryFieldReadsBack) {
    WorkerRequest request;
    request.kind = WorkerRequestKind::StackEstimate;
    // The empty define must survive as an entry of its own, with length 0.
    request.defines = {"NO_MAIN", "PAWN_NO_CODEPAGE", "LEVEL=3", ""};
    request.sourceName = "main.p";
    request.mainSource = bytes(std::string("a\0\xFF\r\n", 5));
    // 70000 is more than 16 bits can hold, so a length cut to two bytes would show up here.
    request.projectInc = bytes(std::string(70000, 'p'));
    request.nativesInc = {};
    const std::vector<std::uint8_t> record = encode(request);
    // The 32 fixed bytes are the 8-byte header, the stack cells, the define count and four text
    // lengths. Each define adds its own 4-byte length.
    EXPECT_EQ(record.size(), 32u + 7 + 16 + 7 + 0 + 4 * 4 + 6 + 5 + 70000);

    const std::optional<qorcctest::DecodedRequest> decoded = qorcctest::decodeRequest(record);
    // ASSERT stops the test here, because the lines below dereference the result.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->version, 1);
    EXPECT_EQ(decoded->kind, 0);
    EXPECT_EQ(decoded->finalStackCells, 0u);
    EXPECT_EQ(decoded->defines, request.defines);
    EXPECT_EQ(decoded->sourceName, "main.p");
    EXPECT_EQ(decoded->mainSource, std::string("a\0\xFF\r\n", 5));
    EXPECT_EQ(decoded->projectInc, std::string(70000, 'p'));
    EXPECT_EQ(decoded->nativesInc, "");

    // The reader refuses what the worker must refuse: a cut record, trailing bytes.
    std::vector<std::uint8_t> cut(record.begin(), record.end() - 1);
    EXPECT_FALSE(qorcctest::decodeRequest(cut).has_value());
    std::vector<std::uint8_t> longer = record;
    longer.push_back(0);
    EXPECT_FALSE(qorcctest::decodeRequest(longer).has_value());
}

}  // namespace
