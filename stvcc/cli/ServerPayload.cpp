// Building the server artifacts from a device image.
#include "stvcc/cli/ServerPayload.h"

#include <algorithm>
#include <random>

#include "stvcc/container/Crc32.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/Xtea3.h"
#include "stvcc/text/Cp1251.h"

namespace stvcc {

namespace {

// The 16-byte trailer is 4 bytes of register, 4 of length and these 8 for the name.
constexpr std::size_t NAME_FIELD_SIZE = 8;

using ByteIterator = std::vector<std::uint8_t>::iterator;

// Stores the low byte first on any host: 0x11223344 becomes 44 33 22 11. The caller provides room
// for four bytes.
void storeU32(ByteIterator at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Each filled range seeds its own generator from the random device.
void fillRange(ByteIterator first, ByteIterator last, PayloadFill fill, std::uint8_t value) {
    // The value matters only for a deterministic fill; a random one ignores it.
    if (fill == PayloadFill::Deterministic) {
        std::fill(first, last, value);
        return;
    }
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    // The distribution works on int because the standard does not allow it a byte-sized type; the
    // range 0 to 255 makes the cast lossless.
    std::uniform_int_distribution<int> byte(0, 255);
    std::generate(first, last, [&] { return static_cast<std::uint8_t>(byte(generator)); });
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> buildServerRaw(const std::vector<std::uint8_t>& image,
                                                              const ServerPayloadOptions& options) {
    if (image.empty()) {
        return std::string("cannot build a server payload from an empty algorithm");
    }
    if (options.algorithmName.empty()) {
        return std::string("algorithm name is required for a server payload");
    }
    const std::size_t imageSize = image.size();
    // The trailer holds the length in 32 bits.
    if (imageSize > 0xFFFFFFFFu) {
        return std::string("image too large for a server payload");
    }
    // Rounds up to the next multiple: 300 bytes give 555 / 256 = 2 blocks, so 512, while exactly
    // 256 stay 256 without padding. For 300 bytes the payload is 528 long and the trailer starts
    // at 512.
    const std::size_t padded = (imageSize + SERVER_PAYLOAD_ALIGNMENT - 1) / SERVER_PAYLOAD_ALIGNMENT *
                               SERVER_PAYLOAD_ALIGNMENT;
    std::vector<std::uint8_t> payload(padded + SERVER_TRAILER_SIZE, 0);
    std::copy(image.begin(), image.end(), payload.begin());
    const auto trailer = payload.begin() + static_cast<std::ptrdiff_t>(padded);
    fillRange(payload.begin() + static_cast<std::ptrdiff_t>(imageSize), trailer, options.fill, 0x00);

    // The device checks the register without the final inversion.
    const std::uint32_t reg = crc32Advance(0xFFFFFFFFu, image.data(), imageSize, CRC32_POLYNOMIAL);
    storeU32(trailer, reg);
    storeU32(trailer + 4, static_cast<std::uint32_t>(imageSize));

    const auto nameField = trailer + 8;
    // The whole field is filled before the name is laid over it; the reverse order would erase the
    // name.
    fillRange(nameField, nameField + NAME_FIELD_SIZE, options.fill, 0xFF);
    const std::vector<std::uint8_t> name = utf8ToCp1251(options.algorithmName);
    // The length is measured after conversion, so a Cyrillic letter counts as one byte. ABC is
    // stored as 41 42 43 00 and four filler bytes; a name of eight or more bytes is cut to eight
    // and has no terminator.
    const std::size_t stored = std::min(NAME_FIELD_SIZE, name.size());
    std::copy_n(name.begin(), stored, nameField);
    if (name.size() < NAME_FIELD_SIZE) {
        nameField[static_cast<std::ptrdiff_t>(name.size())] = 0x00;
    }
    return Result<std::vector<std::uint8_t>, std::string>::ok(std::move(payload));
}

Result<std::vector<std::uint8_t>, std::string> encryptServerPayload(std::vector<std::uint8_t> payload,
                                                                    const std::uint8_t* key) {
    if (key == nullptr) {
        return std::string("no script key supplied for encryption");
    }
    if (isZeroScriptKey(key)) {
        return std::string(
            "script key is the all-zero placeholder; an encrypted payload built with it cannot be read by any device");
    }
    // The loop below steps by whole blocks and would run past the end on a partial one. Output of
    // buildServerRaw fits: a multiple of 256 plus 16.
    if (payload.empty() || payload.size() % XTEA3_BLOCK_SIZE != 0) {
        return "server payload size must be a non-zero multiple of " + std::to_string(XTEA3_BLOCK_SIZE) + " bytes";
    }
    for (std::size_t offset = 0; offset < payload.size(); offset += XTEA3_BLOCK_SIZE) {
        xtea3_crypt(payload.data() + offset, key);
    }
    return Result<std::vector<std::uint8_t>, std::string>::ok(std::move(payload));
}

}  // namespace stvcc
