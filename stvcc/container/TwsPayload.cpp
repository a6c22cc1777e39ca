#include "stvcc/container/TwsPayload.h"

#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/Xtea3.h"
#include "stvcc/io/JsonNesting.h"

namespace stvcc {

namespace {

// Containers nest a few levels; text nested without end would exhaust the stack wherever the
// value is later copied or written out, so such text is no document.
constexpr std::size_t MAX_TEXT_NESTING = 256;

}  // namespace

nlohmann::json parseTwsPayload(const std::uint8_t* bytes, std::size_t length) {
    if (adapters::QbjsReader::isQbjs(bytes, length)) {
        nlohmann::json binary = adapters::QbjsReader::parse(bytes, length);
        if (!binary.is_null()) {
            return binary;
        }
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    if (io::jsonTextNestsDeeperThan(std::string_view(text, length), MAX_TEXT_NESTING)) {
        return nullptr;
    }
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
