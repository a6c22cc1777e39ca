// Decodes tw_project.json into a Project: icon, identifiers, sections, endpoints, subscriptions, events.
#include "qorcc/infrastructure/JsonProjectLoader.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qorcc/domain/Sha256.h"
#include "qorcc/infrastructure/BoundedJson.h"
#include "qorcc/infrastructure/ProjectEndpointDecoding.h"
#include "qorcc/infrastructure/ProjectFieldDecoding.h"
#include "qorcc/infrastructure/ProjectIcon.h"
#include "qorcc/infrastructure/ProjectJsonValues.h"
#include "qorcc/infrastructure/ValidUtf8.h"
#include "qorcc/ports/FileSystemError.h"

namespace qorcc::infrastructure {

using domain::Diagnostic;
using domain::Project;
using domain::Severity;
using nlohmann::json;
using ports::JsonParseError;
using ports::LoadResult;

namespace {

// Turns the text of a project file into a Project with diagnostics beside it. Both public entry
// points meet in parseAndDecode, which parses under one memory budget and hands the tree to
// decodeProject; that runs the decoders over a single shared result. Their order matters: the icon
// hash has to exist before identifiers are derived from it, and sections and endpoints have to be
// decoded before callbacks are added as endpoints. A fault inside a part becomes a diagnostic and
// decoding goes on, while a failure of the file, the text or the root is thrown as JsonParseError.
constexpr std::string_view kProjectFileName = "tw_project.json";
constexpr std::string_view kReadFailedPrefix = "FS_READ_FAILED: ";

// A key that gains a decoder has to be entered here too: the same table feeds the reader's list of
// root members to read and the check that notes unknown keys. Place new entries before "_unknown",
// because parseAndDecode cuts off the last element by position.
constexpr std::array<std::string_view, 24> knownTopLevelKeys = {
    "scriptId",   "scriptCommit",     "name",        "version",         "description",
    "iconBase64", "iconBytes",        "iconMimeType", "iconHash",       "uiDescriptorUuid",
    "configEntryUuid", "configDescriptorUuid", "configName", "configFields", "liveData",
    "archive",    "apiUuid",          "api",         "endpointSignaturesJson", "endpoints",
    "subscriptions", "events",        "templateUuid", "_unknown",
};
// Guards the position that parseAndDecode relies on. It also catches an entry removed without
// lowering the array size, since the last element would then be an empty string.
static_assert(knownTopLevelKeys.back() == "_unknown");

void addError(std::vector<Diagnostic>& diagnostics, std::string code, std::string message) {
    diagnostics.push_back(domain::projectDiagnostic(Severity::Error, std::move(code), std::move(message)));
}

// The bytes are settled first, as both the MIME type and the hash may be computed from them. An
// iconBase64 string takes precedence over iconBytes even when it decodes to nothing.
void decodeIcon(const json& root, Project& project, LoadResult& result) {
    if (const json* base64 = member(root, "iconBase64"); base64 != nullptr && base64->is_string()) {
        project.iconBytes = decodeBase64Lenient(base64->get_ref<const std::string&>());
    } else if (const json* bytes = member(root, "iconBytes"); bytes != nullptr && bytes->is_array()) {
        for (const json& element : *bytes) {
            // Elements that are not integers are skipped and leave no gap: [137, "x", 80] gives
            // two bytes, not three.
            if (element.is_number_integer()) project.iconBytes.push_back(static_cast<std::uint8_t>(integerValue(element)));
        }
    }
    if (const json* mime = member(root, "iconMimeType"); mime != nullptr && mime->is_string()) {
        // A declared type is taken as written and not compared with the bytes; sniffing is only
        // for a file that declares none.
        project.iconMimeType = mime->get<std::string>();
    } else if (!project.iconBytes.empty()) {
        project.iconMimeType = sniffIconMimeType(project.iconBytes);
    }
    if (!project.iconBytes.empty()) {
        // A hash computed from the bytes wins over the file's own iconHash. The stored value
        // counts only when there are no bytes, so a project that carries just the hash still
        // derives its identifiers from it.
        result.iconHash = sha256::hashHex(project.iconBytes);
    } else {
        readString(root, "iconHash", result.iconHash);
    }
}

// Missing configuration identifiers come from the icon hash, else from the script's identity.
// Devices know existing configurations by these values, so the derivation stays as it is even
// though it gives every derived member the same value; a collision is reported instead.
void deriveIdentifiers(const std::string& iconHash, Project& project, std::vector<Diagnostic>& diagnostics) {
    std::string derived;
    if (!iconHash.empty()) {
        derived = hexToUuid(iconHash);
    } else if (!project.scriptId.empty() || !project.version.empty()) {
        // The separator keeps the two parts apart: "ab" with "c" hashes "ab|c", while "a" with
        // "bc" hashes "a|bc". Changing this text would change the identifiers of every project
        // that relies on it. When both parts are empty, derived stays empty and nothing is filled
        // in.
        derived = hexToUuid(sha256::hashHex(project.scriptId + "|" + project.version));
    }
    // Holds pointers into project, so the loop below writes straight into its members. The order
    // here is also the order of the names in the warning.
    const std::array<std::pair<std::string_view, std::string*>, 3> members = {{
        {"configDescriptorUuid", &project.configDescriptorUuid},
        {"uiDescriptorUuid", &project.uiDescriptorUuid},
        {"configEntryUuid", &project.configEntryUuid},
    }};
    bool anyDerived = false;
    for (const auto& [name, value] : members) {
        // An identifier given in the file is never overwritten.
        if (value->empty() && !derived.empty()) {
            *value = derived;
            anyDerived = true;
        }
    }
    // Identifiers that are equal because the file says so are not reported; the warning is about
    // derived values only.
    if (!anyDerived) return;
    std::string equal;
    int count = 0;
    for (const auto& [name, value] : members) {
        // Compares with the derived value instead of remembering which members were filled, so a
        // given identifier that happens to equal it is named as well. With two members missing the
        // count is 2 and both are named; with one missing and the others different it is 1 and no
        // warning follows.
        if (*value != derived) continue;
        equal += (count++ > 0 ? ", " : "") + std::string(name);
    }
    if (count < 2) return;
    diagnostics.push_back(domain::projectDiagnostic(
        Severity::Warning, "PROJECT_DERIVED_UUID_COLLISION",
        equal + " share the UUID " + derived + ", derived from one hash"));
}

// Serves both liveData and archive, which share one structure; code is the diagnostic code for a
// section of the wrong kind. Absent and null both leave the optional empty without a diagnostic,
// while an empty object still counts as a present section with empty members.
void decodeSection(const json& root, const char* key, std::optional<domain::Archive>& section,
                   std::vector<Diagnostic>& diagnostics, const char* code) {
    const json* value = member(root, key);
    if (value == nullptr || value->is_null()) return;
    if (!value->is_object()) {
        addError(diagnostics, code, std::string(key) + " is not an object");
        return;
    }
    domain::Archive archive;
    readString(*value, "name", archive.name);
    readString(*value, "uuid", archive.uuid);
    readString(*value, "callback", archive.callback);
    if (const json* fields = member(*value, "fields")) {
        decodeFields(*fields, archive.fields, diagnostics, std::string(key) + ".fields");
    }
    // Assigned last, so a section is either absent or complete with whatever its fields yielded.
    section = std::move(archive);
}

// Each string element is a JSON document of its own. One that does not parse is reported and
// leaves a hole, so that later paths keep naming the element they came from. They share the
// project file's memory allowance, as they are held beside it.
json parseSignatureDocuments(const json& elements, std::vector<Diagnostic>& diagnostics, JsonMemoryBudget& budget) {
    JsonReadLimits limits;
    // Every element is read against the caller's budget, so many small documents together cannot
    // exceed what the project file was allowed.
    limits.budget = &budget;
    json documents = json::array();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!elements[i].is_string()) {
            // Each pass of the loop appends exactly one entry, whether the element is a wrong
            // kind, fails to parse or succeeds. That keeps index i here equal to index i in the
            // source array: if element 2 is broken, a problem in element 3 is still reported under
            // index 3.
            documents.push_back(nullptr);
            continue;
        }
        JsonDocument document = readBoundedJson(elements[i].get_ref<const std::string&>(), limits);
        if (!document.ok()) {
            addError(diagnostics, "PROJECT_BAD_ENDPOINT_JSON",
                     elementPath("endpointSignaturesJson", i) + " is not valid JSON: " + replaceInvalidUtf8(document.problem));
        }
        documents.push_back(std::move(document.value));
    }
    return documents;
}

// The three places that may list endpoints are tried in order: api.endpoints, then endpoints, then
// endpointSignaturesJson. They are never merged; a later one is used only while the list is still
// empty, so an api.endpoints that yields nothing falls through to the next.
void decodeEndpointSources(const json& root, Project& project, std::vector<Diagnostic>& diagnostics,
                           JsonMemoryBudget& budget) {
    if (const json* api = member(root, "api"); api != nullptr && api->is_object()) {
        readString(*api, "uuid", project.apiUuid);
        if (const json* endpoints = member(*api, "endpoints")) {
            decodeEndpoints(*endpoints, project.endpoints, diagnostics, "api.endpoints");
        }
    } else {
        // The top-level apiUuid is read only when api is not an object. An api object without a
        // uuid does not fall back to it.
        readString(root, "apiUuid", project.apiUuid);
    }
    if (const json* endpoints = member(root, "endpoints"); endpoints != nullptr && project.endpoints.empty()) {
        decodeEndpoints(*endpoints, project.endpoints, diagnostics, "endpoints");
    }
    const json* texts = member(root, "endpointSignaturesJson");
    // The emptiness test also spares the parsing of every signature text when an earlier source
    // has already supplied endpoints.
    if (texts != nullptr && texts->is_array() && project.endpoints.empty()) {
        decodeEndpoints(parseSignatureDocuments(*texts, diagnostics, budget), project.endpoints, diagnostics,
                        "endpointSignaturesJson");
    }
}

void decodeSubscriptions(const json& root, Project& project) {
    const json* subscriptions = member(root, "subscriptions");
    if (subscriptions == nullptr || !subscriptions->is_array()) return;
    for (const json& element : *subscriptions) {
        if (!element.is_object()) continue;
        domain::Subscription subscription;
        readString(element, "path", subscription.path);
        // "topic" and "target" stand in for "path" and "function" when those are missing or empty.
        // An object that has neither name of a pair is still kept, with that member empty.
        if (subscription.path.empty()) readString(element, "topic", subscription.path);
        readString(element, "function", subscription.function);
        if (subscription.function.empty()) readString(element, "target", subscription.function);
        project.subscriptions.push_back(std::move(subscription));
    }
}

void decodeEvents(const json& root, Project& project, std::vector<Diagnostic>& diagnostics) {
    const json* events = member(root, "events");
    if (events == nullptr || !events->is_array()) return;
    for (std::size_t i = 0; i < events->size(); ++i) {
        const json& element = (*events)[i];
        if (!element.is_object()) continue;
        domain::Event event;
        readString(element, "path", event.path);
        if (const json* signature = member(element, "signature")) {
            // Uses the position in the file's array, not in project.events. The two differ once an
            // element that is not an object has been skipped.
            event.signature = decodeSignature(*signature, diagnostics, elementPath("events", i) + ".signature");
        }
        project.events.push_back(std::move(event));
    }
}

bool hasEndpoint(const Project& project, const std::string& name) {
    return std::any_of(project.endpoints.begin(), project.endpoints.end(),
                       [&](const domain::Endpoint& e) { return e.name == name; });
}

// The sections' callbacks are handlers too: make sure each is declared as an endpoint.
void addCallbackEndpoints(Project& project) {
    // Unlike the archive below, live data gets no default callback name; an empty one adds
    // nothing.
    if (project.liveData && !project.liveData->callback.empty() && !hasEndpoint(project, project.liveData->callback)) {
        project.endpoints.push_back({project.liveData->callback, {}});
    }
    if (project.archive && !project.archive->name.empty()) {
        // The default name is written back into the archive, so later readers of the project see
        // the same name as the endpoint: an archive "Log" without a callback gets "LogWrite". An
        // archive without a name is passed over, even if it has a callback.
        if (project.archive->callback.empty()) project.archive->callback = project.archive->name + "Write";
        // Checked after the live-data callback was added, so a callback shared by both sections is
        // declared once. The new endpoint has an empty signature.
        if (!hasEndpoint(project, project.archive->callback)) project.endpoints.push_back({project.archive->callback, {}});
    }
}

LoadResult decodeProject(const json& root, const std::filesystem::path& origin, JsonMemoryBudget& budget) {
    if (!root.is_object()) throw JsonParseError("tw_project.json root is not an object", origin.string());
    LoadResult result;
    // Both references point into result, so the decoders fill in place what is returned at the
    // end.
    Project& project = result.project;
    std::vector<Diagnostic>& diagnostics = result.diagnostics;

    readString(root, "scriptId", project.scriptId);
    if (const json* commit = member(root, "scriptCommit"); commit != nullptr && commit->is_string()) {
        project.scriptCommit = commit->get<std::string>();
    }
    readString(root, "name", project.name);
    readString(root, "version", project.version);
    readString(root, "description", project.description);
    decodeIcon(root, project, result);
    readString(root, "uiDescriptorUuid", project.uiDescriptorUuid);
    readString(root, "configEntryUuid", project.configEntryUuid);
    readString(root, "configDescriptorUuid", project.configDescriptorUuid);
    readString(root, "configName", project.configName);
    // Has to follow decodeIcon, which sets the hash, and the three reads above, or derived values
    // would take the place of identifiers that the file gives.
    deriveIdentifiers(result.iconHash, project, diagnostics);

    if (const json* fields = member(root, "configFields")) decodeFields(*fields, project.configFields, diagnostics, "configFields");
    decodeSection(root, "liveData", project.liveData, diagnostics, "PROJECT_BAD_LIVEDATA");
    decodeSection(root, "archive", project.archive, diagnostics, "PROJECT_BAD_ARCHIVE");
    decodeEndpointSources(root, project, diagnostics, budget);
    decodeSubscriptions(root, project);
    decodeEvents(root, project, diagnostics);
    readString(root, "templateUuid", project.templateUuid);
    // Has to follow decodeEndpointSources: an endpoint added earlier would make the list non-empty
    // and keep the fallback sources from being read.
    addCallbackEndpoints(project);

    const std::string detail = origin.filename().string();
    // Keys that nothing above decodes are reported as notes, after all other diagnostics. The
    // library keeps object members sorted by key, so the notes come in that order and not in the
    // file's.
    for (const auto& [key, value] : root.items()) {
        if (std::find(knownTopLevelKeys.begin(), knownTopLevelKeys.end(), key) != knownTopLevelKeys.end()) continue;
        Diagnostic note = domain::projectDiagnostic(Severity::Note, "PROJECT_UNKNOWN_KEY", "unknown top-level key '" + key + "'");
        note.sourceDetail = detail;
        diagnostics.push_back(std::move(note));
    }
    return result;
}

LoadResult parseAndDecode(std::string_view text, const std::filesystem::path& origin) {
    JsonReadLimits limits;
    limits.allowComments = true;
    // "_unknown" (last) is accepted and never read; unknown keys are noted by name only.
    limits.readRootMembers = std::span(knownTopLevelKeys).first(knownTopLevelKeys.size() - 1);
    // Sized from the length of the project text and then shared with the nested signature
    // documents. It lives in this frame because limits and the decoders refer to it until decoding
    // ends.
    JsonMemoryBudget budget{jsonMemoryAllowance(text.size(), limits), 0};
    limits.budget = &budget;
    JsonDocument document = readBoundedJson(text, limits);
    // Declared after the document so that it is destroyed before it, on a normal return as well as
    // when one of the throws below leaves the function.
    const JsonRelease release(document.value);
    if (!document.ok()) {
        throw JsonParseError("JSON_PARSE_FAILED: " + replaceInvalidUtf8(document.problem), origin.string());
    }
    return decodeProject(document.value, origin, budget);
}

}  // namespace

// Only FileSystemError is turned into a JsonParseError here, so callers see one exception type for
// a file that cannot be read and for text that cannot be parsed.
LoadResult JsonProjectLoader::load(const std::filesystem::path& projectDir) {
    const std::filesystem::path file = projectDir / kProjectFileName;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = fileSystem_.readBytes(file);
    } catch (const ports::FileSystemError& error) {
        // The port's message carries its own code already.
        const std::string_view message = error.what();
        // Adds the code only when it is not there yet, so it appears once: "no such file" becomes
        // "FS_READ_FAILED: no such file", and a message that already starts with the prefix stays
        // as it is.
        throw JsonParseError(message.starts_with(kReadFailedPrefix) ? std::string(message)
                                                                    : std::string(kReadFailedPrefix) + std::string(message),
                             file.string());
    }
    // The view borrows the local buffer, which outlives the call; the result is returned by value.
    return parseAndDecode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
}

// Touches no file: origin serves only as the name shown in errors and in the notes on unknown
// keys.
LoadResult JsonProjectLoader::loadFromJson(const std::string& text, const std::filesystem::path& origin) {
    return parseAndDecode(text, origin);
}

}  // namespace qorcc::infrastructure
