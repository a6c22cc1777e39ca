// Reading the reference hints of the editor documents.
#include "stvcc/adapters/editor/ReferenceHints.h"

#include <vector>

#include "stvcc/adapters/editor/DocumentInput.h"

namespace stvcc::adapters::editor {
namespace {

constexpr const char* HINTS_KEY = "referenceHints";

struct HintEntry {
    std::string key;
    json::Value value;
};

// The hints as the JSON library walks a value's items: an object's members in byte order of
// their names, an array's elements by decimal position, a single value as one unnamed member.
std::vector<HintEntry> hintEntries(const json::Value& hints) {
    std::vector<HintEntry> entries;
    if (hints.isObject()) {
        for (const json::Member& member : hints.sortedMembers()) entries.push_back({std::string(member.key), member.value});
    } else if (hints.isArray()) {
        for (const json::Value element : hints.elements()) entries.push_back({std::to_string(entries.size()), element});
    } else if (!hints.isNull()) {
        entries.push_back({{}, hints});
    }
    return entries;
}

}  // namespace

void readReferenceHints(const json::Value& source, ast::ParamMap& params, const std::string& path) {
    if (!source.isObject()) return;
    const std::optional<json::Value> hints = source.find(HINTS_KEY);
    if (!hints) return;
    for (const HintEntry& entry : hintEntries(*hints)) {
        auto param = params.find(entry.key);
        if (param == params.end()) continue;
        // Paths are made only for a refusal: most hints are read without one.
        const auto hintPath = [&] { return memberPath(memberPath(path, HINTS_KEY), entry.key); };
        const json::Value& hint = entry.value;
        if (!hint.isObject()) throw DocumentShapeError(hintPath(), "must be an object");
        const std::optional<json::Value> name = hint.find("name");
        if (!name) throw DocumentShapeError(hintPath(), "'name' is required");
        if (!name->isString()) throw DocumentShapeError(memberPath(hintPath(), "name"), "must be a string");
        const std::optional<json::Value> kind = hint.find("kind");
        if (!kind) throw DocumentShapeError(hintPath(), "'kind' is required");
        const auto number = truncatedNumber(*kind);
        if (!number) throw DocumentShapeError(memberPath(hintPath(), "kind"), "must be an integer");
        // Out-of-range kinds are refused before the cast to the enumeration.
        if (!(*number >= 0 && *number <= 3)) {
            throw DocumentShapeError(memberPath(hintPath(), "kind"), "invalid reference hint kind");
        }
        const auto refKind = static_cast<ast::RefKind>(static_cast<int>(*number));
        const auto* text = std::get_if<std::string>(&param->second);
        if (text == nullptr || *text != name->string()) continue;
        param->second = ast::Ref{refKind, *text};
    }
}

}  // namespace stvcc::adapters::editor
