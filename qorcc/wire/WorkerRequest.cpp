// Encodes a worker request record into the bytes the compiler worker reads on its standard input.
#include "qorcc/wire/WorkerRequest.h"

namespace qorcc::wire {

namespace detail {

// Flattens a request into one byte vector: a fixed head, the counted defines, then four
// length-prefixed blobs. Integers go out low byte first whatever the host's byte order, so
// 0x01020304 becomes 04 03 02 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace detail

namespace {

// The length goes first, so the bytes may hold any value, zero included; "A=1" becomes 3 0 0 0 and
// its three characters, and an empty blob is four zero bytes.
template <typename Bytes>
void putBlob(std::vector<std::uint8_t>& out, const Bytes& bytes) {
    detail::putU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<std::uint8_t> encode(const WorkerRequest& request) {
    std::vector<std::uint8_t> out;
    out.reserve(64 + request.sourceName.size() + request.mainSource.size() + request.projectInc.size() +
                request.nativesInc.size());
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    out.push_back(kFormatVersion);
    out.push_back(static_cast<std::uint8_t>(request.kind));
    // Two zero bytes fill the head up to offset 8, where the stack cells start.
    out.push_back(0);
    out.push_back(0);
    detail::putU32(out, request.finalStackCells);
    detail::putU32(out, static_cast<std::uint32_t>(request.defines.size()));
    for (const std::string& define : request.defines) putBlob(out, define);
    putBlob(out, request.sourceName);
    putBlob(out, request.mainSource);
    putBlob(out, request.projectInc);
    putBlob(out, request.nativesInc);
    return out;
}

}  // namespace qorcc::wire
