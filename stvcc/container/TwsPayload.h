// A container's bytes as its document: deciphering and reading Qt Binary JSON or JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "stvcc/container/TwsPayloadForm.h"

namespace stvcc {

// The JSON value the bytes hold, read as Qt Binary JSON when they carry its tag and otherwise as
// JSON text; null when neither reading succeeds. Never throws for bad input. JSON text nested too
// deep or too large for its size leaves the reader's words in `refusal`, when given.
nlohmann::json parseTwsPayload(const std::uint8_t* bytes, std::size_t length, std::string* refusal = nullptr);

// Deciphers every whole 16-byte block in place; nothing happens under the all-zero key or for
// fewer than 16 bytes. A trailing partial block is left as it is.
void decryptTwsPayload(std::uint8_t* bytes, std::size_t length, const std::uint8_t* key);

// The container document (a JSON object) or null; `form` says which stage decided. An open
// document is read before the key is looked at. The bytes may be left deciphered in place. For
// RefusedText, `refusal` (when given) holds why the text was not read.
nlohmann::json readTwsPayload(std::uint8_t* bytes, std::size_t length, const std::uint8_t* key,
                              TwsPayloadForm& form, std::string* refusal = nullptr);

}  // namespace stvcc
