// One request handled: read, checked, dispatched, answered.
#include "stvcc/server/JsonRpcServer.h"

#include <exception>
#include <new>

#include "stvcc/OutOfMemory.h"
#include "stvcc/server/AnswerWriter.h"
#include "stvcc/server/MethodTable.h"
#include "stvcc/server/RequestReader.h"

namespace stvcc::server {

namespace {

bool formatAccepted(FormatRule rule, std::string_view format) {
    switch (rule) {
        case FormatRule::Ignored: return true;
        case FormatRule::TwcOrTws: return format == "twc" || format == "tws";
        case FormatRule::TwcOnly: return format == "twc";
    }
    return false;
}

// The method of a well-formed request, or the refusal of its name, its format or its params.
std::string dispatch(EditorService& service, const Request& request) {
    const int id = request.id;
    const json::Value& params = request.params;
    const MethodEntry* entry = findMethod(request.method);
    if (entry != nullptr && entry->format != FormatRule::Ignored) {
        std::string_view format = "twc";
        if (const std::optional<json::Value> given = params.isObject() ? params.find("format") : std::nullopt) {
            if (!given->isString()) {
                return errorAnswer(id, INVALID_PARAMS, "format must be a string");
            }
            format = given->string();
        }
        if (!formatAccepted(entry->format, format)) {
            return errorAnswer(id, INVALID_PARAMS, "Unsupported format: " + std::string(format));
        }
    }
    if (entry == nullptr) {
        return errorAnswer(id, METHOD_NOT_FOUND, "Method not found: " + std::string(request.method));
    }
    if (entry->readsParams && !params.isObject()) {
        return errorAnswer(id, INVALID_PARAMS, "params must be an object");
    }
    return whileDoing(entry->activity, [&] { return entry->handler(service, id, params); });
}

}  // namespace

std::string JsonRpcServer::answer(std::string line) {
    // The request's id once read; until then a fault answers -1.
    int answerId = -1;
    try {
        const RequestRead read = whileDoing("reading the request", [&] { return readRequest(std::move(line)); });
        answerId = read.id;
        if (!read.request) {
            return errorAnswer(read.id, read.code, read.message);
        }
        return dispatch(m_service, *read.request);
    } catch (const std::bad_alloc& exhausted) {
        // What the request held is free again by now; the next request finds the memory it left.
        return outOfMemoryAnswer(answerId, activityOf(exhausted, "answering the request"));
    } catch (const std::exception& error) {
        // A fault inside a method costs this request, never the server.
        return errorAnswer(answerId, INTERNAL_ERROR, std::string("Internal error: ") + error.what());
    }
}

}  // namespace stvcc::server
