// The records of a loaded project: fields, archive, endpoints, events, subscriptions and the Project.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "qorcc/domain/CopySafeVariant.h"
#include "qorcc/domain/FieldType.h"
#include "qorcc/domain/SignatureArgType.h"

namespace qorcc::domain {

// Texts by language code ("en", "ru", ...), ordered by key.
using LocalizedText = std::map<std::string, std::string>;

struct UiMetadata {
    std::string category;
    std::string widget;
    LocalizedText name;
    LocalizedText hint;
    LocalizedText dimension;
    // Language code to (option key to label text).
    std::map<std::string, std::map<std::string, std::string>> labels;

    bool operator==(const UiMetadata&) const = default;
};

// The alternative follows the JSON value, not the field's type. A numeric list holding a
// real keeps all its elements as doubles, so no position is lost.
using DefaultValue = CopySafeVariant<std::monostate, std::int64_t, double, std::string, std::vector<std::int64_t>,
                                     std::vector<std::string>, std::vector<double>>;

using EnumOption = std::pair<std::string, std::int32_t>;

struct ConfigField {
    std::int32_t idx = 0;
    std::string name;
    FieldType type = FieldType::INT32;
    std::optional<std::int32_t> maxLength;
    DefaultValue defaultValue;
    std::optional<double> min;
    std::optional<double> max;
    bool groupParam = false;
    bool overridden = false;
    std::vector<EnumOption> enumOptions;
    std::optional<FieldType> itemType;
    std::vector<ConfigField> nestedFields;
    bool repeated = false;
    std::optional<std::int32_t> arraySize;
    std::optional<UiMetadata> ui;

    bool operator==(const ConfigField&) const = default;
};

// The record of both the live-data and the archive section.
struct Archive {
    std::string name;
    std::string uuid;
    std::vector<ConfigField> fields;
    std::string callback;

    bool operator==(const Archive&) const = default;
};

struct SignatureArg {
    SignatureArgType type = SignatureArgType::FST_CELL;
    std::optional<std::string> name;  // absent: anonymous

    bool operator==(const SignatureArg&) const = default;
};

struct Endpoint {
    std::string name;
    std::vector<SignatureArg> signature;

    bool operator==(const Endpoint&) const = default;
};

struct Event {
    std::string path;
    std::vector<SignatureArg> signature;

    bool operator==(const Event&) const = default;
};

struct Subscription {
    std::string path;
    std::string function;

    bool operator==(const Subscription&) const = default;
};

// The decoded tw_project.json.
struct Project {
    std::string scriptId;
    std::optional<std::string> scriptCommit;
    std::string name;
    std::string version;
    std::string description;
    std::vector<std::uint8_t> iconBytes;
    std::string iconMimeType;
    std::string uiDescriptorUuid;
    std::string configEntryUuid;
    std::string configDescriptorUuid;
    std::string configName;
    std::vector<ConfigField> configFields;
    std::optional<Archive> liveData;
    std::optional<Archive> archive;
    std::string apiUuid;
    std::vector<Endpoint> endpoints;
    std::vector<Subscription> subscriptions;
    std::vector<Event> events;
    std::string templateUuid;

    bool operator==(const Project&) const = default;
};

}  // namespace qorcc::domain
