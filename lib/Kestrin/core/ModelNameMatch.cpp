// Matches a device's model name against a list of model prefixes, ASCII case ignored.
#include "lib/Kestrin/core/ModelNameMatch.h"

#include "lib/Kestrin/core/AsciiCase.h"
#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin {
namespace {

bool matchesModel(std::string_view name, std::string_view model) {
    // A name shorter than the model cannot match, and the loop below relies on this check to keep
    // name[i] in range.
    if (name.size() < model.size()) {
        return false;
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (asciiLower(name[i]) != asciiLower(model[i])) {
            return false;
        }
    }
    // The length test comes first so that name[model.size()] is read only when it exists.
    // "Tessarwind K4Q.1.81" fails against "Tessarwind K4Q.1.8" because a '1' follows, not a blank.
    return name.size() == model.size() || name[model.size()] == ' ';
}

}  // namespace

bool matchesModelName(std::string_view name, std::span<const std::string_view> models) {
    for (std::string_view model : models) {
        if (matchesModel(name, model)) {
            return true;
        }
    }
    return false;
}

bool KestrinCore::checkInternalName(std::string_view name, std::span<const std::string_view> names) {
    return matchesModelName(name, names);
}

}  // namespace kestrin
