// A container document written as its open text form.
#include "stvcc/container/TwsPlaintext.h"

#include "stvcc/container/Xtea3.h"

namespace stvcc {

std::string serializeTwsPlaintext(const nlohmann::json& document) {
    std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    const std::size_t remainder = text.size() % XTEA3_BLOCK_SIZE;
    if (remainder != 0) {
        text.append(XTEA3_BLOCK_SIZE - remainder, ' ');
    }
    return text;
}

}  // namespace stvcc
