// The per-entry readers of the schema loader: lenient, a wrong type gives the member's default.
#include "stvcc/schema/JsonFields.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::adapters {

using namespace json_fields;

namespace {

// Fills `fields` from a "fields" object; the first refused parameter ends the read.
std::optional<Diagnostic> readFields(const SchemaLoader& loader, const Json& def,
                                     std::map<std::string, schema::ParamDef>& fields) {
    const Json* object = member(def, "fields");
    if (object == nullptr || !object->is_object()) {
        return std::nullopt;
    }
    for (const auto& [name, value] : object->items()) {
        auto param = loader.parseParamDef(value);
        if (!param.isOk()) {
            return std::move(param).error();
        }
        fields.emplace(name, std::move(param).value());
    }
    return std::nullopt;
}

// "fieldOrder" when it is an array (even one without strings), else the field names in map order.
void readFieldOrder(const Json& def, const std::map<std::string, schema::ParamDef>& fields,
                    std::vector<std::string>& fieldOrder, bool& hasFieldOrder) {
    const Json* order = member(def, "fieldOrder");
    if (order != nullptr && order->is_array()) {
        fieldOrder = stringElements(*order);
        hasFieldOrder = true;
    }
    if (fieldOrder.empty()) {
        for (const auto& entry : fields) {
            fieldOrder.push_back(entry.first);
        }
    }
}

std::map<std::string, std::string> stringMembers(const Json* object) {
    std::map<std::string, std::string> result;
    if (object == nullptr || !object->is_object()) {
        return result;
    }
    for (const auto& [key, value] : object->items()) {
        if (value.is_string()) {
            result.emplace(key, value.get<std::string>());
        }
    }
    return result;
}

}  // namespace

Result<schema::BlockDef, Diagnostic> SchemaLoader::parseBlockDef(const std::string& /*name*/, const Json& def) const {
    schema::BlockDef block;
    // Typed access on purpose: a non-object definition or a wrongly typed flag or domain throws.
    block.paletteVisible = def.value("paletteVisible", true);
    block.id = getString(def, "id", "");
    block.opcodeDomain = def.value("opcodeDomain", std::string("program"));
    block.category = getString(def, "category", "");
    block.displayName = getString(def, "displayName", "");
    block.description = getString(def, "description", "");
    block.hasElseBranch = getBool(def, "hasElseBranch", false);
    if (const Json* props = member(def, "defaultProps"); props != nullptr && props->is_object()) {
        block.defaultProps = props->dump();
    }
    block.summaryTemplate = getString(def, "summaryTemplate", "");
    if (const Json* introspection = member(def, "introspection"); introspection != nullptr && introspection->is_object()) {
        block.flowControl = getString(*introspection, "flowControl", "");
    }
    block.outputLabels = stringMembers(member(def, "outputLabels"));
    if (auto failure = readFields(*this, def, block.fields)) {
        return std::move(*failure);
    }
    if (const Json* stepFields = member(def, "stepFields"); stepFields != nullptr && stepFields->is_object()) {
        for (const auto& [key, value] : stepFields->items()) {
            block.stepFields.emplace(key, parseStepFieldDef(value).value());
        }
    }
    readFieldOrder(def, block.fields, block.fieldOrder, block.hasFieldOrder);
    block.gateMode = getOptionalString(def, "gateMode");
    block.timeoutParam = getOptionalString(def, "timeoutParam");
    block.skipInBinary = getBool(def, "skipInBinary", false);
    return Result<schema::BlockDef, Diagnostic>::ok(std::move(block));
}

Result<schema::TriggerDef, Diagnostic> SchemaLoader::parseTriggerDef(const std::string& /*name*/, const Json& def) const {
    schema::TriggerDef trigger;
    trigger.paletteVisible = def.value("paletteVisible", true);
    trigger.id = getString(def, "id", "");
    trigger.opcodeDomain = def.value("opcodeDomain", std::string("program"));
    trigger.displayName = getString(def, "displayName", "");
    trigger.description = getString(def, "description", "");
    trigger.summaryTemplate = getString(def, "summaryTemplate", "");
    if (auto failure = readFields(*this, def, trigger.fields)) {
        return std::move(*failure);
    }
    readFieldOrder(def, trigger.fields, trigger.fieldOrder, trigger.hasFieldOrder);
    if (const Json* implicit = member(def, "implicitLocalConst")) {
        trigger.implicitLocalConst = stringElements(*implicit);
    }
    if (const Json* variadic = member(def, "variadicField"); variadic != nullptr && variadic->is_object()) {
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

Result<schema::ParamDef, Diagnostic> SchemaLoader::parseParamDef(const Json& def) const {
    schema::ParamDef param;
    if (!def.is_object()) {
        return Result<schema::ParamDef, Diagnostic>::ok(std::move(param));
    }
    param.type = getString(def, "type", "");
    param.required = getBool(def, "required", false);
    if (const Json* requires_ = member(def, "requires"); requires_ != nullptr && !requires_->is_null()) {
        // Iterates as the library does: array elements, object values, or a scalar as itself.
        // A non-string element throws the library's type error.
        for (const Json& element : *requires_) {
            param.requires_.push_back(element.get<std::string>());
        }
    }
    param.min = getOptionalInt(def, "min");
    param.max = getOptionalInt(def, "max");
    param.maxLength = getOptionalInt(def, "maxLength");
    param.enumType = getOptionalString(def, "enumType");
    if (const Json* refKind = member(def, "refKind")) {
        if (refKind->is_string()) {
            param.refKind.push_back(refKind->get<std::string>());
        } else {
            param.refKind = stringElements(*refKind);
        }
    }
    param.itemType = getOptionalString(def, "itemType");
    param.defaultValue = getOptionalString(def, "default");
    if (const Json* category = member(def, "category")) {
        param.category = stringElements(*category);
    }
    param.nullable = getBool(def, "nullable", false);
    if (const Json* accepts = member(def, "accepts")) {
        param.accepts = stringElements(*accepts);
    }
    param.variadic = getBool(def, "variadic", false);
    if (const Json* items = member(def, "tupleItems")) {
        if (!items->is_array() || items->empty()) {
            return Diagnostic(Severity::Error, 104, "tupleItems must be a nonempty array", DiagnosticCategory::Validation);
        }
        for (const Json& item : *items) {
            auto itemDef = parseParamDef(item);
            if (!itemDef.isOk()) {
                return std::move(itemDef).error();
            }
            param.tupleItems.push_back(std::move(itemDef).value());
        }
    }
    param.format = getOptionalString(def, "format");
    return Result<schema::ParamDef, Diagnostic>::ok(std::move(param));
}

Result<schema::StepFieldDef, Diagnostic> SchemaLoader::parseStepFieldDef(const Json& def) const {
    schema::StepFieldDef stepField;
    stepField.form = getString(def, "form", "");
    stepField.field = getOptionalString(def, "field");
    if (const Json* fields = member(def, "fields")) {
        stepField.fields = stringElements(*fields);
    }
    stepField.required = getBool(def, "required", false);
    stepField.type = getOptionalString(def, "type");
    return Result<schema::StepFieldDef, Diagnostic>::ok(std::move(stepField));
}

Result<schema::EnumDef, Diagnostic> SchemaLoader::parseEnumDef(const Json& def) const {
    schema::EnumDef enumDef;
    if (!def.is_object()) {
        return Result<schema::EnumDef, Diagnostic>::ok(std::move(enumDef));
    }
    const Json* members = &def;
    if (def.contains("description") && def.contains("values")) {
        enumDef.description = getString(def, "description", "");
        members = &def["values"];
    }
    if (members->is_object()) {
        for (const auto& [name, value] : members->items()) {
            auto valueDef = parseEnumValueDef(value);
            if (!valueDef.isOk()) {
                return std::move(valueDef).error();
            }
            enumDef.values.emplace(name, std::move(valueDef).value());
        }
    }
    return Result<schema::EnumDef, Diagnostic>::ok(std::move(enumDef));
}

Result<schema::EnumValueDef, Diagnostic> SchemaLoader::parseEnumValueDef(const Json& value) const {
    schema::EnumValueDef valueDef;
    if (value.is_number_integer()) {
        valueDef.id = value.get<std::int32_t>();
    } else if (value.is_object()) {
        valueDef.id = getOptionalInt(value, "id").value_or(0);
        valueDef.token = getOptionalString(value, "token");
        valueDef.description = getString(value, "description", "");
        if (const Json* allowed = member(value, "allowedTypes")) {
            valueDef.allowedTypes = stringElements(*allowed);
        }
    } else {
        return Diagnostic(Severity::Error, 1, "Enum value must be integer or object", DiagnosticCategory::Schema);
    }
    return Result<schema::EnumValueDef, Diagnostic>::ok(std::move(valueDef));
}

Result<schema::TypeDef, Diagnostic> SchemaLoader::parseTypeDef(const Json& def) const {
    schema::TypeDef type;
    type.description = getString(def, "description", "");
    type.baseType = getOptionalString(def, "baseType");
    type.unit = getOptionalString(def, "unit");
    if (const Json* suffixes = member(def, "suffixes"); suffixes != nullptr && suffixes->is_object()) {
        std::map<std::string, std::int32_t> entries;
        for (const auto& [suffix, factor] : suffixes->items()) {
            if (factor.is_number_integer()) {
                entries.emplace(suffix, factor.get<std::int32_t>());
            }
        }
        type.suffixes = std::move(entries);
    }
    if (const Json* oneOf = member(def, "oneOf"); oneOf != nullptr && oneOf->is_array()) {
        type.oneOf = stringElements(*oneOf);
    }
    if (const Json* kinds = member(def, "kinds"); kinds != nullptr && kinds->is_array()) {
        type.kinds = stringElements(*kinds);
    }
    return Result<schema::TypeDef, Diagnostic>::ok(std::move(type));
}

Result<schema::CategoryDef, Diagnostic> SchemaLoader::parseCategoryDef(const Json& def) const {
    schema::CategoryDef category;
    category.displayName = getString(def, "displayName", "");
    category.color = getString(def, "color", "");
    category.order = getOptionalInt(def, "order").value_or(0);
    return Result<schema::CategoryDef, Diagnostic>::ok(std::move(category));
}

Result<schema::BinaryFormatDef, Diagnostic> SchemaLoader::parseBinaryFormatDef(const Json& value) const {
    schema::BinaryFormatDef format;
    format.varOffsets = stringMembers(member(value, "varOffsets"));
    format.userEventsOffset = getOptionalInt(value, "userEventsOffset").value_or(0);
    if (const Json* versions = member(value, "protocolVersions"); versions != nullptr && versions->is_object()) {
        for (const auto& [key, version] : versions->items()) {
            format.protocolVersions.emplace(key, parseProtocolVersion(version).value());
        }
    }
    return Result<schema::BinaryFormatDef, Diagnostic>::ok(std::move(format));
}

Result<schema::ProtocolVersion, Diagnostic> SchemaLoader::parseProtocolVersion(const Json& value) const {
    schema::ProtocolVersion version;
    version.name = getString(value, "name", "");
    if (const Json* features = member(value, "features")) {
        version.features = stringElements(*features);
    }
    return Result<schema::ProtocolVersion, Diagnostic>::ok(std::move(version));
}

Result<schema::TwsCompatDef, Diagnostic> SchemaLoader::parseTwsCompatDef(const Json& value) const {
    schema::TwsCompatDef compat;
    if (!value.is_object()) {
        return Result<schema::TwsCompatDef, Diagnostic>::ok(std::move(compat));
    }
    compat.actionNameAliases = stringMembers(member(value, "actionNameAliases"));
    compat.triggerNameAliases = stringMembers(member(value, "triggerNameAliases"));
    compat.mandatoryStringDefaults = stringMembers(member(value, "mandatoryStringDefaults"));
    if (const Json* mandatory = member(value, "mandatoryConsts")) {
        compat.mandatoryConsts = stringElements(*mandatory);
    }
    if (const Json* sorting = member(value, "variableSorting"); sorting != nullptr && sorting->is_object()) {
        // A present group defaults to case-insensitive for constants and case-sensitive for globals.
        if (const Json* consts = member(*sorting, "consts"); consts != nullptr && consts->is_object()) {
            compat.constsSortBy = getString(*consts, "by", "name");
            compat.constsCaseSensitive = getBool(*consts, "caseSensitive", false);
        }
        if (const Json* globals = member(*sorting, "globals"); globals != nullptr && globals->is_object()) {
            compat.globalsSortBy = getString(*globals, "by", "name");
            compat.globalsCaseSensitive = getBool(*globals, "caseSensitive", true);
        }
    }
    return Result<schema::TwsCompatDef, Diagnostic>::ok(std::move(compat));
}

}  // namespace stvcc::adapters
