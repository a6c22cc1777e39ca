// The project file loader: failures, the top-level keys, the icon and the identifiers derived
// from it, endpoint sources, subscriptions, events, callbacks and unknown keys.
#include <gtest/gtest.h>

#include <map>

#include "qorcc/domain/Sha256.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/ProjectEndpointDecoding.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/ports/FileSystemError.h"
#include "tests/qorcc/MemoryFileSystem.h"
#include "tests/qorcc/infrastructure/TempDir.h"
#include "tests/qorcc/infrastructure/Thrown.h"

namespace {

using namespace qorcc::domain;
using qorcc::infrastructure::JsonProjectLoader;
using qorcc::ports::JsonParseError;
using qorcc::ports::LoadResult;
using qorcctest::MemoryFileSystem;

// Project texts are read with an in-memory file system behind the loader, and the tests compare
// the resulting project and its diagnostics. Two kinds of trouble are kept apart. A document that
// cannot be read at all throws JsonParseError, which parseFailure() turns into its message and
// path. A wrong part inside a readable document is reported as a diagnostic, and the rest still
// loads. messages() joins these into one text, so their wording, number and order are checked in a
// single comparison.
LoadResult load(const std::string& text) {
    MemoryFileSystem fileSystem;
    return JsonProjectLoader(fileSystem).loadFromJson(text, "proj/tw_project.json");
}

// An empty result means that there were no diagnostics. The sourceDetail of a diagnostic is not
// part of the text, so a test that cares about it has to look at it separately.
std::string messages(const LoadResult& result) {
    std::string text;
    for (const Diagnostic& d : result.diagnostics) {
        text += std::string(severityText(d.severity)) + " " + d.code + ": " + d.message + "\n";
    }
    return text;
}

// The pair holds the message first and the path second.
template <typename Action>
std::pair<std::string, std::string> parseFailure(Action action) {
    return qorcctest::thrown<JsonParseError>(action);
}

TEST(JsonProjectLoader, FailuresThatStopTheLoad) {
    MemoryFileSystem fileSystem;
    JsonProjectLoader loader(fileSystem);
    // These are valid JSON documents, so the message speaks of the root and does not carry the
    // code for a parse failure.
    for (const char* root : {"[]", "\"x\"", "null", "5"}) {
        EXPECT_EQ(parseFailure([&] { loader.loadFromJson(root, "o.json"); }),
                  std::make_pair(std::string("tw_project.json root is not an object"), std::string("o.json")))
            << root;
    }
    // The closing brace is missing. load() is given the folder and adds the file name itself,
    // which is why the path in the error is the full one.
    fileSystem.files["p/tw_project.json"] = "{\"name\": \"x\"";
    const auto [truncated, truncatedPath] = parseFailure([&] { loader.load("p"); });
    // Just the prefix is fixed; the rest is the parser's own wording.
    EXPECT_EQ(truncated.rfind("JSON_PARSE_FAILED: ", 0), 0u) << truncated;
    EXPECT_EQ(truncatedPath, "p/tw_project.json");

    // The port's message already carries the code: it is said once.
    EXPECT_EQ(parseFailure([&] { loader.load("missing"); }),
              std::make_pair(std::string("FS_READ_FAILED: cannot open missing/tw_project.json"),
                             std::string("missing/tw_project.json")));
    // An empty folder must lead to the plain file name; a slash in front of it would point to the
    // root of the file system.
    fileSystem.files["tw_project.json"] = "{}";
    EXPECT_NO_THROW(loader.load(""));
}

TEST(JsonProjectLoader, ParserMessagesAreValidUtf8) {
    // The parser quotes the bytes it stopped at, here the first byte of a two-byte character.
    const auto [message, path] = parseFailure([] { load("{\"a\": tru\xC3\xA9}"); });
    EXPECT_EQ(message.rfind("JSON_PARSE_FAILED: ", 0), 0u);
    // The byte C3 alone is not valid UTF-8. It is replaced by U+FFFD, whose UTF-8 bytes are EF BF
    // BD, so the message can be put into a JSON document.
    EXPECT_NE(message.find("tru\xEF\xBF\xBD"), std::string::npos) << message;
}

// This test goes through a real file, so the bytes on disk, with their mark at the start, take the
// same way as a user's project.
TEST(JsonProjectLoader, ReadsTheRealFileWithCommentsAndByteOrderMark) {
    qorcctest::TempDir dir;
    // The key "name" stands twice, and the later value "Q" wins.
    dir.write("tw_project.json", "\xEF\xBB\xBF{ // line\n \"name\": /* block */ \"P\", \"name\": \"Q\", \"configName\": \"C\" }");
    qorcc::infrastructure::StdFilesystem fileSystem;
    const LoadResult result = JsonProjectLoader(fileSystem).load(dir.path());
    EXPECT_EQ(result.project.name, "Q");
    EXPECT_EQ(result.project.configName, "C");
    EXPECT_EQ(messages(result), "");
}

// A known key with a value of another type, such as the number 5 or null, is read as if it were
// absent and leaves no message.
TEST(JsonProjectLoader, StringKeysReadOnlyStrings) {
    const LoadResult r = load(R"({"scriptId": 5, "scriptCommit": "", "name": "n", "version": "1", "description": null,
                                  "configName": "c", "templateUuid": "t", "_unknown": {}, "iconHash": "ab"})");
    EXPECT_EQ(r.project.scriptId, "");
    // A commit that is present but empty stays an empty string, while a missing key gives no value
    // at all. Code that uses the field can tell the two apart.
    EXPECT_EQ(r.project.scriptCommit, "");
    EXPECT_EQ(r.project.name, "n");
    EXPECT_EQ(r.project.description, "");
    EXPECT_EQ(r.project.templateUuid, "t");
    EXPECT_EQ(load("{}").project.scriptCommit, std::nullopt);
    // "_unknown" is accepted without a note, unlike other keys that the loader does not know.
    EXPECT_EQ(messages(r), "");
}

TEST(JsonProjectLoader, IconBytesAndType) {
    // A string in iconBase64 wins over iconBytes even when it is empty; with the number 5 there,
    // iconBytes is used. The decoder skips characters outside the standard alphabet, such as a
    // line break, "-" or "_", and stops at the first "=", so "QQ==QUJD" gives one byte. Missing
    // padding is accepted: "QQ" holds 12 bits, of which the first 8 are 0x41.
    const struct {
        const char* json;
        // Numbers in iconBytes keep their low 8 bits: 256 gives 0x00 and -1 gives 0xFF. Elements
        // that are not integers, here "7", 1.5 and true, are left out.
        std::vector<std::uint8_t> bytes;
        // The type is found from the content: the PNG signature, or "<svg" or "<?xml" at the
        // start, after an optional byte order mark and white space. Other bytes, a GIF included,
        // get the general type. A given iconMimeType is taken as it is, even when empty, and
        // without icon bytes the type stays empty.
        const char* mime;
    } rows[] = {
        {R"({"iconBase64": "QQ"})", {0x41}, "application/octet-stream"},
        {R"({"iconBase64": "QUJD\nREVG", "iconBytes": [1]})", {'A', 'B', 'C', 'D', 'E', 'F'}, "application/octet-stream"},
        {R"({"iconBase64": "QQ==QUJD"})", {0x41}, "application/octet-stream"},
        {R"({"iconBase64": "Q-_Q"})", {0x41}, "application/octet-stream"},
        {R"({"iconBase64": "", "iconBytes": [1]})", {}, ""},
        {R"({"iconBase64": 5, "iconBytes": [65]})", {0x41}, "application/octet-stream"},
        {R"({"iconBytes": [256, -1, "7", 1.5, true, 2]})", {0x00, 0xFF, 0x02}, "application/octet-stream"},
        {R"({"iconBase64": "iVBORw0KGgo="})", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "image/png"},
        {R"({"iconBase64": "77u/CiAgPHN2Zz4="})", {0xEF, 0xBB, 0xBF, '\n', ' ', ' ', '<', 's', 'v', 'g', '>'}, "image/svg+xml"},
        {R"({"iconBase64": "PD94bWw="})", {'<', '?', 'x', 'm', 'l'}, "image/svg+xml"},
        {R"({"iconBase64": "R0lGODlh"})", {'G', 'I', 'F', '8', '9', 'a'}, "application/octet-stream"},
        {R"({"iconBase64": "iVBORw0KGgo=", "iconMimeType": ""})", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ""},
        {R"({})", {}, ""},
    };
    for (const auto& row : rows) {
        const LoadResult r = load(row.json);
        EXPECT_EQ(r.project.iconBytes, row.bytes) << row.json;
        EXPECT_EQ(r.project.iconMimeType, row.mime) << row.json;
    }
}

TEST(JsonProjectLoader, IdentifiersDerivedFromTheIcon) {
    // "QUJD" decodes to "ABC". Since there are icon bytes, the hash is computed from them and the
    // given iconHash is not used.
    const LoadResult r = load(R"({"iconBase64": "QUJD", "iconHash": "ignored", "configEntryUuid": "keep"})");
    const std::string hash = qorcc::sha256::hashHex("ABC");
    EXPECT_EQ(r.iconHash, hash);
    // The identifier is made of the first 32 hex digits of the hash, grouped 8-4-4-4-12; the other
    // 32 digits are dropped.
    const std::string uuid = hash.substr(0, 8) + "-" + hash.substr(8, 4) + "-" + hash.substr(12, 4) + "-" +
                             hash.substr(16, 4) + "-" + hash.substr(20, 12);
    EXPECT_EQ(r.project.configDescriptorUuid, uuid);
    EXPECT_EQ(r.project.uiDescriptorUuid, uuid);
    // A given identifier is not replaced. That is why the warning below names two keys and not
    // three.
    EXPECT_EQ(r.project.configEntryUuid, "keep");
    // Devices know configurations by these values, so they stay derived; the collision is told.
    EXPECT_EQ(messages(r), "warning PROJECT_DERIVED_UUID_COLLISION: configDescriptorUuid, uiDescriptorUuid share the UUID " +
                               uuid + ", derived from one hash\n");

    // Without icon bytes the given hash is taken over as it is. "abc" has too few digits for an
    // identifier, and the script's identity is not tried instead, so the identifiers stay empty.
    const LoadResult shortHash = load(R"({"iconHash": "abc", "scriptId": "s", "version": "v"})");
    EXPECT_EQ(shortHash.iconHash, "abc");
    EXPECT_EQ(shortHash.project.configEntryUuid, "");
    // Identifiers that are all empty are not reported as a collision.
    EXPECT_EQ(messages(shortHash), "");
}

TEST(JsonProjectLoader, IdentifiersDerivedFromTheScriptIdentity) {
    // There is no icon hash, so the script's identity is the source. The empty uiDescriptorUuid
    // counts as not given and is derived too.
    const LoadResult r = load(R"({"scriptId": "id", "version": "1.0", "uiDescriptorUuid": ""})");
    // The id and the version are joined with "|" before hashing, here to "id|1.0". Changing the
    // separator would change the identifiers of existing projects.
    const std::string uuid = qorcc::infrastructure::hexToUuid(qorcc::sha256::hashHex("id|1.0"));
    EXPECT_EQ(r.project.configDescriptorUuid, uuid);
    EXPECT_EQ(r.project.uiDescriptorUuid, uuid);
    EXPECT_EQ(r.project.configEntryUuid, uuid);
    // All three identifiers are equal, and they share one warning instead of one for each pair.
    EXPECT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics.at(0).code, "PROJECT_DERIVED_UUID_COLLISION");
    EXPECT_EQ(r.diagnostics.at(0).severity, Severity::Warning);

    // A given value that meets the derived one is the same collision.
    const LoadResult met = load(R"({"scriptId": "id", "version": "1.0", "configDescriptorUuid": ")" + uuid +
                                R"(", "configEntryUuid": "e"})");
    EXPECT_EQ(messages(met), "warning PROJECT_DERIVED_UUID_COLLISION: configDescriptorUuid, uiDescriptorUuid share the UUID " +
                                 uuid + ", derived from one hash\n");
    const LoadResult given = load(R"({"scriptId": "id", "version": "1.0", "configDescriptorUuid": "d",
                                      "uiDescriptorUuid": "u", "configEntryUuid": "e"})");
    EXPECT_EQ(messages(given), "") << "nothing was derived";

    // With neither an icon hash nor a script identity there is nothing to derive from; the missing
    // identifiers stay empty and the given one is kept.
    const LoadResult none = load(R"({"configEntryUuid": "e"})");
    EXPECT_EQ(none.project.configDescriptorUuid, "");
    EXPECT_EQ(none.project.configEntryUuid, "e");
    EXPECT_EQ(messages(none), "");
}

TEST(JsonProjectLoader, EndpointSources) {
    // api.uuid goes before apiUuid. The empty list in api does not count as a source, so the
    // top-level endpoints are used, and as these have an entry the signature texts are not read.
    LoadResult r = load(R"({"api": {"uuid": "A", "endpoints": []}, "apiUuid": "B",
                            "endpoints": [{"name": "top"}], "endpointSignaturesJson": ["{\"name\": \"late\"}"]})");
    EXPECT_EQ(r.project.apiUuid, "A");
    ASSERT_EQ(r.project.endpoints.size(), 1u);
    EXPECT_EQ(r.project.endpoints[0].name, "top");

    // Once api is an object, a missing uuid in it stays empty and apiUuid is not asked. The 7 is
    // no object and is skipped.
    r = load(R"({"api": {"endpoints": [7, {"name": "ping"}, {"signature": ["FST_FLOAT", "nope"]}]}, "apiUuid": "B"})");
    EXPECT_EQ(r.project.apiUuid, "");
    ASSERT_EQ(r.project.endpoints.size(), 2u);
    // This endpoint is the second in the project but the third in the file, so the note names
    // api.endpoints[2]. The path has to lead to the right place in the user's text.
    EXPECT_EQ(r.project.endpoints[1].signature[0].type, SignatureArgType::FST_FLOAT);
    EXPECT_EQ(messages(r), "note PROJECT_BAD_SIGNATURE_ARG: unknown signature arg type 'nope' at "
                           "api.endpoints[2].signature[1]; defaulting to FST_CELL\n");

    // An api value that is no object is ignored, and the top-level key counts again.
    r = load(R"({"api": 5, "apiUuid": "B"})");
    EXPECT_EQ(r.project.apiUuid, "B");
}

TEST(JsonProjectLoader, SignatureTextsThatAreNotJsonAreReported) {
    // Each element is a string that holds a JSON document of its own. The 5 is skipped without a
    // message. "1e400" looks like a number but is too large for a double, so the parser refuses it
    // as well.
    const LoadResult r = load(R"({"endpointSignaturesJson": [
        "{\"name\": \"a\"}", 5, "{not json", "{\"name\": \"b\", \"signature\": [\"bad\"]}", "1e400"]})");
    ASSERT_EQ(r.project.endpoints.size(), 2u);
    EXPECT_EQ(r.project.endpoints[0].name, "a");
    EXPECT_EQ(r.project.endpoints[1].name, "b");
    // The two errors for unreadable texts come first, and the note on the signature follows
    // although its element stands between them.
    ASSERT_EQ(r.diagnostics.size(), 3u) << messages(r);
    EXPECT_EQ(r.diagnostics[0].code, "PROJECT_BAD_ENDPOINT_JSON");
    EXPECT_EQ(r.diagnostics[0].severity, Severity::Error);
    EXPECT_EQ(r.diagnostics[0].message.rfind("endpointSignaturesJson[2] is not valid JSON: ", 0), 0u);
    EXPECT_EQ(r.diagnostics[1].message.rfind("endpointSignaturesJson[4] is not valid JSON: ", 0), 0u);
    // Paths name the element of the file, skipped ones included.
    EXPECT_EQ(r.diagnostics[2].message,
              "unknown signature arg type 'bad' at endpointSignaturesJson[3].signature[0]; defaulting to FST_CELL");
}

TEST(JsonProjectLoader, SubscriptionsAndEvents) {
    // "topic" and "target" are accepted as other names for the path and the function. An empty
    // path counts as missing, so "t2" is taken from the topic. The 3 is dropped, while {} stays as
    // an entry with empty texts.
    const LoadResult r = load(R"({"subscriptions": [{"topic": "t", "target": "f"}, {"path": "", "topic": "t2"}, 3, {}],
                                  "events": ["x", {"path": "e", "signature": [{"type": "FST_ARRAY", "name": "d"}, "?"]}],
                                  "configName": "c"})");
    EXPECT_EQ(r.project.subscriptions,
              (std::vector<Subscription>{{"t", "f"}, {"t2", ""}, {"", ""}}));
    ASSERT_EQ(r.project.events.size(), 1u);
    EXPECT_EQ(r.project.events[0].path, "e");
    // An argument can be an object with a type and a name, as here, or a bare type name like the
    // "?" after it.
    EXPECT_EQ(r.project.events[0].signature[0], (SignatureArg{SignatureArgType::FST_ARRAY, "d"}));
    EXPECT_EQ(messages(r), "note PROJECT_BAD_SIGNATURE_ARG: unknown signature arg type '?' at events[1].signature[1]; "
                           "defaulting to FST_CELL\n");
}

TEST(JsonProjectLoader, SectionsAndTheirCallbacks) {
    // The endpoint "onLive" exists already, so the live data's callback adds none. The archive has
    // no callback of its own and gets one from its name: "Log" gives "LogWrite".
    LoadResult r = load(R"({"endpoints": [{"name": "onLive"}],
                            "liveData": {"name": "L", "uuid": "u", "callback": "onLive", "fields": [{"name": "f"}], "x": 1},
                            "archive": {"name": "Log", "fields": 5}})");
    ASSERT_TRUE(r.project.liveData && r.project.archive);
    EXPECT_EQ(r.project.liveData->fields.size(), 1u);
    EXPECT_EQ(r.project.archive->callback, "LogWrite");
    ASSERT_EQ(r.project.endpoints.size(), 2u);
    // The callback needs an endpoint to be registered in the script, so the loader appends one
    // without arguments.
    EXPECT_EQ(r.project.endpoints[1], (Endpoint{"LogWrite", {}}));

    // "onlive" and "onLive" differ in case and count as two names, so an endpoint is added for the
    // live data.
    r = load(R"({"endpoints": [{"name": "onlive"}], "liveData": {"callback": "onLive"}, "archive": {"callback": "w"}})");
    EXPECT_EQ(r.project.archive->callback, "w");
    ASSERT_EQ(r.project.endpoints.size(), 2u) << "no endpoint for an archive without a name";
    EXPECT_EQ(r.project.endpoints[1].name, "onLive");

    // An empty object is a section with default values, while null is the same as a missing key.
    r = load(R"({"liveData": {}, "archive": null})");
    EXPECT_EQ(r.project.liveData, Archive{});
    EXPECT_EQ(r.project.archive, std::nullopt);
    // Other types are an error, and the section is left out of the project.
    r = load(R"({"liveData": [], "archive": "a"})");
    EXPECT_EQ(r.project.liveData, std::nullopt);
    EXPECT_EQ(messages(r),
              "error PROJECT_BAD_LIVEDATA: liveData is not an object\n"
              "error PROJECT_BAD_ARCHIVE: archive is not an object\n");
}

TEST(JsonProjectLoader, DiagnosticsInTheirOrderAndUnknownKeys) {
    MemoryFileSystem fileSystem;
    // The keys stand in nearly the reverse order of the expected messages. The order follows the
    // loader's steps, with fields before endpoints, events and at last unknown keys, and not the
    // position in the file. The unknown keys are sorted by bytes, so "Alpha" precedes "zeta".
    fileSystem.files["dir/tw_project.json"] = R"({"zeta": 1, "Alpha": 2, "_unknown": 3,
        "events": [{"signature": [1]}], "endpoints": [{"signature": [2]}],
        "archive": {"name": "A", "fields": [3]}, "configFields": [4]})";
    const LoadResult r = JsonProjectLoader(fileSystem).load("dir");
    EXPECT_EQ(messages(r),
              "error PROJECT_BAD_FIELD: field at configFields[0] is not an object\n"
              "error PROJECT_BAD_FIELD: field at archive.fields[0] is not an object\n"
              "note PROJECT_BAD_SIGNATURE_ARG: unknown signature arg type '' at endpoints[0].signature[0]; defaulting to FST_CELL\n"
              "note PROJECT_BAD_SIGNATURE_ARG: unknown signature arg type '' at events[0].signature[0]; defaulting to FST_CELL\n"
              "note PROJECT_UNKNOWN_KEY: unknown top-level key 'Alpha'\n"
              "note PROJECT_UNKNOWN_KEY: unknown top-level key 'zeta'\n");
    // A note on an unknown key carries the file's name without its folder, and the field error at
    // the front carries none.
    EXPECT_EQ(r.diagnostics.back().sourceDetail, "tw_project.json");
    EXPECT_EQ(r.diagnostics.front().sourceDetail, "");
    // With an empty path there is no file name to give.
    EXPECT_EQ(JsonProjectLoader(fileSystem).loadFromJson(R"({"q": 1})", "").diagnostics.at(0).sourceDetail, "");
}

// Nesting that no project has is refused while it is read, before it costs memory of its own.
TEST(JsonProjectLoader, DeepDocumentsAreRefused) {
    // nested(3) gives "[[[]]]".
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // 255 lists inside the outer object make 256 levels, the deepest nesting that is still read.
    const LoadResult r = load("{\"configFields\": " + nested(255) + "}");
    // The outermost list is configFields itself; the one list inside it is reported as a bad field
    // and still takes a place among the fields.
    ASSERT_EQ(r.project.configFields.size(), 1u);
    EXPECT_EQ(messages(r), "error PROJECT_BAD_FIELD: field at configFields[0] is not an object\n");
    // The depth is far beyond the limit, so a reader that recursed or built the whole tree first
    // would be in trouble long before it could report anything.
    EXPECT_EQ(parseFailure([&] { load("{\"configFields\": " + nested(100000) + "}"); }).first,
              "JSON_PARSE_FAILED: nested deeper than 256 levels");
}

// The function cuts its input by position and checks nothing but the length; the case of the
// digits is kept.
TEST(JsonProjectLoader, HexToUuid) {
    using qorcc::infrastructure::hexToUuid;
    // 31 characters are one too few, which gives an empty string and not a partial identifier.
    EXPECT_EQ(hexToUuid(std::string(31, 'a')), "");
    EXPECT_EQ(hexToUuid("0123456789abcdef0123456789ABCDEF"), "01234567-89ab-cdef-0123-456789ABCDEF");
    // Characters after the 32nd are ignored, which lets a full hash of 64 digits be passed as it
    // is.
    EXPECT_EQ(hexToUuid("0123456789abcdef0123456789abcdef0123"), "01234567-89ab-cdef-0123-456789abcdef");
    // Hyphens in the input count as characters like the digits. The pieces here are "01234567",
    // "-89a", "b-cd", "ef-0" and "123-456789ab", so a text that already is an identifier must not
    // be passed in again.
    EXPECT_EQ(hexToUuid("01234567-89ab-cdef-0123-456789abcdef"), "01234567--89a-b-cd-ef-0-123-456789ab");
}

}  // namespace
