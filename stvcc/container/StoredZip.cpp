// The stored (uncompressed) ZIP archive writer.
#include "stvcc/container/StoredZip.h"

#include <limits>
#include <stdexcept>

#include "stvcc/container/Crc32.h"

namespace stvcc::container {

namespace {

// Lays out a ZIP archive in memory in one pass over the entries. The size check runs first, so the
// narrowing casts further down cannot lose bits. Each entry then feeds two buffers: its local
// header, name and data go to the archive, and a matching directory record goes to a second
// buffer, which is appended after the last entry. The end record comes last and holds the size and
// offset by which a reader finds that directory.
constexpr std::uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50u;
constexpr std::uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014B50u;
constexpr std::uint32_t END_RECORD_SIGNATURE = 0x06054B50u;
// ZIP writes a version as ten times its number, so 20 is 2.0 and the 10 below is 1.0.
constexpr std::uint16_t VERSION_MADE_BY = 20;
constexpr std::uint16_t VERSION_NEEDED = 10;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t DOS_TIME_MIDNIGHT = 0;
// The day sits in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 above them:
// 0x0021 is 32 + 1, so month 1, day 1, year 0.
constexpr std::uint16_t DOS_DATE_1980_01_01 = 0x0021;
// The three sizes count the fixed bytes of each record without name or data, and must match what
// is appended below: 4 for the signature plus 26 shared make 30 here.
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t MAX_U16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t MAX_U32 = std::numeric_limits<std::uint32_t>::max();

// ZIP numbers are little-endian. Shifting instead of copying memory gives the same bytes on any
// host: 0x0021 becomes 21 00.
void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    appendU16(out, static_cast<std::uint16_t>(value));
    appendU16(out, static_cast<std::uint16_t>(value >> 16));
}

void appendBytes(std::vector<std::uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The run from "version needed to extract" to "extra field length", identical in both headers.
void appendSharedFields(std::vector<std::uint8_t>& out, const ZipEntry& entry, std::uint32_t crc) {
    appendU16(out, VERSION_NEEDED);
    appendU16(out, 0);  // general purpose flags
    appendU16(out, METHOD_STORED);
    appendU16(out, DOS_TIME_MIDNIGHT);
    appendU16(out, DOS_DATE_1980_01_01);
    appendU32(out, crc);
    appendU32(out, static_cast<std::uint32_t>(entry.data.size()));  // compressed size
    appendU32(out, static_cast<std::uint32_t>(entry.data.size()));  // uncompressed size
    appendU16(out, static_cast<std::uint16_t>(entry.name.size()));
    appendU16(out, 0);  // extra field length
}

// Starting from all ones and inverting the result is the usual CRC-32 convention, which ZIP
// readers expect.
std::uint32_t dataCrc(const std::string& data) {
    // Members may exceed the signed 32-bit count of crc32, so run the register directly.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    return ~crc32Advance(0xFFFFFFFFu, bytes, data.size(), CRC32_POLYNOMIAL);
}

void checkLimits(const std::vector<ZipEntry>& entries) {
    if (entries.size() > MAX_U16) {
        throw std::length_error("stored ZIP: too many entries (" + std::to_string(entries.size()) + ")");
    }
    std::size_t localSize = 0;
    std::size_t centralSize = 0;
    for (const ZipEntry& entry : entries) {
        if (entry.name.size() > MAX_U16) {
            throw std::length_error("stored ZIP: entry name longer than 65535 bytes");
        }
        if (entry.data.size() > MAX_U32) {
            throw std::length_error("stored ZIP: entry data of 4 GiB or more");
        }
        localSize += LOCAL_HEADER_SIZE + entry.name.size() + entry.data.size();
        centralSize += CENTRAL_HEADER_SIZE + entry.name.size();
        // The total includes the end record, so all offsets and sizes fit 32 bits. One entry with
        // a 5-byte name and 100 bytes of data counts 135 local, 51 central and 22 end bytes, 208
        // in all.
        if (localSize > MAX_U32 || localSize + centralSize + END_RECORD_SIZE > MAX_U32) {
            throw std::length_error("stored ZIP: archive of 4 GiB or more");
        }
    }
}

}  // namespace

std::vector<std::uint8_t> buildStoredZip(const std::vector<ZipEntry>& entries) {
    checkLimits(entries);

    std::vector<std::uint8_t> archive;
    std::vector<std::uint8_t> central;
    for (const ZipEntry& entry : entries) {
        // The checksum stands before the data in the local header, so it has to be known before
        // anything of the entry is written. The directory record repeats it.
        const std::uint32_t crc = dataCrc(entry.data);
        // Taken before the signature is appended, since the directory must point at the first byte
        // of the local header.
        const auto localOffset = static_cast<std::uint32_t>(archive.size());

        appendU32(archive, LOCAL_HEADER_SIGNATURE);
        appendSharedFields(archive, entry, crc);
        appendBytes(archive, entry.name);
        appendBytes(archive, entry.data);

        appendU32(central, CENTRAL_HEADER_SIGNATURE);
        appendU16(central, VERSION_MADE_BY);
        appendSharedFields(central, entry, crc);
        appendU16(central, 0);  // file comment length
        appendU16(central, 0);  // disk number start
        appendU16(central, 0);  // internal file attributes
        appendU32(central, 0);  // external file attributes
        appendU32(central, localOffset);
        appendBytes(central, entry.name);
    }

    // Read before the directory is appended; afterwards the archive size would point past it. With
    // no entries both values are 0 and the archive is just the 22-byte end record.
    const auto centralOffset = static_cast<std::uint32_t>(archive.size());
    const auto centralSize = static_cast<std::uint32_t>(central.size());
    const auto entryCount = static_cast<std::uint16_t>(entries.size());
    archive.insert(archive.end(), central.begin(), central.end());
    appendU32(archive, END_RECORD_SIGNATURE);
    appendU16(archive, 0);  // number of this disk
    appendU16(archive, 0);  // disk where the central directory starts
    // The format asks for the entries on this disk and then for the total, which are equal in a
    // single-disk archive.
    appendU16(archive, entryCount);
    appendU16(archive, entryCount);
    appendU32(archive, centralSize);
    appendU32(archive, centralOffset);
    appendU16(archive, 0);  // comment length
    return archive;
}

}  // namespace stvcc::container
