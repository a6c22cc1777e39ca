// Reader of script images for the test runner: header, public and native tables, code and data.
#include "tests/stvcc/pawn/run/AmxImage.h"

#include <cstddef>

namespace pawnrun {

namespace {

// Parses a script image from raw bytes and checks it before anything is copied out. The header
// checks run first, because the later reads and subtractions rely on them: the length check covers
// the fixed offsets, and the section order keeps the size differences from wrapping. The tables
// are read next, then the public addresses are checked against the code size, and last the code
// and data are copied. The first failed check ends the work with its message.
constexpr std::size_t kHeaderSize = 60;
constexpr std::uint32_t kRecordSize = 8;

// Least significant byte first, with no bounds check: the caller must know that four bytes exist
// at the offset.
std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t u16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

int cellSizeOf(std::uint16_t magic) {
    switch (magic) {
    case 0xF1E0: return 4;
    case 0xF1E1: return 8;
    case 0xF1E2: return 2;
    // Zero stands for an unknown magic, and readAmxImage must refuse it before it divides by the
    // cell size.
    default: return 0;
    }
}

// Records of one table: [from, to) in steps of 8 bytes, names in the name table.
bool readTable(std::span<const unsigned char> bytes, std::uint32_t from, std::uint32_t to,
               std::vector<ImageEntry>& out, std::string& error) {
    // Passing this test means that each 8-byte record lies within the image, so u32 can read it
    // unchecked. Equal bounds are a valid empty table.
    if (to < from || (to - from) % kRecordSize != 0 || to > bytes.size()) {
        error = "table bounds not valid";
        return false;
    }
    for (std::uint32_t at = from; at < to; at += kRecordSize) {
        ImageEntry entry;
        entry.value = u32(bytes, at);
        std::uint32_t name = u32(bytes, at + 4);
        while (name < bytes.size() && bytes[name] != 0)
            entry.name += static_cast<char>(bytes[name++]);
        // The scan ran off the end without meeting a zero byte, or the name offset was already too
        // large.
        if (name >= bytes.size()) {
            error = "name outside the image";
            return false;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

stvcc::Result<AmxImage, std::string> readAmxImage(std::span<const unsigned char> bytes) {
    using R = stvcc::Result<AmxImage, std::string>;
    if (bytes.size() < kHeaderSize)
        return R::fail("image shorter than its header");
    AmxImage image;
    image.cellSize = cellSizeOf(u16(bytes, 4));
    if (image.cellSize == 0)
        return R::fail("not a script image (magic)");
    if (bytes[6] != 11)
        return R::fail("file version " + std::to_string(bytes[6]) + " not supported");
    if (u16(bytes, 10) != kRecordSize)
        return R::fail("table record size not 8");
    image.flags = u16(bytes, 8);
    image.cod = u32(bytes, 12);
    image.dat = u32(bytes, 16);
    image.hea = u32(bytes, 20);
    image.stp = u32(bytes, 24);
    const std::uint32_t cip = u32(bytes, 28);
    const std::uint32_t cs = static_cast<std::uint32_t>(image.cellSize);
    if (u32(bytes, 0) != image.hea)
        return R::fail("size field differs from the end of the data");
    // All the unsigned section differences below depend on this order.
    if (!(kHeaderSize <= image.cod && image.cod <= image.dat && image.dat <= image.hea && image.hea <= image.stp))
        return R::fail("sections out of order");
    if (image.hea > bytes.size())
        return R::fail("image shorter than its sections");
    if ((image.dat - image.cod) % cs != 0 || (image.hea - image.dat) % cs != 0 || (image.stp - image.hea) % cs != 0)
        return R::fail("section size not a whole number of cells");
    // with overlays, main and the publics name overlay indices, not code addresses
    const bool overlays = (image.flags & 0x01) != 0;
    // All bits set means no main. Converted to a Cell it would be 4294967295, so mainAddress keeps
    // its default of -1 instead.
    if (cip != 0xFFFFFFFFu) {
        if (!overlays && (cip >= image.dat - image.cod || cip % cs != 0))
            return R::fail("main address outside the code");
        image.mainAddress = cip;
    }
    std::uint32_t offsets[6];
    for (int i = 0; i < 6; ++i)
        offsets[i] = u32(bytes, 32 + 4 * static_cast<std::size_t>(i));   // publics .. nametable
    std::string error;
    // A table ends where the next offset begins: with offsets 60, 68 and 76 there is one public
    // and one native. The table between offsets 2 and 3 is not read.
    if (!readTable(bytes, offsets[0], offsets[1], image.publics, error) ||
        !readTable(bytes, offsets[1], offsets[2], image.natives, error) ||
        !readTable(bytes, offsets[3], offsets[4], image.publicVariables, error))
        return R::fail(error);
    for (const ImageEntry& pub : image.publics)
        if (!overlays && (pub.value >= image.dat - image.cod || pub.value % cs != 0))
            return R::fail("public " + pub.name + " outside the code");
    image.code.assign(bytes.begin() + image.cod, bytes.begin() + image.dat);
    image.data.assign(bytes.begin() + image.dat, bytes.begin() + image.hea);
    return R::ok(std::move(image));
}

}  // namespace pawnrun
