// The payload's SHA-256 and CRC-32 register, UUID text to bytes, and text cut to fit a header slot.
#include "qorcc/usecases/ArtifactHeaderFields.h"

#include <algorithm>

#include "qorcc/domain/ProjectTextRules.h"
#include "qorcc/domain/Sha256.h"

namespace qorcc::usecases {

namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;

std::uint8_t hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return static_cast<std::uint8_t>(c - 'A' + 10);
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes a UTF-8 lead byte announces; 1 for anything that is no lead byte.
std::size_t announcedLength(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

std::vector<std::uint8_t> payloadSha256(const std::vector<std::uint8_t>& payload) {
    sha256::Hasher hasher;
    hasher.update(payload);
    hasher.finish();
    std::vector<std::uint8_t> digest(sha256::kDigestSize);
    hasher.digestBytes(std::span<std::uint8_t, sha256::kDigestSize>(digest.data(), sha256::kDigestSize));
    return digest;
}

std::uint32_t payloadCrc32(const std::vector<std::uint8_t>& payload) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : payload) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ kCrcPolynomial : crc >> 1;
    }
    return crc;
}

bool parseUuidHex(std::string_view text, std::array<std::uint8_t, 16>& out) {
    if (!domain::isUuidText(text)) return false;
    std::size_t at = 0;
    for (std::uint8_t& byte : out) {
        if (text[at] == '-') ++at;
        byte = static_cast<std::uint8_t>((hexValue(text[at]) << 4) | hexValue(text[at + 1]));
        at += 2;
    }
    return true;
}

bool padString(std::string_view text, std::span<char> slot) {
    std::fill(slot.begin(), slot.end(), '\0');
    if (text.empty() || slot.empty()) return false;
    const std::size_t room = slot.size() - 1;
    std::size_t cut = std::min(text.size(), room);
    if (cut != text.size()) {
        while (cut > 0 && isContinuationByte(text[cut])) --cut;
    }
    // A lead byte followed by stray continuation bytes may keep the length it announces.
    if (cut < text.size() && cut + announcedLength(text[cut]) < slot.size()) cut += announcedLength(text[cut]);
    std::copy_n(text.begin(), cut, slot.begin());
    return text.size() > cut;
}

}  // namespace qorcc::usecases
