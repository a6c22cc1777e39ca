// How a container's bytes held its document: open, enciphered or neither.
#pragma once

#include <cstdint>

namespace stvcc {

// How a container's bytes held its document.
enum class TwsPayloadForm : std::uint8_t {
    Undecodable = 0,      // no JSON object, deciphered or not
    NotBlockAligned = 1,  // no open document, and the length rules out an enciphered one
    Plain = 2,            // open JSON text or Qt Binary JSON
    Encrypted = 3,        // held a JSON object after deciphering
    RefusedText = 4,      // open JSON text nested too deep, or taking too much memory for its size, to read
};

}  // namespace stvcc
