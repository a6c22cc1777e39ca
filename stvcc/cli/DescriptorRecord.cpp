// Building the configured program's artifact: image, descriptor archive and "SVDF" footer.
#include "stvcc/cli/DescriptorRecord.h"

#include <limits>
#include <stdexcept>

#include "stvcc/container/Crc32.h"
#include "stvcc/io/Sha256.h"

namespace stvcc::container {

namespace {

// Puts the artifact together as plain bytes, with the footer built field by field in the order its
// fields are appended. buildRecord passes the archive it is about to append to buildFooter, so the
// length and digest describe the bytes that stand directly before the footer.
constexpr std::uint16_t FOOTER_FORMAT_VERSION = 1;
// Magic 4, version 2, reserved 2, length 4, script id 16 and digest 32 make 60; a field added or
// resized must change this too.
constexpr std::size_t CHECKED_FOOTER_BYTES = 60;

// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, which keeps the whole value little-endian: 0x12345678 becomes 78 56 34 12.
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    appendU16(out, static_cast<std::uint16_t>(value));
    appendU16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::vector<std::uint8_t> buildFooter(const ScriptId& scriptId, const std::vector<std::uint8_t>& archive) {
    // The length field is 32 bits; a stored ZIP is refused long before it gets this large.
    if (archive.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("descriptor archive of 4 GiB or more");
    }
    std::vector<std::uint8_t> footer;
    footer.reserve(DESCRIPTOR_FOOTER_SIZE);
    footer.insert(footer.end(), {'S', 'V', 'D', 'F'});
    appendU16(footer, FOOTER_FORMAT_VERSION);
    appendU16(footer, 0);  // reserved
    appendU32(footer, static_cast<std::uint32_t>(archive.size()));
    footer.insert(footer.end(), scriptId.begin(), scriptId.end());
    const io::Sha256Digest digest = io::sha256(archive.data(), archive.size());
    footer.insert(footer.end(), digest.begin(), digest.end());
    // Has to come last: the checksum reads the 60 bytes already appended, and its own four bring
    // the footer to 64.
    appendU32(footer, crc32(footer.data(), static_cast<std::int32_t>(CHECKED_FOOTER_BYTES), CRC32_POLYNOMIAL));
    return footer;
}

std::vector<std::uint8_t> buildRecord(const std::vector<std::uint8_t>& image,
                                      const std::vector<std::uint8_t>& archive,
                                      const ScriptId& scriptId) {
    const std::vector<std::uint8_t> footer = buildFooter(scriptId, archive);
    std::vector<std::uint8_t> record;
    record.reserve(image.size() + archive.size() + footer.size());
    record.insert(record.end(), image.begin(), image.end());
    record.insert(record.end(), archive.begin(), archive.end());
    record.insert(record.end(), footer.begin(), footer.end());
    return record;
}

}  // namespace stvcc::container
