// Reads a worker request record back, independently of the encoder: the stand-in worker decodes
// what qorcc sends with it, and the tests check encoded records with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorcctest {

// Unpacks a record whose layout is the order of the reads in decodeRequest: the magic, four single
// bytes, the stack size, the define count, the defines and four texts. RequestCursor checks the
// bytes left before each read, and the first failed read ends the decoding. Version, kind and
// reserved bytes are handed on as found; the worker's checkAgreement judges them.
struct DecodedRequest {
    std::uint8_t version = 0;
    std::uint8_t kind = 0;
    std::uint8_t reserved1 = 0;
    std::uint8_t reserved2 = 0;
    std::uint32_t finalStackCells = 0;
    std::vector<std::string> defines;
    std::string sourceName;
    std::string mainSource;
    std::string projectInc;
    std::string nativesInc;
};

// Keeps a reference to the bytes, so the vector must outlive the cursor. at_ never passes the end,
// so size minus at_ cannot wrap.
class RequestCursor {
public:
    explicit RequestCursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool u8(std::uint8_t& value) {
        if (at_ + 1 > bytes_.size()) return false;
        value = bytes_[at_++];
        return true;
    }
    // Least significant byte first: 2C 01 00 00 gives 300.
    bool u32(std::uint32_t& value) {
        if (bytes_.size() - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    // A four-byte length, then that many bytes; length 0 gives an empty text. After a failure at_
    // may already stand past the length, so the caller must stop.
    bool text(std::string& value) {
        std::uint32_t size = 0;
        if (!u32(size) || bytes_.size() - at_ < size) return false;
        value.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
        at_ += size;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

// The record, or nothing when it is cut short, has the wrong magic or carries bytes past its end.
inline std::optional<DecodedRequest> decodeRequest(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4 || bytes[0] != 'Q' || bytes[1] != 'P' || bytes[2] != 'C' || bytes[3] != 'W') {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> rest(bytes.begin() + 4, bytes.end());
    RequestCursor cursor(rest);
    DecodedRequest request;
    std::uint32_t defineCount = 0;
    if (!cursor.u8(request.version) || !cursor.u8(request.kind) || !cursor.u8(request.reserved1) ||
        !cursor.u8(request.reserved2) || !cursor.u32(request.finalStackCells) || !cursor.u32(defineCount)) {
        return std::nullopt;
    }
    // Nothing is reserved from the count: each define takes at least four bytes, so too large a
    // count fails when the bytes run out.
    for (std::uint32_t i = 0; i < defineCount; ++i) {
        std::string define;
        if (!cursor.text(define)) return std::nullopt;
        request.defines.push_back(define);
    }
    if (!cursor.text(request.sourceName) || !cursor.text(request.mainSource) || !cursor.text(request.projectInc) ||
        !cursor.text(request.nativesInc) || !cursor.atEnd()) {
        return std::nullopt;
    }
    return request;
}

}  // namespace qorcctest
