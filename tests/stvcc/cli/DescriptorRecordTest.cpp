// The configured program's artifact: the footer of its archive and the order of image, archive and footer.
#include "stvcc/cli/DescriptorRecord.h"

#include <gtest/gtest.h>

#include "stvcc/container/Crc32.h"
#include "stvcc/container/StoredZip.h"
#include "stvcc/io/Sha256.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins the byte layout of the record that follows a program image: the image, then a stored zip
// archive, then a 64-byte footer describing that archive. One test compares a whole footer with
// fixed hex text, one recomputes its checksum and digest for an empty and a filled archive, and
// one cuts a record apart by offsets. They share this script id, whose bytes count up from 0x10 so
// that a shifted or reordered field shows at once.
stvcc::container::ScriptId sampleScriptId() {
    stvcc::container::ScriptId id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(0x10 + i);
    return id;
}

TEST(DescriptorRecord, FooterOfTheOneEntryArchive) {
    // The archive length can be worked out by hand: local header 30 + name 1 + data 1, central
    // entry 46 + 1, end record 22, together 101, which is 0x65 and appears in the footer as
    // 65000000, low byte first.
    const Bytes archive = stvcc::container::buildStoredZip({{"a", "x"}});
    const Bytes footer = stvcc::container::buildFooter(sampleScriptId(), archive);
    // Magic, version 1, reserved, length 101, script id, SHA-256 of the archive, CRC-32 of the rest.
    EXPECT_EQ(stvcc::io::toLowerHex(footer.data(), footer.size()),
              "535644460100000065000000101112131415161718191a1b1c1d1e1f"
              "bd4a9e26360a60b27df02b82834b2a8e56b2ecb0ac49b3058d9d7b7270bbdd01"
              "529347e6");
}

TEST(DescriptorRecord, FooterChecksumCoversItsFirstSixtyBytes) {
    // The empty archive covers a digest over zero bytes.
    for (const Bytes& archive : {Bytes{}, stvcc::container::buildStoredZip({{"manifest.json", "{}"}})}) {
        const Bytes footer = stvcc::container::buildFooter(sampleScriptId(), archive);
        // Fatal on mismatch, because the iterator offsets below would run past a shorter footer.
        ASSERT_EQ(footer.size(), stvcc::container::DESCRIPTOR_FOOTER_SIZE);
        EXPECT_EQ(Bytes(footer.begin(), footer.begin() + 8), (Bytes{'S', 'V', 'D', 'F', 1, 0, 0, 0}));
        // Sixty bytes are everything before the checksum itself: 8 + 4 for the length + 16 for the
        // id + 32 for the digest.
        const std::uint32_t crc = crc32(footer.data(), 60, stvcc::CRC32_POLYNOMIAL);
        EXPECT_EQ(Bytes(footer.begin() + 60, footer.end()),
                  (Bytes{static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                         static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)}));
        // The digest starts at 28, after the 8 leading bytes, the 4-byte length and the 16-byte
        // id.
        const stvcc::io::Sha256Digest digest = stvcc::io::sha256(archive.data(), archive.size());
        EXPECT_EQ(Bytes(footer.begin() + 28, footer.begin() + 60), Bytes(digest.begin(), digest.end()));
    }
}

TEST(DescriptorRecord, RecordIsImageThenArchiveThenFooter) {
    const Bytes image = {1, 2, 3, 4, 5};
    const Bytes archive = stvcc::container::buildStoredZip({{"settings.xml", "<settings/>"}});
    const Bytes record = stvcc::container::buildRecord(image, archive, sampleScriptId());
    // The slices below rely on this size; the archive is whatever lies between the first 5 and the
    // last 64 bytes.
    ASSERT_EQ(record.size(), image.size() + archive.size() + 64);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 5), image);
    EXPECT_EQ(Bytes(record.begin() + 5, record.end() - 64), archive);
    EXPECT_EQ(Bytes(record.end() - 64, record.end()), stvcc::container::buildFooter(sampleScriptId(), archive));
}

}  // namespace
