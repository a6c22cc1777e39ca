// A container's bytes as its document: deciphering and reading Qt Binary JSON or JSON text.
#include "stvcc/container/TwsPayload.h"

#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/Xtea3.h"
#include "stvcc/io/BoundedJson.h"

namespace stvcc {

namespace {

// The library's values take some ten times their text for a container (objects of short names and
// values), and up to some thirty times for a text of nothing but empty containers. Every container
// the programs write is read whole under the floor, which holds a text of three MiB or so; beyond
// it the values may take the size of the text itself, so that with the text a refused file costs
// under three times its size.
const io::JsonReadLimits CONTAINER_TEXT_LIMITS = [] {
    io::JsonReadLimits limits;
    limits.memoryPerTextByte = 1;
    limits.minimumMemory = std::size_t{32} << 20;
    return limits;
}();

}  // namespace

nlohmann::json parseTwsPayload(const std::uint8_t* bytes, std::size_t length, std::string* refusal) {
    if (adapters::QbjsReader::isQbjs(bytes, length)) {
        nlohmann::json binary = adapters::QbjsReader::parse(bytes, length);
        if (!binary.is_null()) {
            return binary;
        }
    }
    // Containers nest a few levels: text nested without end, or that would take far more memory
    // than its size, is no document.
    io::JsonRead read =
        io::readBoundedJson(std::string_view(reinterpret_cast<const char*>(bytes), length), CONTAINER_TEXT_LIMITS);
    if (!read.ok()) {
        // Only JSON text reads far enough to be nested too deep or to grow too large: enciphered
        // bytes fail at once.
        if (refusal != nullptr &&
            (read.outcome == io::JsonRead::Outcome::TooDeep || read.outcome == io::JsonRead::Outcome::TooLarge)) {
            *refusal = std::move(read.problem);
        }
        return nullptr;
    }
    return std::move(read.value);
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
                              TwsPayloadForm& form, std::string* refusal) {
    std::string refused;
    nlohmann::json document = parseTwsPayload(bytes, length, &refused);
    if (document.is_object()) {
        form = TwsPayloadForm::Plain;
        return document;
    }
    if (!refused.empty()) {
        form = TwsPayloadForm::RefusedText;
        if (refusal != nullptr) *refusal = std::move(refused);
        return nullptr;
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
