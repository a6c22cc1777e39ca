// What the linearizer needs of the field descriptions of one block, worked out once per block.
#include "stvcc/linear/BlockFields.h"

#include <algorithm>

#include "stvcc/TextHash.h"

namespace stvcc::adapters {

// Works out, from the texts of a block's field descriptions, how its fields are handled and in
// which order a node's parameters are written. The constructor makes one rule per field name, and
// each rule carries the kind found here. shapeOf then matches a node's parameters to those rules
// and keeps the result for the next node with the same names. Shapes point into the rule list, so
// it must not change once built.
FieldKind FieldKind::of(const schema::ParamDef* def) {
    FieldKind kind;
    kind.def = def;
    if (!def) return kind;
    const std::string& type = def->type;
    kind.string = type == "string";
    kind.inlineValue = type == "value" && !acceptsRefWord(*def);
    kind.tableValue = type == "ref" || type == "array" || (type == "value" && !kind.inlineValue);
    kind.enumValue = type == "enum" && def->enumType;
    return kind;
}

BlockFields::BlockFields(const schema::BlockDef& block) {
    // Returns the rule of a name, making it on first sight. A name without a description keeps the
    // defaults: no def and no kind.
    auto add = [&](std::string_view name) -> FieldRule& {
        const int next = static_cast<int>(rules.size());
        const int at = names.insert(name, next, [&](int n) { return rules[static_cast<std::size_t>(n)].name; });
        if (at == next) {
            FieldRule rule;
            rule.name = name;
            if (const auto def = block.fields.find(std::string(name)); def != block.fields.end()) {
                rule.def = &def->second;
                rule.kind = FieldKind::of(rule.def);
                rule.stringType = def->second.type == "string";
                rule.collected = collectedByType(def->second);
                rule.notNumber = def->second.type == "string" ||
                                 (def->second.type == "value" && !acceptsRefWord(def->second));
            }
            rules.push_back(rule);
        }
        return rules[static_cast<std::size_t>(at)];
    };
    rules.reserve(block.fieldOrder.size() + block.fields.size());
    for (std::size_t i = 0; i < block.fieldOrder.size(); ++i) {
        FieldRule& rule = add(block.fieldOrder[i]);
        // A name listed twice keeps its first place: in a, b, a the order of a is 0.
        if (rule.order < 0) rule.order = static_cast<int>(i);
    }
    // Adds described names that the order does not list; their order stays -1.
    for (const auto& [name, def] : block.fields) add(name);
}

const FieldRule* BlockFields::find(std::string_view name) const {
    const int at = names.find(name, [this](int n) { return rules[static_cast<std::size_t>(n)].name; });
    return at == IdTable::NONE ? nullptr : &rules[static_cast<std::size_t>(at)];
}

// The result is the shared `last`, valid until a node with other names comes.
const BlockFields::Shape& BlockFields::shapeOf(const cfg::Node& node) const {
    Shape& shape = last;
    const std::size_t count = node.params.size();
    bool same = shape.names.size() == count;
    for (std::size_t i = 0; same && i < count; ++i) same = sameText(shape.names[i], (node.params.begin() + i)->first);
    if (same) return shape;

    shape.names.resize(count);
    shape.rules.resize(count);
    // Only the fields are cleared; names and rules are overwritten one by one below.
    shape.fields.clear();
    std::size_t i = 0;
    for (const auto& [name, value] : node.params) {
        shape.names[i].assign(name);
        shape.rules[i] = find(name);
        ++i;
    }
    // The block's fields in its order (a listed field without a name has no description), then
    // the rest of the node's in name order.
    for (i = 0; i < count; ++i) {
        const FieldRule* rule = shape.rules[i];
        if (rule && rule->order >= 0) {
            shape.fields.push_back({static_cast<std::uint32_t>(i), shape.names[i].empty() ? nullptr : &rule->kind});
        }
    }
    // Two rules never share an order, so the sort has no ties between them.
    std::sort(shape.fields.begin(), shape.fields.end(), [&](const Field& a, const Field& b) {
        return shape.rules[a.param]->order < shape.rules[b.param]->order;
    });
    // With block order b, a and parameters a, b, c, the sorted part holds places 1, 0 and this
    // loop adds 2.
    for (i = 0; i < count; ++i) {
        const FieldRule* rule = shape.rules[i];
        if (rule && rule->order >= 0) continue;
        shape.fields.push_back({static_cast<std::uint32_t>(i), rule && !shape.names[i].empty() ? &rule->kind : nullptr});
    }
    return shape;
}

}  // namespace stvcc::adapters
