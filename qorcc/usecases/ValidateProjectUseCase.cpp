// The rules a project must meet before generation: UUIDs, names, sections, fields and signatures.
#include "qorcc/usecases/ValidateProjectUseCase.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "qorcc/domain/PawnIdentifierRules.h"
#include "qorcc/domain/ProjectTextRules.h"

namespace qorcc::usecases {

using domain::Archive;
using domain::ConfigField;
using domain::Diagnostic;
using domain::FieldType;
using domain::Project;
using domain::Severity;
using domain::SignatureArg;
using domain::SignatureArgType;

namespace {

using Findings = std::vector<Diagnostic>;

// Appends to the one list that validate returns, so findings come out in the order in which the
// checks run.
void addError(Findings& findings, std::string code, std::string message) {
    findings.push_back(domain::projectDiagnostic(Severity::Error, std::move(code), std::move(message)));
}

std::string quotedText(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// An enum field without options takes them from its labels: those of "en", else those of the
// first language, provided the picked map is not empty.
void deriveEnumOptions(ConfigField& field, Findings& findings) {
    // Options given explicitly are kept as they are, even when the labels name other keys. A field
    // of another type, or one without ui, has nothing to derive.
    if (field.type != FieldType::ENUM || !field.enumOptions.empty() || !field.ui) return;
    const auto& labels = field.ui->labels;
    const std::map<std::string, std::string>* picked = nullptr;
    // An "en" entry that exists but is empty counts as missing and falls through to the first
    // language. Only that one language is tried: when it is empty too, later languages are not
    // looked at.
    if (auto en = labels.find("en"); en != labels.end() && !en->second.empty()) {
        picked = &en->second;
    } else if (!labels.empty() && !labels.begin()->second.empty()) {
        picked = &labels.begin()->second;
    }
    // The field stays without options, which validate reports afterwards as
    // PROJECT_ENUM_NO_OPTIONS if the field's name is valid.
    if (picked == nullptr) return;
    std::int32_t value = 0;
    // The map iterates in key order, so values follow the sorted keys and not the order in which
    // the labels were written: "on" and "off" become off = 0, on = 1. Adding a label whose key
    // sorts earlier shifts the value of each key after it.
    for (const auto& [key, label] : *picked) field.enumOptions.emplace_back(key, value++);
    findings.push_back(domain::projectDiagnostic(
        Severity::Note, "PROJECT_ENUM_DERIVED", "enumOptions для поля '" + field.name + "' выведены из ui.labels"));
}

// Nested field names become local variables and defines of project.inc, at any depth.
void checkNestedNames(const ConfigField& parent, const std::string& parentChain, Findings& findings) {
    // The chain grows by one name per level, so a bad name two levels below field a is reported
    // with its whole path, such as 'a.b.c'.
    for (const ConfigField& nested : parent.nestedFields) {
        const std::string chain = parentChain + "." + nested.name;
        if (!domain::isCIdentifier(nested.name)) {
            addError(findings, "PROJECT_NESTED_FIELD_BAD_NAME",
                     "Вложенное поле " + quotedText(chain) + " не является валидным C-идентификатором");
        }
        // The descent continues below a badly named field too, so one run reports the bad names on
        // all levels.
        checkNestedNames(nested, chain, findings);
    }
}

// An empty UUID passes here. Where one is required, the caller reports its absence itself, as
// checkSectionHead does.
void checkUuid(std::string_view place, const std::string& uuid, Findings& findings) {
    if (uuid.empty() || domain::isUuidText(uuid)) return;
    addError(findings, "PROJECT_BAD_UUID",
             "UUID " + std::string(place) + " " + quotedText(uuid) +
                 " не соответствует формату 8-4-4-4-12 из шестнадцатеричных цифр");
}

void checkNoControl(std::string_view place, const std::string& text, Findings& findings) {
    // Only the first control character is named, so a text gives at most one finding however many
    // it contains.
    const std::optional<unsigned char> control = domain::firstControlCharacter(text);
    if (!control) return;
    // An unsigned char prints as at most two hex digits, so the result, such as 0x0A for 10, takes
    // four characters and the terminator and fits the buffer.
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", *control);
    addError(findings, "PROJECT_CONTROL_CHARACTER",
             "Значение " + std::string(place) + " содержит управляющий символ " + code);
}

// The words that tell the live-data section and the archive section apart in their findings.
struct SectionTexts {
    const char* codePrefix;  // "PROJECT_LIVEDATA", "PROJECT_ARCHIVE"
    const char* nameSubject;
    const char* owner;
    const char* fieldSubject;
    const char* uuidPlace;
};

// The subject and owner texts end in a space because the quoted name is appended to them directly.
// The UUID place has none, since checkUuid puts its own spaces around it.
constexpr SectionTexts kLiveDataTexts = {"PROJECT_LIVEDATA", "Имя livedata ", "LiveData ", "Поле livedata ",
                                         "liveData.uuid"};
constexpr SectionTexts kArchiveTexts = {"PROJECT_ARCHIVE", "Имя архива ", "Архив ", "Поле архива ", "archive.uuid"};

void checkSectionHead(const Archive& section, const SectionTexts& texts, Findings& findings) {
    const std::string prefix = texts.codePrefix;
    if (!domain::isCIdentifier(section.name)) {
        addError(findings, prefix + "_BAD_NAME",
                 texts.nameSubject + quotedText(section.name) + " некорректно (должно быть C-идентификатором)");
    }
    // A missing UUID gives this finding alone, because checkUuid ignores empty text; a malformed
    // one gives only PROJECT_BAD_UUID.
    if (section.uuid.empty()) addError(findings, prefix + "_NO_UUID", texts.owner + quotedText(section.name) + " не содержит UUID");
    checkUuid(texts.uuidPlace, section.uuid, findings);
}

void checkSectionFields(const Archive& section, const SectionTexts& texts, Findings& findings) {
    for (const ConfigField& field : section.fields) {
        // The chain starts at the section: field temp of section log is reported as 'log.temp',
        // and the names nested in it continue from there.
        const std::string chain = section.name + "." + field.name;
        if (!domain::isCIdentifier(field.name)) {
            addError(findings, std::string(texts.codePrefix) + "_FIELD_BAD_NAME",
                     texts.fieldSubject + quotedText(chain) + " не является валидным C-идентификатором");
        }
        checkNestedNames(field, chain, findings);
    }
}

void checkLiveData(const Project& project, Findings& findings) {
    // Requires project.liveData to be set; validate tests it before the call.
    const Archive& live = *project.liveData;
    checkSectionHead(live, kLiveDataTexts, findings);
    if (live.callback.empty()) {
        addError(findings, "PROJECT_LIVEDATA_NO_CALLBACK", "LiveData " + quotedText(live.name) + " не содержит callback");
    } else {
        bool declared = false;
        // The callback must equal an endpoint's name exactly. With no endpoints the flag stays
        // false and the callback is reported.
        for (const domain::Endpoint& endpoint : project.endpoints) declared = declared || endpoint.name == live.callback;
        if (!declared) {
            addError(findings, "PROJECT_LIVEDATA_CALLBACK_NO_ENDPOINT",
                     "LiveData " + quotedText(live.name) + " callback " + quotedText(live.callback) +
                         " не объявлен в endpoints[]");
        }
        // Runs whether or not the endpoint was found, so one callback can give two findings.
        checkNoControl("liveData.callback", live.callback, findings);
    }
    checkSectionFields(live, kLiveDataTexts, findings);
}

// The archive's callback is not examined: the loader makes one when it is missing.
void checkArchive(const Archive& archive, Findings& findings) {
    checkSectionHead(archive, kArchiveTexts, findings);
    checkSectionFields(archive, kArchiveTexts, findings);
}

// The position counts from zero: an unnamed third argument is shown as [2].
std::string argumentLabel(const SignatureArg& arg, std::size_t position) {
    if (arg.name && !arg.name->empty()) return quotedText(*arg.name);
    return "[" + std::to_string(position) + "]";
}

// An array argument must be followed by the cell (or fixed) that carries its length.
void validateSignatureArrayPairs(const std::vector<SignatureArg>& signature, std::string_view kind,
                                 const std::string& owner, Findings& findings) {
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (signature[i].type != SignatureArgType::FST_ARRAY) continue;
        // The bounds test comes first, so an array in last place is an error and nothing past the
        // end is read. Each array needs its own length: for array, array, cell only the argument
        // at index 0 is reported, because the second array has the cell behind it.
        const bool lengthFollows = i + 1 < signature.size() && (signature[i + 1].type == SignatureArgType::FST_CELL ||
                                                                signature[i + 1].type == SignatureArgType::FST_FIXED);
        if (lengthFollows) continue;
        addError(findings, "ENDPOINT_ARRAY_NEEDS_LENGTH",
                 std::string(kind) + " " + quotedText(owner) + ": FST_ARRAY arg " + argumentLabel(signature[i], i) +
                     " must be immediately followed by FST_CELL with the array length "
                     "(firmware EmitEvent/response convention)");
    }
}

// Builds a place such as endpoints[2].name, which locates the entry even when its own text is
// empty or unprintable.
std::string indexed(std::string_view list, std::size_t position, std::string_view member) {
    return std::string(list) + "[" + std::to_string(position) + "]." + std::string(member);
}

}  // namespace

bool ValidateResult::hasErrors() const {
    return domain::hasSeverity(diagnostics, Severity::Error);
}

bool ValidateResult::hasWarnings() const {
    return domain::hasSeverity(diagnostics, Severity::Warning);
}

// Works on its own copy, so the derived enum options exist only in the returned project; later
// steps that need them must read that one.
ValidateResult ValidateProjectUseCase::validate(Project project) const {
    Findings findings;
    // Must run before the field loop below, which would otherwise report PROJECT_ENUM_NO_OPTIONS
    // for fields whose labels supply the options.
    for (ConfigField& field : project.configFields) deriveEnumOptions(field, findings);

    if (project.configName.empty()) addError(findings, "PROJECT_BAD_NAME", "Имя конфигурации не указано");
    checkNoControl("configName", project.configName, findings);
    checkNoControl("version", project.version, findings);
    // These three identifiers may be empty; only a malformed value is an error.
    checkUuid("scriptId", project.scriptId, findings);
    checkUuid("configEntryUuid", project.configEntryUuid, findings);
    checkUuid("configDescriptorUuid", project.configDescriptorUuid, findings);

    for (const ConfigField& field : project.configFields) {
        // A bad name hides the options check for that field, so missing options are reported only
        // once the name is valid. Nested names are checked in both cases.
        if (!domain::isCIdentifier(field.name)) {
            addError(findings, "PROJECT_FIELD_BAD_NAME",
                     "Имя поля " + quotedText(field.name) + " не является валидным C-идентификатором");
        } else if (field.type == FieldType::ENUM && field.enumOptions.empty()) {
            addError(findings, "PROJECT_ENUM_NO_OPTIONS", "Enum-поле " + quotedText(field.name) + " не содержит вариантов");
        }
        checkNestedNames(field, field.name, findings);
    }

    if (project.liveData) checkLiveData(project, findings);
    if (project.archive) checkArchive(*project.archive, findings);

    for (std::size_t i = 0; i < project.endpoints.size(); ++i) {
        const domain::Endpoint& endpoint = project.endpoints[i];
        checkNoControl(indexed("endpoints", i, "name"), endpoint.name, findings);
        validateSignatureArrayPairs(endpoint.signature, "endpoint", endpoint.name, findings);
    }
    for (std::size_t i = 0; i < project.events.size(); ++i) {
        const domain::Event& event = project.events[i];
        checkNoControl(indexed("events", i, "path"), event.path, findings);
        validateSignatureArrayPairs(event.signature, "event", event.path, findings);
    }
    for (std::size_t i = 0; i < project.subscriptions.size(); ++i) {
        checkNoControl(indexed("subscriptions", i, "path"), project.subscriptions[i].path, findings);
        checkNoControl(indexed("subscriptions", i, "function"), project.subscriptions[i].function, findings);
    }
    // Both are moved out as the last step; nothing may read project or findings after this.
    return ValidateResult{std::move(project), std::move(findings)};
}

}  // namespace qorcc::usecases
