// Reads the worker's extract manifest into script symbols, locating each handler's parameter list.
#include "qorcc/infrastructure/ExtractManifest.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qorcc/infrastructure/BoundedDiagnostics.h"
#include "qorcc/infrastructure/BoundedJson.h"
#include "qorcc/infrastructure/ParamListLocator.h"
#include "qorcc/infrastructure/SourceLineIndex.h"
#include "qorcc/infrastructure/ValidUtf8.h"
#include "qorcc/ports/IPawnCompiler.h"

namespace qorcc::infrastructure {

namespace {

using domain::Diagnostic;
using domain::Severity;
using nlohmann::json;

// A manifest value that is not what its key needs.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Hands back the same reference, so the result lives only as long as the manifest. The list name
// serves just the error text, for example "params element is not object".
const json& asObject(const json& element, const char* list) {
    if (!element.is_object()) throw ManifestError(std::string(list) + " element is not object");
    return element;
}

// The fallback covers a missing key only. A key that is present with null or a number makes the
// library's conversion throw, which readExtractManifest turns into a protocol error.
std::string text(const json& object, const char* key, const char* fallback) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : found->get<std::string>();
}

// The JSON library's conversion, except for reals it cannot convert without undefined behaviour.
std::uint32_t number(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return 0;
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // The test is negated so that NaN, which fails both comparisons, is rejected too. The open
        // bounds let through reals whose truncated value fits: -0.5 becomes 0 and 4294967295.5
        // becomes 4294967295.
        if (!(value > -1.0 && value < 4294967296.0)) throw ManifestError(std::string(key) + " is out of range");
    }
    return found->get<std::uint32_t>();
}

// The lists the manifest holds as arrays; anything else under a listed key counts as absent.
const json* list(const json& manifest, const char* key) {
    const auto found = manifest.find(key);
    // Turns the iterator into a plain pointer to the array inside the manifest; the caller must
    // not keep it beyond the document.
    return found != manifest.end() && found->is_array() ? &*found : nullptr;
}

// An unknown type name is not an error but counts as a cell, the same result as a missing type
// key.
domain::ParamType paramType(const std::string& type) {
    if (type == "array") return domain::ParamType::Array;
    if (type == "float") return domain::ParamType::Float;
    if (type == "fixed") return domain::ParamType::Fixed;
    return domain::ParamType::Cell;
}

// An unrecognised severity is lowered to a note, so an unexpected word from the worker cannot
// raise an error or a warning.
Severity severity(const std::string& text) {
    if (text == "error") return Severity::Error;
    if (text == "warning") return Severity::Warning;
    return Severity::Note;
}

// Combines two sources: name, line, keyword and parameters come from the manifest, while the span
// of the parameter list is searched in the source text. The search needs the line and name, so
// they are read first.
domain::PublicFunction readFunction(const json& element, std::string_view mainSource, const SourceLineIndex& lines,
                                    BoundedDiagnostics& notes) {
    const json& object = asObject(element, "publicFunctions");
    domain::PublicFunction function;
    function.name = text(object, "name", "");
    function.line = number(object, "line");
    // Only the exact word "event" selects Event; a missing or different keyword makes the function
    // Public.
    function.keyword = text(object, "keyword", "public") == "event" ? domain::HandlerKeyword::Event
                                                                    : domain::HandlerKeyword::Public;
    if (const json* params = list(object, "params")) {
        for (const json& param : *params) {
            const json& fields = asObject(param, "params");
            function.params.push_back({text(fields, "name", ""), paramType(text(fields, "type", "cell"))});
        }
    }
    function.paramListSpan = locateParamList(mainSource, lines, function.line, function.name);
    // A failed search does not stop the read. It is reported only when the manifest lists
    // parameters; a function without them keeps its unlocated span with no note.
    if (!domain::isLocated(function.paramListSpan) && !function.params.empty()) {
        Diagnostic note = domain::pawnDiagnostic(Severity::Note, "PAWN_SPAN_NOT_FOUND",
                                         "could not locate parameter list span for public '" + function.name +
                                             "' (line " + std::to_string(function.line) + ")");
        note.line = static_cast<std::int32_t>(function.line);
        notes.add(std::move(note));
    }
    return function;
}

ports::PawnScanResult read(const json& manifest, std::string_view mainSource) {
    // Built once and passed to each readFunction call, so the source is not indexed again for
    // every function.
    const SourceLineIndex lines(mainSource);
    if (!manifest.is_object()) throw ManifestError("manifest is not object");

    ports::PawnScanResult result;
    // One collector takes both the span notes and the worker's diagnostics. The functions are read
    // first, which is why their notes precede the manifest's entries.
    BoundedDiagnostics found(result.diagnostics);
    if (const json* functions = list(manifest, "publicFunctions")) {
        for (const json& element : *functions) {
            result.symbols.publicFunctions.push_back(readFunction(element, mainSource, lines, found));
        }
    }
    if (const json* calls = list(manifest, "emitEventCalls")) {
        for (const json& element : *calls) {
            const json& object = asObject(element, "emitEventCalls");
            // The values are matched to the record's members by position. Line and argument count
            // are both plain numbers, so exchanging them would go unnoticed here.
            result.symbols.emitEventCalls.push_back(
                {text(object, "topic", ""), number(object, "line"), number(object, "argCount")});
        }
    }
    if (const json* calls = list(manifest, "subscribeCalls")) {
        for (const json& element : *calls) {
            const json& object = asObject(element, "subscribeCalls");
            result.symbols.subscribeCalls.push_back(
                {text(object, "path", ""), text(object, "function", ""), number(object, "line")});
        }
    }
    if (const json* diagnostics = list(manifest, "diagnostics")) {
        for (const json& element : *diagnostics) {
            const json& object = asObject(element, "diagnostics");
            found.add(domain::pawnDiagnostic(severity(text(object, "severity", "note")),
                                             quotedText(text(object, "code", "PAWN_NOTE")), text(object, "message", "")));
        }
    }
    // Must follow the last add and come before the result is returned, since the collector works
    // on result.diagnostics.
    found.close();
    return result;
}

}  // namespace

ports::PawnScanResult readExtractManifest(std::string_view manifest, std::string_view mainSource) {
    // The lists read below; anything else the worker writes is checked as JSON and not kept.
    static constexpr std::string_view kRead[] = {"publicFunctions", "emitEventCalls", "subscribeCalls", "diagnostics"};
    JsonReadLimits limits;
    // A list that read is to use must have its key in kRead as well, or it is not kept and looks
    // absent. The array is static, so the limits can refer to it for the whole call.
    limits.readRootMembers = kRead;
    JsonDocument document = readBoundedJson(manifest, limits);
    // Declared after the document and therefore destroyed before it, on the normal return as well
    // as when an exception leaves the function.
    const JsonRelease release(document.value);
    try {
        // Thrown inside the try block so that a document that could not be read reaches the caller
        // as the same PAWN_PROTOCOL error as a wrong value.
        if (!document.ok()) throw ManifestError(replaceInvalidUtf8(document.problem));
        return read(document.value, mainSource);
    } catch (const json::exception& error) {
        // The parser's message quotes the bytes it stopped at, which need not be UTF-8.
        throw ports::PawnCompilerError("PAWN_PROTOCOL: " + replaceInvalidUtf8(error.what()));
    } catch (const ManifestError& error) {
        // Needs no UTF-8 repair here: the ManifestError texts are built from fixed words and key
        // names, or were repaired before the throw.
        throw ports::PawnCompilerError(std::string("PAWN_PROTOCOL: ") + error.what());
    }
}

}  // namespace qorcc::infrastructure
