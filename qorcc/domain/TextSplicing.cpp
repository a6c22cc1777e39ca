// Replaces a byte range of a text, appends a stub at its end and hashes its bytes.
#include "qorcc/domain/TextSplicing.h"

#include "qorcc/domain/Sha256.h"

namespace qorcc::domain {

std::string spliceByteRange(std::string_view text, std::uint32_t start, std::uint32_t end, std::string_view replacement) {
    if (start > end || end > text.size()) return std::string(text);
    std::string out;
    out.reserve(text.size() - (end - start) + replacement.size());
    out += text.substr(0, start);
    out += replacement;
    out += text.substr(end);
    return out;
}

std::string appendStubAtEof(std::string_view text, std::string_view block, LineEnding ending) {
    const std::string_view br = lineBreak(ending);
    std::string out;
    out.reserve(text.size() + 2 * br.size() + block.size());
    out += text;
    if (!text.empty() && text.back() != '\n') out += br;
    out += br;
    out += block;
    return out;
}

std::string sha256OfBytes(std::string_view bytes) {
    return "sha256:" + sha256::hashHex(bytes);
}

}  // namespace qorcc::domain
