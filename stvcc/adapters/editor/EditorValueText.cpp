// Writing parameter values and reference hints as document text.
#include "stvcc/adapters/editor/EditorValueText.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "stvcc/adapters/editor/EditorJson.h"

namespace stvcc::adapters::editor {
namespace {

// The branch is chosen at compile time for each alternative, since held.name would not compile for
// a float or an integer. A reference leaves only its name, so in the text it looks just like a
// literal string of the same characters.
void writeScalar(json::JsonWriter& out, const ast::ScalarValue& scalar) {
    std::visit(
        [&out](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, ast::Ref>) {
                out.string(held.name);
            } else if constexpr (std::is_same_v<Held, std::string>) {
                out.string(held);
            } else if constexpr (std::is_same_v<Held, float>) {
                out.number(static_cast<double>(held));
            } else {
                // Whatever alternative is not named above ends here, so a new one in ScalarValue
                // needs its own branch unless it can be written as an integer.
                out.integer(held);
            }
        },
        scalar);
}

// The held type counts as well as the name: a "text" parameter holding a reference gets no mark,
// which tells it apart from a literal string.
bool isQuotedText(const ast::ParamMap::value_type& param) {
    return std::holds_alternative<std::string>(param.second) && isQuotedTextParam(param.first);
}

}  // namespace

void writeAstValue(json::JsonWriter& out, const ast::Value& value) {
    // A variant can lose its value when an assignment throws, and std::visit would then throw as
    // well. Writing null still gives a key already written its value.
    if (value.valueless_by_exception()) {
        out.null();
        return;
    }
    std::visit(
        [&out](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::vector<ast::Ref>>) {
                out.beginArray();
                for (const auto& ref : held) out.string(ref.name);
                out.endArray();
            } else if constexpr (std::is_same_v<Held, std::vector<ast::ScalarValue>>) {
                out.beginArray();
                for (const auto& item : held) writeScalar(out, item);
                out.endArray();
            } else {
                // A value that is not a list passes through the same function as a list's items,
                // so both are written alike.
                writeScalar(out, held);
            }
        },
        value);
}

void writeParamValues(json::JsonWriter& out, const ast::ParamMap& params) {
    out.beginObject();
    for (const auto& [name, value] : params) {
        out.key(name.str());
        writeAstValue(out, value);
    }
    out.endObject();
}

void writeParams(json::JsonWriter& out, const ast::ParamMap& params) {
    // Without a mark there is nothing to merge, so the map is written in its own order and no keys
    // are copied.
    if (std::none_of(params.begin(), params.end(), isQuotedText)) {
        writeParamValues(out, params);
        return;
    }
    // The marks sort among the parameters by key; a mark replaces a parameter of its own name.
    struct Member {
        std::string key;
        // Points into `params`, which must stay unchanged until the members are written.
        const ast::Value* value;  // none for a mark
    };
    std::vector<Member> members;
    for (const auto& param : params) members.push_back({param.first.str(), &param.second});
    for (const auto& param : params) {
        // For example text = "Hi" adds the key "x-format:text" with no value, and the writing loop
        // turns that into the mark.
        if (isQuotedText(param)) members.push_back({"x-format:" + param.first.str(), nullptr});
    }
    // Stability matters: parameters were pushed before marks, so among equal keys the mark stays
    // last, where the loop below expects it.
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    out.beginObject();
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Of equal keys only the last is written. With text = "Hi" and a parameter "x-format:text"
        // = 5, the sorted members are text, x-format:text (5), x-format:text (mark); the middle
        // one is skipped and the mark remains.
        if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
        out.key(members[i].key);
        if (members[i].value != nullptr) {
            writeAstValue(out, *members[i].value);
        } else {
            out.beginObject();
            out.key("quoted");
            out.boolean(true);
            out.endObject();
        }
    }
    out.endObject();
}

void writeKeptReferenceHints(json::JsonWriter& out, const ast::ParamMap& params, const std::set<std::string>& inlinedConsts) {
    // The key and the opening brace wait for the first hint, so a step or trigger without hints
    // gets no member at all, not an empty object.
    bool open = false;
    for (const auto& [name, value] : params) {
        const auto* ref = std::get_if<ast::Ref>(&value);
        // Lists and literals give a null pointer here. The name is compared only for constants, so
        // a reference of another kind keeps its hint even if it shares the name of an inlined
        // constant.
        if (ref == nullptr || (ref->kind == ast::RefKind::Const && inlinedConsts.count(ref->name) != 0)) continue;
        if (!open) {
            out.key("referenceHints");
            out.beginObject();
            open = true;
        }
        out.key(name.str());
        out.beginObject();
        out.key("kind");
        // The enumerator's number goes into the document, so renumbering RefKind changes what
        // written documents mean.
        out.integer(static_cast<int>(ref->kind));
        out.key("name");
        out.string(ref->name);
        out.endObject();
    }
    if (open) out.endObject();
}

void writeBlock(json::JsonWriter& out, const ast::Step& step, const std::set<std::string>& inlinedConsts) {
    out.beginObject();
    out.key("name");
    out.string(step.blockName);
    writeKeptReferenceHints(out, step.params, inlinedConsts);
    // The members come out in key order: name, referenceHints, value.
    if (!step.params.empty()) {
        out.key("value");
        writeParams(out, step.params);
    }
    out.endObject();
}

void writeGotoBlock(json::JsonWriter& out, const std::string& target) {
    out.beginObject();
    out.key("name");
    out.string("goto");
    out.key("value");
    out.beginObject();
    out.key("target");
    out.string(target);
    out.endObject();
    out.endObject();
}

void writeTrigger(json::JsonWriter& out, const ast::Trigger& trigger, const std::string& editorId,
                  const std::set<std::string>& inlinedConsts) {
    // The object's own members sort among the parameters by key.
    struct Member {
        std::string_view key;
        const ast::Value* value;  // none for the object's own members
    };
    // The object's own members start with a null value, by which the writing loop tells them from
    // parameters. With parameters delay and zone the order becomes delay, event, referenceHints,
    // x-ui, zone.
    std::vector<Member> members{{"event", nullptr}, {"referenceHints", nullptr}, {"x-ui", nullptr}};
    bool reserved = false;
    for (const auto& [name, value] : trigger.params) {
        if (isReservedTriggerKey(name.str())) {
            reserved = true;
        } else {
            members.push_back({name.str(), &value});
        }
    }
    // No stable sort is needed: reserved names were left out above, so no two keys are equal.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    // Hints only for the parameters written.
    ast::ParamMap written;
    // The filtered copy is made only when a reserved name turned up; otherwise the hints are read
    // from the trigger's own map.
    if (reserved) {
        for (const auto& [name, value] : trigger.params) {
            if (!isReservedTriggerKey(name.str())) written.try_emplace(name, value);
        }
    }
    out.beginObject();
    for (const Member& member : members) {
        if (member.value != nullptr) {
            out.key(member.key);
            writeAstValue(out, *member.value);
        } else if (member.key == "event") {
            out.key("event");
            out.string(trigger.event);
        } else if (member.key == "x-ui") {
            out.key("x-ui");
            writeXui(out, editorId, trigger.ui ? &*trigger.ui : nullptr);
        } else {
            // This call writes its own key, because it may have no hint to write and a key written
            // here would then lack a value.
            writeKeptReferenceHints(out, reserved ? written : trigger.params, inlinedConsts);
        }
    }
    out.endObject();
}

void writeXui(json::JsonWriter& out, const std::string& id, const ast::UiMetadata* placement) {
    out.beginObject();
    out.key("id");
    out.string(id);
    // Presence is tested, not the number, so a coordinate of 0 is still written.
    if (placement != nullptr && placement->x && placement->y) {
        out.key("position");
        out.beginObject();
        out.key("x");
        out.number(*placement->x);
        out.key("y");
        out.number(*placement->y);
        out.endObject();
    }
    out.endObject();
}

}  // namespace stvcc::adapters::editor
