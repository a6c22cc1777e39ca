// Which numbers of a document each field of the schema reads as floats.
#include "stvcc/adapters/editor/FloatFields.h"

#include <algorithm>
#include <utility>

#include "stvcc/adapters/validators/TypeCheckPass.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::editor {
namespace {

// A "value" field accepting float and string qualifies; one that also accepts int does not, since
// an integer there can be meant as such.
bool takesFloatOnly(const schema::ParamDef* def) {
    if (def == nullptr) return false;
    if (def->type == "float") return true;
    const auto accepts = [def](const char* kind) {
        return std::find(def->accepts.begin(), def->accepts.end(), kind) != def->accepts.end();
    };
    return def->type == "value" && accepts("float") && !accepts("int");
}

}  // namespace

const schema::ParamDef* blockFieldDef(const schema::Schema& schema, const std::string& block, const std::string& field) {
    const auto def = schema.blocks.find(block);
    if (def == schema.blocks.end()) return nullptr;
    const auto param = def->second.fields.find(field);
    return param == def->second.fields.end() ? nullptr : &param->second;
}

const schema::ParamDef* triggerFieldDef(const schema::Schema& schema, const std::string& event,
                                        const std::string& field) {
    const auto def = schema.triggers.find(event);
    if (def == schema.triggers.end()) return nullptr;
    // A field declared by name wins over the repeated field, even if its name would also fit the
    // prefix.
    if (const auto param = def->second.fields.find(field); param != def->second.fields.end()) return &param->second;
    const auto& variadic = def->second.variadicField;
    // An index below 1 counts as no match, and the field is then treated as unknown.
    if (variadic && schema::getVariadicIndex(field, variadic->prefix) >= 1) return &variadic->param;
    return nullptr;
}

NumberField numberFieldOf(const schema::ParamDef* def) {
    if (def == nullptr) return NumberField::Either;
    // This comes before the type check, which only tells whether a float is accepted, not whether
    // integers are too; in the other order a float-only field would end up as Either.
    if (takesFloatOnly(def)) return NumberField::FloatOnly;
    // A float the type check takes there compiles, so it must come back a float.
    const bool takesFloats = validators::TypeCheckPass::isTypeCompatible(ast::Value(0.0f), schema::FieldTraits::of(*def));
    return takesFloats ? NumberField::Either : NumberField::IntegerOnly;
}

NumberFieldOf blockNumberFields(const schema::Schema& schema, std::string block) {
    // The closure owns the block name but only refers to the schema, and it looks the field up
    // anew on each call.
    return [&schema, block = std::move(block)](const std::string& name) {
        return numberFieldOf(blockFieldDef(schema, block, name));
    };
}

NumberFieldOf triggerNumberFields(const schema::Schema& schema, std::string event) {
    // The lookup goes through triggerFieldDef, so numbered names of a repeated field get that
    // field's rule.
    return [&schema, event = std::move(event)](const std::string& name) {
        return numberFieldOf(triggerFieldDef(schema, event, name));
    };
}

}  // namespace stvcc::adapters::editor
