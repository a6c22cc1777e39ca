// ParamMap, the parameters of a step or trigger, and ParamNames, which shares their name texts.
#pragma once

#include <string_view>
#include <unordered_map>

#include "stvcc/SharedText.h"
#include "stvcc/ast/SortedNameMap.h"
#include "stvcc/ast/Value.h"

namespace stvcc::ast {

// A parameter's name. A program repeats a few dozen names over all its steps, so a map holds a
// handle to a shared copy of the text rather than a string of its own.
using ParamName = SharedText;

// The parameters of a step or trigger.
using ParamMap = SortedNameMap<Value, ParamName>;

// Hands out one shared copy of each parameter name a reader meets, so that every map it builds
// shares them. A name not taken from here still works; it only holds a copy of its own.
class ParamNames {
public:
    const ParamName& operator()(std::string_view text) {
        const auto found = m_names.find(text);
        if (found != m_names.end()) return found->second;
        ParamName name{text};
        // The key views the shared text, which stays where it is while the entry lives.
        const std::string_view key = name.str();
        return m_names.emplace(key, std::move(name)).first->second;
    }

private:
    std::unordered_map<std::string_view, ParamName> m_names;
};

}  // namespace stvcc::ast
