#include "stvcc/adapters/editor/ReferenceHints.h"

#include <vector>

#include "stvcc/adapters/editor/DocumentInput.h"

namespace stvcc::adapters::editor {
namespace {

using Json = nlohmann::json;

constexpr const char* HINTS_KEY = "referenceHints";

// Out-of-range kinds are refused before the cast to the enumeration.
ast::RefKind readHintKind(const Json& kind, const std::string& path) {
    const auto number = truncatedNumber(kind);
    if (!number) throw DocumentShapeError(path, "must be an integer");
    if (!(*number >= 0 && *number <= 3)) throw DocumentShapeError(path, "invalid reference hint kind");
    return static_cast<ast::RefKind>(static_cast<int>(*number));
}

}  // namespace

void writeReferenceHints(Json& target, const ast::ParamMap& params) {
    Json hints = Json::object();
    for (const auto& [name, value] : params) {
        if (const auto* ref = std::get_if<ast::Ref>(&value)) {
            hints[name] = Json{{"kind", static_cast<int>(ref->kind)}, {"name", ref->name}};
        }
    }
    if (!hints.empty()) target[HINTS_KEY] = std::move(hints);
}

void readReferenceHints(const Json& source, ast::ParamMap& params, const std::string& path) {
    if (!source.is_object()) return;
    const auto found = source.find(HINTS_KEY);
    if (found == source.end()) return;
    const std::string hintsPath = memberPath(path, HINTS_KEY);
    // items() walks an array by decimal position and a single value as one unnamed member.
    for (const auto& entry : found->items()) {
        auto param = params.find(entry.key());
        if (param == params.end()) continue;
        const std::string hintPath = memberPath(hintsPath, entry.key());
        const Json& hint = entry.value();
        if (!hint.is_object()) throw DocumentShapeError(hintPath, "must be an object");
        const auto name = hint.find("name");
        if (name == hint.end()) throw DocumentShapeError(hintPath, "'name' is required");
        if (!name->is_string()) throw DocumentShapeError(memberPath(hintPath, "name"), "must be a string");
        const auto kind = hint.find("kind");
        if (kind == hint.end()) throw DocumentShapeError(hintPath, "'kind' is required");
        const ast::RefKind refKind = readHintKind(*kind, memberPath(hintPath, "kind"));
        const auto* text = std::get_if<std::string>(&param->second);
        if (text == nullptr || *text != name->get_ref<const std::string&>()) continue;
        param->second = ast::Ref{refKind, *text};
    }
}

void removeInlinedReferenceHints(Json& node, const std::set<std::string>& inlinedConsts) {
    // An explicit stack: a document may nest as deep as its program does.
    std::vector<Json*> pending{&node};
    while (!pending.empty()) {
        Json& current = *pending.back();
        pending.pop_back();
        if (current.is_object()) {
            auto hints = current.find(HINTS_KEY);
            if (hints != current.end() && hints->is_object()) {
                for (auto it = hints->begin(); it != hints->end();) {
                    const Json& hint = it.value();
                    const bool inlined = hint.is_object() && hint.contains("kind") && hint.contains("name") &&
                                         hint["kind"] == 1 && hint["name"].is_string() &&
                                         inlinedConsts.count(hint["name"].get<std::string>()) != 0;
                    it = inlined ? hints->erase(it) : std::next(it);
                }
                if (hints->empty()) current.erase(hints);
            }
            for (auto& member : current) pending.push_back(&member);
        } else if (current.is_array()) {
            for (auto& element : current) pending.push_back(&element);
        }
    }
}

}  // namespace stvcc::adapters::editor
