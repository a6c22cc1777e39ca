#include "stvcc/container/TwsPayload.h"

#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/Xtea3.h"

namespace stvcc {

namespace {

// Containers nest a few levels; text nested without end would exhaust the stack wherever the
// value is later copied or written out, so such text is no document.
constexpr int MAX_TEXT_NESTING = 256;

bool nestsTooDeep(const std::uint8_t* bytes, std::size_t length) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_TEXT_NESTING) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

nlohmann::json parseTwsPayload(const std::uint8_t* bytes, std::size_t length) {
    if (adapters::QbjsReader::isQbjs(bytes, length)) {
        nlohmann::json binary = adapters::QbjsReader::parse(bytes, length);
        if (!binary.is_null()) {
            return binary;
        }
    }
    if (nestsTooDeep(bytes, length)) {
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    nlohmann::json parsed = nlohmann::json::parse(text, text + length, nullptr, /*allow_exceptions=*/false,
                                                  /*ignore_comments=*/false);
    if (parsed.is_discarded()) {
        return nullptr;
    }
    return parsed;
}

void decryptTwsPayload(std::uint8_t* bytes, std::size_t length, const std::uint8_t* key) {
    if (isZeroScriptKey(key) || length < static_cast<std::size_t>(XTEA3_BLOCK_SIZE)) {
        return;
    }
    for (std::size_t at = 0; at + XTEA3_BLOCK_SIZE <= length; at += XTEA3_BLOCK_SIZE) {
        xtea3_decrypt(bytes + at, key);
    }
}

nlohmann::json readTwsPayload(std::uint8_t* bytes, std::size_t length, const std::uint8_t* key,
                              TwsPayloadForm& form) {
    nlohmann::json document = parseTwsPayload(bytes, length);
    if (document.is_object()) {
        form = TwsPayloadForm::Plain;
        return document;
    }
    if (length == 0 || length % XTEA3_BLOCK_SIZE != 0) {
        form = TwsPayloadForm::NotBlockAligned;
        return nullptr;
    }
    decryptTwsPayload(bytes, length, key);
    document = parseTwsPayload(bytes, length);
    if (document.is_object()) {
        form = TwsPayloadForm::Encrypted;
        return document;
    }
    form = TwsPayloadForm::Undecodable;
    return nullptr;
}

}  // namespace stvcc
