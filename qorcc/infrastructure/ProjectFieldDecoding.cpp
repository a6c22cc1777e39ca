// Decodes the field arrays of tw_project.json: fields, defaults, enum options, presentation, texts.
#include "qorcc/infrastructure/ProjectFieldDecoding.h"

#include <algorithm>

#include "qorcc/infrastructure/ProjectJsonValues.h"

namespace qorcc::infrastructure {

using domain::ConfigField;
using domain::Diagnostic;
using domain::Severity;
using nlohmann::json;

namespace {

void addError(std::vector<Diagnostic>& diagnostics, std::string code, std::string message) {
    diagnostics.push_back(domain::projectDiagnostic(Severity::Error, std::move(code), std::move(message)));
}

// Option values are 32-bit and wrap like the values read from the file.
std::int32_t nextOptionValue(std::int32_t value) {
    // The addition is done unsigned because signed overflow is undefined: 2147483647 is followed
    // by -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// Numbers options the way a C enum does: an entry without a value takes the one after its
// predecessor. ["A", {"name": "B", "value": 5}, "C"] gives A=0, B=5, C=6.
void decodeEnumOptions(const json& value, ConfigField& field) {
    std::int32_t counter = 0;
    for (const json& entry : value) {
        if (entry.is_string()) {
            field.enumOptions.emplace_back(entry.get<std::string>(), counter);
            counter = nextOptionValue(counter);
        } else if (entry.is_object()) {
            std::string key;
            readString(entry, "key", key);
            readString(entry, "name", key);  // "name" wins over "key"
            const json* given = member(entry, "value");
            // A value that is not an integer, such as 2.5 or "3", is ignored and the running
            // counter is used.
            const std::int32_t optionValue = given != nullptr && given->is_number_integer() ? low32(*given) : counter;
            // An object without a name adds no option, yet its value still moves the counter:
            // {"value": 9} followed by "X" gives X=10.
            if (!key.empty()) field.enumOptions.emplace_back(std::move(key), optionValue);
            counter = nextOptionValue(optionValue);
        }
    }
}

// Builds the metadata afresh and replaces the field's own as a whole. A "ui" that is not an object
// therefore sets empty metadata, whereas an absent key never gets here.
void decodeUi(const json& value, ConfigField& field) {
    domain::UiMetadata ui;
    if (value.is_object()) {
        readString(value, "category", ui.category);
        readString(value, "widget", ui.widget);
        if (const json* name = member(value, "name")) ui.name = decodeLocalized(*name);
        if (const json* hint = member(value, "hint")) ui.hint = decodeLocalized(*hint);
        if (const json* dimension = member(value, "dimension")) ui.dimension = decodeLocalized(*dimension);
        const json* labels = member(value, "labels");
        if (labels != nullptr && labels->is_object()) {
            for (const auto& [language, options] : labels->items()) {
                if (!options.is_object()) continue;
                // The language gets its entry even if none of its labels turns out to be a string.
                auto& map = ui.labels[language];
                for (const auto& [key, label] : options.items()) {
                    if (label.is_string()) map[key] = label.get<std::string>();
                }
            }
        }
    }
    field.ui = std::move(ui);
}

// Declared ahead because decodeField and decodeFieldsAt call each other for nested fields.
void decodeFieldsAt(const json& value, std::vector<ConfigField>& fields, std::vector<Diagnostic>& diagnostics,
                    const std::string& path, int depth);

// Each key is read on its own: one that is absent or of the wrong kind leaves the member as it
// was, and an error is recorded without stopping the rest. `path` names this element in messages.
void decodeField(const json& element, ConfigField& field, std::vector<Diagnostic>& diagnostics,
                 const std::string& path, int depth) {
    if (const json* idx = member(element, "idx"); idx != nullptr && idx->is_number_integer()) field.idx = low32(*idx);
    readString(element, "name", field.name);
    if (const json* type = member(element, "type"); type != nullptr && type->is_string()) {
        const std::string text = type->get<std::string>();
        if (auto parsed = domain::parseFieldType(text)) {
            field.type = *parsed;
        } else {
            // The field keeps its initial type and decoding goes on. Only an unknown string is
            // reported; a "type" of another JSON kind is passed over silently.
            addError(diagnostics, "PROJECT_BAD_FIELD_TYPE", "unknown field type '" + text + "' at " + path);
        }
    }
    if (const json* maxLength = member(element, "maxLength"); maxLength != nullptr && maxLength->is_number_integer()) {
        field.maxLength = low32(*maxLength);
    }
    // Presence decides, not usability: a "defaultValue" of null still hides "default", and since
    // decodeDefault ignores null the field's default then stays unset by the file.
    if (const json* given = member(element, "defaultValue")) {
        decodeDefault(*given, field);
    } else if (const json* fallback = member(element, "default")) {
        decodeDefault(*fallback, field);
    }
    if (const json* min = member(element, "min"); min != nullptr && min->is_number()) field.min = min->get<double>();
    if (const json* max = member(element, "max"); max != nullptr && max->is_number()) field.max = max->get<double>();
    if (const json* flag = member(element, "groupParam"); flag != nullptr && flag->is_boolean()) {
        field.groupParam = flag->get<bool>();
    }
    if (const json* flag = member(element, "overridden"); flag != nullptr && flag->is_boolean()) {
        field.overridden = flag->get<bool>();
    }
    if (const json* options = member(element, "enumOptions"); options != nullptr && options->is_array()) {
        decodeEnumOptions(*options, field);
    }
    if (const json* itemType = member(element, "itemType"); itemType != nullptr && itemType->is_string()) {
        const std::string text = itemType->get<std::string>();
        if (auto parsed = domain::parseFieldType(text)) {
            field.itemType = *parsed;
        } else {
            addError(diagnostics, "PROJECT_BAD_FIELD_TYPE", "unknown itemType '" + text + "' at " + path + ".itemType");
        }
    }
    if (const json* nested = member(element, "nestedFields"); nested != nullptr && nested->is_array()) {
        const std::string nestedPath = path + ".nestedFields";
        // The outermost list has depth 1, so a field at depth 32 is itself read but its
        // "nestedFields" array is not, even an empty one. Checking before the call is what bounds
        // the recursion.
        if (depth >= kMaxFieldNesting) {
            addError(diagnostics, "PROJECT_FIELDS_TOO_DEEP",
                     "nestedFields at " + nestedPath + " nest deeper than " + std::to_string(kMaxFieldNesting) +
                         " levels and are not read");
        } else {
            decodeFieldsAt(*nested, field.nestedFields, diagnostics, nestedPath, depth + 1);
        }
    }
    if (const json* flag = member(element, "repeated"); flag != nullptr && flag->is_boolean()) {
        field.repeated = flag->get<bool>();
    }
    if (const json* size = member(element, "arraySize"); size != nullptr && size->is_number_integer()) {
        field.arraySize = low32(*size);
    }
    if (const json* ui = member(element, "ui")) decodeUi(*ui, field);
}

void decodeFieldsAt(const json& value, std::vector<ConfigField>& fields, std::vector<Diagnostic>& diagnostics,
                    const std::string& path, int depth) {
    if (!value.is_array()) return;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string path_i = elementPath(path, i);
        ConfigField field;
        if (value[i].is_object()) {
            decodeField(value[i], field, diagnostics, path_i, depth);
        } else {
            // The error does not drop the element: a field with its initial values is still
            // appended, so positions in `fields` keep matching the array, counted from the size
            // `fields` had on entry.
            addError(diagnostics, "PROJECT_BAD_FIELD", "field at " + path_i + " is not an object");
        }
        fields.push_back(std::move(field));
    }
}

// A numeric list keeps one element per position: booleans count as 1 and 0, and a value that
// is no number at all as 0. One real makes the whole list real.
void decodeNumericList(const json& value, ConfigField& field) {
    // The kind is settled before any element is stored, as a real may come last: [1, true, 2.5]
    // becomes the reals 1.0, 1.0, 2.5, while [1, true, null] becomes the integers 1, 1, 0.
    const bool anyReal = std::any_of(value.begin(), value.end(), [](const json& e) { return e.is_number_float(); });
    const auto numberAt = [](const json& e) -> double {
        if (e.is_number_float()) return e.get<double>();
        // Goes through integerValue so an unsigned value above the signed range wraps as it does
        // in an integer list. Beyond 2^53 the double may round.
        if (e.is_number_integer()) return static_cast<double>(integerValue(e));
        if (e.is_boolean()) return e.get<bool>() ? 1.0 : 0.0;
        return 0.0;
    };
    if (anyReal) {
        std::vector<double> reals;
        for (const json& element : value) reals.push_back(numberAt(element));
        field.defaultValue = std::move(reals);
        return;
    }
    // Integers are collected without passing through double, so large 64-bit values keep all their
    // digits.
    std::vector<std::int64_t> integers;
    for (const json& element : value) {
        if (element.is_number_integer()) {
            integers.push_back(integerValue(element));
        } else {
            integers.push_back(element.is_boolean() && element.get<bool>() ? 1 : 0);
        }
    }
    field.defaultValue = std::move(integers);
}

}  // namespace

void decodeFields(const json& value, std::vector<ConfigField>& fields, std::vector<Diagnostic>& diagnostics,
                  const std::string& path) {
    // Depth counts from 1 here, and the limit in decodeField relies on that start.
    decodeFieldsAt(value, fields, diagnostics, path, 1);
}

void decodeDefault(const json& value, ConfigField& field) {
    if (value.is_boolean()) {
        // Spelled as a 64-bit integer so that a boolean default is stored like an integer one:
        // true as 1, false as 0.
        field.defaultValue = std::int64_t{value.get<bool>() ? 1 : 0};
    } else if (value.is_number_integer()) {
        field.defaultValue = integerValue(value);
    } else if (value.is_number_float()) {
        field.defaultValue = value.get<double>();
    } else if (value.is_string()) {
        field.defaultValue = value.get<std::string>();
    } else if (value.is_array()) {
        // One string turns the whole array into texts, with an empty text at each position that
        // holds something else: ["a", 3] gives "a" and "". An empty array has no string and ends
        // up as an empty integer list.
        const bool anyString = std::any_of(value.begin(), value.end(), [](const json& e) { return e.is_string(); });
        if (!anyString) {
            decodeNumericList(value, field);
            return;
        }
        std::vector<std::string> texts;
        for (const json& element : value) texts.push_back(element.is_string() ? element.get<std::string>() : "");
        field.defaultValue = std::move(texts);
    }
}

domain::LocalizedText decodeLocalized(const json& value) {
    domain::LocalizedText text;
    if (value.is_string()) {
        // A plain string counts as the English text.
        text["en"] = value.get<std::string>();
    } else if (value.is_object()) {
        for (const auto& [language, entry] : value.items()) {
            // Entries that are not strings are left out, so the result can be empty.
            if (entry.is_string()) text[language] = entry.get<std::string>();
        }
    }
    return text;
}

}  // namespace qorcc::infrastructure
