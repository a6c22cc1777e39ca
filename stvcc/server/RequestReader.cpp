// The request reader: the document, then the envelope's checks.
#include "stvcc/server/RequestReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "stvcc/json/DocumentReader.h"
#include "stvcc/server/AnswerWriter.h"

namespace stvcc::server {

namespace {

// A number as its shortest text that reads back as it ("1.7").
std::string shortestText(double value) {
    // The shortest form of a double takes at most 24 characters, as "-2.2250738585072014e-308"
    // does, so 32 always suffice and the error code needs no test.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the end of the text comes from the returned pointer.
    // 1.6 gives "1.6", where std::to_string would give "1.600000".
    return std::string(text, written.ptr);
}

// A number (fraction dropped) or a boolean within the 32-bit range; anything else is no id.
std::optional<int> readId(const json::Value& value) {
    if (value.isBoolean()) {
        return value.boolean() ? 1 : 0;
    }
    if (!value.isNumber()) {
        return std::nullopt;
    }
    constexpr std::int32_t LOWEST = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t HIGHEST = std::numeric_limits<std::int32_t>::max();
    const json::Number number = value.number();
    switch (number.type) {
        case json::Number::Type::Unsigned:
            // Each integer kind is compared in its own 64-bit type before the cast, so 2147483648
            // is turned down here instead of wrapping to a negative id.
            if (number.unsignedValue > static_cast<std::uint64_t>(HIGHEST)) return std::nullopt;
            return static_cast<int>(number.unsignedValue);
        case json::Number::Type::Signed:
            if (number.signedValue < LOWEST || number.signedValue > HIGHEST) return std::nullopt;
            return static_cast<int>(number.signedValue);
        case json::Number::Type::Float: {
            // The fraction goes before the range test, so 2147483647.9 is still accepted as
            // 2147483647, and -0.5 becomes 0.
            const double whole = std::trunc(number.floatValue);
            // Written as a negated "inside the range" so that a NaN, for which every comparison is
            // false, is turned down too. Converting it or an out-of-range value to int would be
            // undefined.
            if (!(whole >= LOWEST && whole <= HIGHEST)) return std::nullopt;
            return static_cast<int>(whole);
        }
    }
    return std::nullopt;
}

// The id of a request whose document was not built, from the root members the reader kept.
int keptId(const json::Document& document) {
    // The refused document may hold no object at all, or one without an "id". Both end in -1, as
    // does an id that readId() turns down.
    const json::Value kept = document.root();
    const std::optional<json::Value> id = kept.isObject() ? kept.find("id") : std::nullopt;
    return id ? readId(*id).value_or(-1) : -1;
}

// Leaves `request` empty, which is how the caller tells a refusal from a request that passed.
RequestRead refusal(int id, int code, std::string message) {
    RequestRead read;
    read.id = id;
    read.code = code;
    read.message = std::move(message);
    return read;
}

}  // namespace

RequestRead readRequest(std::string line) {
    json::ReadOptions options;
    options.limits.maxDepth = MAX_REQUEST_DEPTH;
    options.limits.bytesPerTextByte = REQUEST_BYTES_PER_LINE_BYTE;
    options.objectRootOnly = true;
    // Keeps the id for the outcomes where the document is given up, TooLarge and OutOfMemory, so
    // that keptId() can still address the refusal to the right request.
    options.keptRootMembers = {"id"};
    json::ReadResult read = json::readDocument(std::move(line), options);
    using Outcome = json::ReadResult::Outcome;
    switch (read.outcome) {
        case Outcome::Malformed:
        // Text that could not be read to its end yields no id, so these two answer with -1 and
        // pass on the reader's own description of the problem.
        case Outcome::TooDeep: return refusal(-1, PARSE_ERROR, "Parse error: " + read.problem);
        case Outcome::NotAnObject: return refusal(-1, INVALID_REQUEST, "Invalid Request: expected object");
        case Outcome::TooLarge:
            return refusal(keptId(read.document), INVALID_REQUEST,
                           "Invalid Request: request needs more than " + shortestText(REQUEST_BYTES_PER_LINE_BYTE) +
                               " bytes of memory per byte of its line to read");
        case Outcome::OutOfMemory:
            return refusal(keptId(read.document), INTERNAL_ERROR, "out of memory while reading the request");
        case Outcome::Read: break;
    }

    const json::Value root = read.document.root();
    const std::optional<json::Value> idMember = root.find("id");
    const std::optional<int> readableId = idMember ? readId(*idMember) : std::nullopt;
    // Worked out before the first check, so that a request with id 7 and a wrong version is still
    // answered under 7. A missing or unusable id makes it -1.
    const int answerId = readableId.value_or(-1);

    const std::optional<json::Value> version = root.find("jsonrpc");
    if (!version || !version->isString() || version->string() != "2.0") {
        return refusal(answerId, INVALID_REQUEST, "Invalid Request: missing jsonrpc 2.0");
    }
    if (!idMember) {
        return refusal(-1, INVALID_REQUEST, "Invalid Request: missing id");
    }
    // Comes after the test for a missing id because `readableId` is empty in both cases, and the
    // two get different messages.
    if (!readableId) {
        return refusal(-1, INVALID_REQUEST,
                       "Invalid Request: id must be a number or boolean within the 32-bit integer range");
    }
    const std::optional<json::Value> method = root.find("method");
    if (!method || !method->isString()) {
        return refusal(answerId, INVALID_REQUEST, "Invalid Request: missing method");
    }
    // Absent params become an empty object, so what follows need not tell the two apart. Params of
    // another kind, such as an array, pass through unchanged, and only an object is searched for
    // "source".
    const json::Value params = root.find("params").value_or(json::emptyObject());
    if (params.isObject()) {
        const std::optional<json::Value> source = params.find("source");
        if (source && !source->isString()) {
            return refusal(answerId, INVALID_PARAMS, "source must be a string");
        }
    }
    RequestRead request;
    request.id = answerId;
    // The braces evaluate from left to right, so the method and the params are taken before the
    // document is moved. They are read from that document, which is why it travels in the same
    // Request.
    request.request = Request{answerId, method->string(), params, std::move(read.document)};
    return request;
}

}  // namespace stvcc::server
