// The per-entry readers of the schema loader: lenient, a wrong type gives the member's default.
#include "stvcc/json/JsonWriter.h"
#include "stvcc/schema/JsonFields.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::adapters {

using namespace json_fields;
using json::Value;

namespace {

// A member read strictly: absent gives the fallback, but a definition that is no object or a
// member of another kind throws json::WrongKind, which refuses the entry.
bool strictFlag(const Value& def, std::string_view key, bool fallback) {
    // find is reached only on an object, so a definition such as a bare number is refused here
    // instead of passing as one with the key absent.
    if (!def.isObject()) {
        throw json::WrongKind("a schema entry is not an object");
    }
    const std::optional<Value> found = def.find(key);
    return found ? found->boolean() : fallback;
}

// The text twin of strictFlag, for members where a silently defaulted value would hide a mistake
// in the schema; the result is a string of its own, copied from the member or the fallback.
std::string strictString(const Value& def, std::string_view key, const char* fallback) {
    if (!def.isObject()) {
        throw json::WrongKind("a schema entry is not an object");
    }
    const std::optional<Value> found = def.find(key);
    return found ? std::string(found->string()) : std::string(fallback);
}

// Fills `fields` from a "fields" object; the first refused parameter ends the read.
std::optional<Diagnostic> readFields(const SchemaLoader& loader, const Value& def,
                                     std::map<std::string, schema::ParamDef>& fields) {
    const std::optional<Value> object = member(def, "fields");
    // A missing "fields" member and one that is no object both mean no parameters, not a failure.
    if (!object || !object->isObject()) {
        return std::nullopt;
    }
    // Failure comes two ways: parseParamDef may return a diagnostic, which is passed on below, or
    // throw json::WrongKind for a bad "requires", which leaves through this loop. Parameters read
    // before a failure stay in the map, so a caller must drop the half-filled definition, as
    // parseBlockDef and parseTriggerDef do by returning at once.
    for (const json::Member& field : object->sortedMembers()) {
        auto param = loader.parseParamDef(field.value);
        if (!param.isOk()) {
            return std::move(param).error();
        }
        fields.emplace(std::string(field.key), std::move(param).value());
    }
    return std::nullopt;
}

// "fieldOrder" when it is an array (even one without strings), else the field names in map order.
void readFieldOrder(const Value& def, const std::map<std::string, schema::ParamDef>& fields,
                    std::vector<std::string>& fieldOrder, bool& hasFieldOrder) {
    // Names in the list are not checked against the fields, and fields it leaves out are not
    // added: with fields a, b and c, the order ["c"] stays just c.
    const std::optional<Value> order = member(def, "fieldOrder");
    if (order && order->isArray()) {
        fieldOrder = stringElements(*order);
        // Set even when the list turns out empty. With fields b and a, an order of [] ends as a, b
        // from the fallback below while the flag still says that an order was given.
        hasFieldOrder = true;
    }
    // Tests the list and not the flag, so an array without strings also falls back to the names.
    // The fallback reads the map, so readFields has to run before this function.
    if (fieldOrder.empty()) {
        for (const auto& entry : fields) {
            fieldOrder.push_back(entry.first);
        }
    }
}

// Takes the optional that member() returns, so callers can pass a lookup straight in. Members that
// are no strings are dropped without a diagnostic, and an absent or non-object value gives an
// empty map.
std::map<std::string, std::string> stringMembers(const std::optional<Value>& object) {
    std::map<std::string, std::string> result;
    if (!object || !object->isObject()) {
        return result;
    }
    for (const json::Member& entry : object->sortedMembers()) {
        if (entry.value.isString()) {
            result.emplace(std::string(entry.key), std::string(entry.value.string()));
        }
    }
    return result;
}

}  // namespace

// Refuses a block either by throwing json::WrongKind or by returning the first diagnostic from its
// fields; a caller has to handle both. The strict read of paletteVisible comes first, so a
// definition that is no object throws before a lenient reader can turn it into defaults.
Result<schema::BlockDef, Diagnostic> SchemaLoader::parseBlockDef(const std::string& /*name*/, const Value& def) const {
    schema::BlockDef block;
    // Typed access on purpose: a non-object definition or a wrongly typed flag or domain throws.
    block.paletteVisible = strictFlag(def, "paletteVisible", true);
    block.id = getString(def, "id", "");
    // The fallback repeats the default in BlockDef; the two must be changed together, since this
    // assignment replaces the member's own default whenever the key is absent.
    block.opcodeDomain = strictString(def, "opcodeDomain", "program");
    block.category = getString(def, "category", "");
    block.displayName = getString(def, "displayName", "");
    block.description = getString(def, "description", "");
    block.hasElseBranch = getBool(def, "hasElseBranch", false);
    // The properties are kept as JSON text, written back from the parsed object. Any other kind,
    // or no member, leaves the "{}" that BlockDef starts with.
    if (const std::optional<Value> props = member(def, "defaultProps"); props && props->isObject()) {
        json::JsonWriter written;
        written.value(*props);
        block.defaultProps = written.take();
    }
    block.summaryTemplate = getString(def, "summaryTemplate", "");
    // flowControl sits one level down, inside "introspection". Without that object it stays empty,
    // and editorNodeType then gives "stepNode" unless the block has an else branch.
    if (const std::optional<Value> introspection = member(def, "introspection"); introspection && introspection->isObject()) {
        block.flowControl = getString(*introspection, "flowControl", "");
    }
    block.outputLabels = stringMembers(member(def, "outputLabels"));
    if (auto failure = readFields(*this, def, block.fields)) {
        return std::move(*failure);
    }
    if (const std::optional<Value> stepFields = member(def, "stepFields"); stepFields && stepFields->isObject()) {
        for (const json::Member& entry : stepFields->sortedMembers()) {
            // parseStepFieldDef has a single return, and it is ok, so value() is taken without
            // asking isOk. A failing return added there needs a check here, like the one in
            // readFields.
            block.stepFields.emplace(std::string(entry.key), parseStepFieldDef(entry.value).value());
        }
    }
    // Must follow readFields, because the fallback order is built from the names in block.fields.
    readFieldOrder(def, block.fields, block.fieldOrder, block.hasFieldOrder);
    block.gateMode = getOptionalString(def, "gateMode");
    block.timeoutParam = getOptionalString(def, "timeoutParam");
    block.skipInBinary = getBool(def, "skipInBinary", false);
    return Result<schema::BlockDef, Diagnostic>::ok(std::move(block));
}

// Follows the same pattern as parseBlockDef: strict reads for the visibility flag and the domain,
// lenient reads for the texts, then fields before field order. It can likewise throw or return a
// diagnostic.
Result<schema::TriggerDef, Diagnostic> SchemaLoader::parseTriggerDef(const std::string& /*name*/, const Value& def) const {
    schema::TriggerDef trigger;
    trigger.paletteVisible = strictFlag(def, "paletteVisible", true);
    trigger.id = getString(def, "id", "");
    trigger.opcodeDomain = strictString(def, "opcodeDomain", "program");
    trigger.displayName = getString(def, "displayName", "");
    trigger.description = getString(def, "description", "");
    trigger.summaryTemplate = getString(def, "summaryTemplate", "");
    if (auto failure = readFields(*this, def, trigger.fields)) {
        return std::move(*failure);
    }
    readFieldOrder(def, trigger.fields, trigger.fieldOrder, trigger.hasFieldOrder);
    if (const std::optional<Value> implicit = member(def, "implicitLocalConst")) {
        trigger.implicitLocalConst = stringElements(*implicit);
    }
    // One object supplies both parts: {"prefix": "arg", "type": "value"} gives the prefix "arg"
    // and a parameter of type "value", since parseParamDef reads the same object and passes over
    // "prefix". A member that is no object leaves variadicField unset, while a refused parameter
    // refuses the whole trigger.
    if (const std::optional<Value> variadic = member(def, "variadicField"); variadic && variadic->isObject()) {
        schema::VariadicFieldDef field;
        field.prefix = getString(*variadic, "prefix", "");
        auto param = parseParamDef(*variadic);
        if (!param.isOk()) {
            return std::move(param).error();
        }
        field.param = std::move(param).value();
        trigger.variadicField = std::move(field);
    }
    return Result<schema::TriggerDef, Diagnostic>::ok(std::move(trigger));
}

// Calls itself for tuple items, so an item may hold tuple items of its own. Nearly everything is
// read leniently; only "requires" can throw and only "tupleItems" can return a diagnostic.
Result<schema::ParamDef, Diagnostic> SchemaLoader::parseParamDef(const Value& def) const {
    schema::ParamDef param;
    // A definition that is no object succeeds as a default parameter. For example, "tupleItems":
    // [5] is accepted and yields one default item.
    if (!def.isObject()) {
        return Result<schema::ParamDef, Diagnostic>::ok(std::move(param));
    }
    param.type = getString(def, "type", "");
    param.required = getBool(def, "required", false);
    if (const std::optional<Value> requires_ = member(def, "requires"); requires_ && !requires_->isNull()) {
        // Array elements, object values (in name order) or a scalar as itself; an element that is
        // no string throws json::WrongKind, which refuses the entry.
        if (requires_->isArray()) {
            for (const Value element : requires_->elements()) {
                param.requires_.emplace_back(element.string());
            }
        } else if (requires_->isObject()) {
            // Only the values are kept: {"b": "x", "a": "y"} gives y, then x, because the names
            // decide the order and are then dropped.
            for (const json::Member& entry : requires_->sortedMembers()) {
                param.requires_.emplace_back(entry.value.string());
            }
        } else {
            param.requires_.emplace_back(requires_->string());
        }
    }
    // The bounds are stored as read; nothing here checks that min is not above max.
    // inlineIntegerError later treats both as inclusive and an unset one as no limit.
    param.min = getOptionalInt(def, "min");
    param.max = getOptionalInt(def, "max");
    param.maxLength = getOptionalInt(def, "maxLength");
    param.enumType = getOptionalString(def, "enumType");
    if (const std::optional<Value> refKind = member(def, "refKind")) {
        // A lone string is shorthand for a list of one, so "x" and ["x"] give the same result.
        if (refKind->isString()) {
            param.refKind.emplace_back(refKind->string());
        } else {
            param.refKind = stringElements(*refKind);
        }
    }
    param.itemType = getOptionalString(def, "itemType");
    param.defaultValue = getOptionalString(def, "default");
    if (const std::optional<Value> category = member(def, "category")) {
        param.category = stringElements(*category);
    }
    param.nullable = getBool(def, "nullable", false);
    // The exact content matters later: validateInlineBlockValues checks a "value" field only when
    // this list is the single entry "int".
    if (const std::optional<Value> accepts = member(def, "accepts")) {
        param.accepts = stringElements(*accepts);
    }
    param.variadic = getBool(def, "variadic", false);
    if (const std::optional<Value> items = member(def, "tupleItems")) {
        // Leaving the member out is fine and gives no items, but once present it must hold
        // something: [] and {} both end in this diagnostic.
        if (!items->isArray() || items->size() == 0) {
            return Diagnostic(Severity::Error, 104, "tupleItems must be a nonempty array", DiagnosticCategory::Validation);
        }
        for (const Value item : items->elements()) {
            auto itemDef = parseParamDef(item);
            if (!itemDef.isOk()) {
                // The inner diagnostic goes up unchanged, so it does not tell which item or
                // nesting level failed.
                return std::move(itemDef).error();
            }
            param.tupleItems.push_back(std::move(itemDef).value());
        }
    }
    param.format = getOptionalString(def, "format");
    return Result<schema::ParamDef, Diagnostic>::ok(std::move(param));
}

// Returns no diagnostic of its own, which parseBlockDef relies on. "field" and "fields" are read
// independently, so both may be set at once; the choice between them is not made here.
Result<schema::StepFieldDef, Diagnostic> SchemaLoader::parseStepFieldDef(const Value& def) const {
    schema::StepFieldDef stepField;
    stepField.form = getString(def, "form", "");
    stepField.field = getOptionalString(def, "field");
    if (const std::optional<Value> fields = member(def, "fields")) {
        stepField.fields = stringElements(*fields);
    }
    stepField.required = getBool(def, "required", false);
    stepField.type = getOptionalString(def, "type");
    return Result<schema::StepFieldDef, Diagnostic>::ok(std::move(stepField));
}

// Accepts two layouts: the values directly, as in {"LOW": 1, "HIGH": 2}, or wrapped, as in
// {"description": "...", "values": {"LOW": 1}}. A definition that is no object gives an empty
// enumeration, not a failure.
Result<schema::EnumDef, Diagnostic> SchemaLoader::parseEnumDef(const Value& def) const {
    schema::EnumDef enumDef;
    if (!def.isObject()) {
        return Result<schema::EnumDef, Diagnostic>::ok(std::move(enumDef));
    }
    Value members = def;
    // Both keys are needed to choose the wrapped layout. In {"description": 1, "LOW": 2} there is
    // no "values", so description is read as an ordinary value with id 1.
    if (def.find("description") && def.find("values")) {
        enumDef.description = getString(def, "description", "");
        members = *def.find("values");
    }
    // A wrapped "values" that is no object keeps the description and leaves the enumeration
    // without values.
    if (members.isObject()) {
        for (const json::Member& entry : members.sortedMembers()) {
            auto valueDef = parseEnumValueDef(entry.value);
            if (!valueDef.isOk()) {
                // One refused value refuses the whole enumeration, including the values already
                // read.
                return std::move(valueDef).error();
            }
            enumDef.values.emplace(std::string(entry.key), std::move(valueDef).value());
        }
    }
    return Result<schema::EnumDef, Diagnostic>::ok(std::move(enumDef));
}

Result<schema::EnumValueDef, Diagnostic> SchemaLoader::parseEnumValueDef(const Value& value) const {
    schema::EnumValueDef valueDef;
    // The short form: a bare 3 gives id 3 and leaves token, description and allowed types at their
    // defaults.
    if (const std::optional<std::int32_t> id = narrowedInteger(value)) {
        valueDef.id = *id;
    } else if (value.isObject()) {
        // An object without a usable id gets 0, so several such values end up sharing one id;
        // duplicates are not looked for here.
        valueDef.id = getOptionalInt(value, "id").value_or(0);
        valueDef.token = getOptionalString(value, "token");
        valueDef.description = getString(value, "description", "");
        if (const std::optional<Value> allowed = member(value, "allowedTypes")) {
            valueDef.allowedTypes = stringElements(*allowed);
        }
    } else {
        return Diagnostic(Severity::Error, 1, "Enum value must be integer or object", DiagnosticCategory::Schema);
    }
    return Result<schema::EnumValueDef, Diagnostic>::ok(std::move(valueDef));
}

Result<schema::TypeDef, Diagnostic> SchemaLoader::parseTypeDef(const Value& def) const {
    schema::TypeDef type;
    type.description = getString(def, "description", "");
    type.baseType = getOptionalString(def, "baseType");
    type.unit = getOptionalString(def, "unit");
    // The three groups below are assigned only when the JSON has the expected kind; otherwise the
    // member keeps what TypeDef gives it.
    if (const std::optional<Value> suffixes = member(def, "suffixes"); suffixes && suffixes->isObject()) {
        std::map<std::string, std::int32_t> entries;
        for (const json::Member& entry : suffixes->sortedMembers()) {
            // A suffix whose factor is no integer is skipped and the rest still count. If none is
            // left, the empty map is assigned all the same.
            if (const std::optional<std::int32_t> factor = narrowedInteger(entry.value)) {
                entries.emplace(std::string(entry.key), *factor);
            }
        }
        type.suffixes = std::move(entries);
    }
    if (const std::optional<Value> oneOf = member(def, "oneOf"); oneOf && oneOf->isArray()) {
        type.oneOf = stringElements(*oneOf);
    }
    if (const std::optional<Value> kinds = member(def, "kinds"); kinds && kinds->isArray()) {
        type.kinds = stringElements(*kinds);
    }
    return Result<schema::TypeDef, Diagnostic>::ok(std::move(type));
}

Result<schema::CategoryDef, Diagnostic> SchemaLoader::parseCategoryDef(const Value& def) const {
    schema::CategoryDef category;
    category.displayName = getString(def, "displayName", "");
    category.color = getString(def, "color", "");
    // A category without an order gets 0, the same as the default in CategoryDef.
    category.order = getOptionalInt(def, "order").value_or(0);
    return Result<schema::CategoryDef, Diagnostic>::ok(std::move(category));
}

Result<schema::BinaryFormatDef, Diagnostic> SchemaLoader::parseBinaryFormatDef(const Value& value) const {
    schema::BinaryFormatDef format;
    // The offsets stay text and are not converted here. Since stringMembers drops other kinds,
    // {"a": "0x10", "b": 16} keeps only a.
    format.varOffsets = stringMembers(member(value, "varOffsets"));
    format.userEventsOffset = getOptionalInt(value, "userEventsOffset").value_or(0);
    if (const std::optional<Value> versions = member(value, "protocolVersions"); versions && versions->isObject()) {
        for (const json::Member& entry : versions->sortedMembers()) {
            // value() needs no isOk test while parseProtocolVersion has ok as its only return. The
            // key identifies the version; its "name" is a separate text.
            format.protocolVersions.emplace(std::string(entry.key), parseProtocolVersion(entry.value).value());
        }
    }
    return Result<schema::BinaryFormatDef, Diagnostic>::ok(std::move(format));
}

Result<schema::ProtocolVersion, Diagnostic> SchemaLoader::parseProtocolVersion(const Value& value) const {
    schema::ProtocolVersion version;
    version.name = getString(value, "name", "");
    if (const std::optional<Value> features = member(value, "features")) {
        version.features = stringElements(*features);
    }
    return Result<schema::ProtocolVersion, Diagnostic>::ok(std::move(version));
}

Result<schema::TwsCompatDef, Diagnostic> SchemaLoader::parseTwsCompatDef(const Value& value) const {
    schema::TwsCompatDef compat;
    if (!value.isObject()) {
        return Result<schema::TwsCompatDef, Diagnostic>::ok(std::move(compat));
    }
    // Each table maps text to text, and an entry with a value of another kind is dropped.
    compat.actionNameAliases = stringMembers(member(value, "actionNameAliases"));
    compat.triggerNameAliases = stringMembers(member(value, "triggerNameAliases"));
    compat.mandatoryStringDefaults = stringMembers(member(value, "mandatoryStringDefaults"));
    if (const std::optional<Value> mandatory = member(value, "mandatoryConsts")) {
        compat.mandatoryConsts = stringElements(*mandatory);
    }
    // Each group is handled by itself, and an absent one leaves its two members as TwsCompatDef
    // sets them. A present but empty "globals" object gives "name" and case-sensitive.
    if (const std::optional<Value> sorting = member(value, "variableSorting"); sorting && sorting->isObject()) {
        // A present group defaults to case-insensitive for constants and case-sensitive for globals.
        if (const std::optional<Value> consts = member(*sorting, "consts"); consts && consts->isObject()) {
            compat.constsSortBy = getString(*consts, "by", "name");
            compat.constsCaseSensitive = getBool(*consts, "caseSensitive", false);
        }
        if (const std::optional<Value> globals = member(*sorting, "globals"); globals && globals->isObject()) {
            compat.globalsSortBy = getString(*globals, "by", "name");
            compat.globalsCaseSensitive = getBool(*globals, "caseSensitive", true);
        }
    }
    return Result<schema::TwsCompatDef, Diagnostic>::ok(std::move(compat));
}

}  // namespace stvcc::adapters
