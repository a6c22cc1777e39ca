// A diagram slot (category and number) as a reference or as the literal it stands for.
#pragma once

#include <cstdint>
#include <string>

#include "stvcc/ast/Value.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

class TwsValueRefs {
public:
    explicit TwsValueRefs(TwsReaderState& state) : m_state(state) {}

    // Always a reference; a self-named string constant referred to so is kept.
    ast::Ref createVarRefAsRef(const std::string& category, std::int32_t number);
    // The literal an auto literal or a self-named string constant stands for, else the reference;
    // a literal too wide for 32 bits is warned about.
    ast::Value createVarRef(const std::string& category, std::int32_t number);

private:
    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
