// Answers a named trait query and lists the traits a device has.
#include "lib/Kestrin/core/AsciiCase.h"
#include "lib/Kestrin/core/KestrinCore.h"

#include <cstring>

namespace kestrin {
namespace {

// Registry names are already lower case; only the query needs folding.
bool sameTraitName(std::string_view query, const char* registered) {
    const std::size_t length = std::strlen(registered);
    if (query.size() != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (asciiLower(query[i]) != registered[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool KestrinCore::checkTrait(std::string_view name) const {
    for (const Trait& trait : getTraitsRegistry()) {
        if (sameTraitName(name, trait.name)) {
            return trait.predicate(*this);
        }
    }
    return false;
}

std::vector<std::string> KestrinCore::getTraitsList() const {
    std::vector<std::string> names;
    for (const Trait& trait : getTraitsRegistry()) {
        if (trait.predicate(*this)) {
            names.emplace_back(trait.name);
        }
    }
    return names;
}

}  // namespace kestrin
