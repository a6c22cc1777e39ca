#include "stvcc/server/JsonRpcServer.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>

#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"
#include "stvcc/server/CompactJson.h"
#include "stvcc/server/MethodTable.h"
#include "stvcc/server/RequestJson.h"

namespace stvcc::server {

namespace {

using Json = nlohmann::json;

constexpr const char* LOG_PREFIX = "[stvcc-server] ";

constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int INTERNAL_ERROR = -32603;

// A JSON number (fraction dropped) or a boolean within the 32-bit range; anything else is no id.
std::optional<int> readId(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (!(number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    return std::nullopt;
}

bool formatAccepted(FormatRule rule, const std::string& format) {
    switch (rule) {
        case FormatRule::Ignored: return true;
        case FormatRule::TwcOrTws: return format == "twc" || format == "tws";
        case FormatRule::TwcOnly: return format == "twc";
    }
    return false;
}

}  // namespace

JsonRpcServer::JsonRpcServer() : JsonRpcServer(std::cerr) {}

JsonRpcServer::JsonRpcServer(std::ostream& log, std::string_view schemaText)
    : m_log(log), m_schemaText(schemaText.empty() ? embedded::DEFAULT_SCHEMA : schemaText) {}

JsonRpcServer::~JsonRpcServer() = default;

void JsonRpcServer::setScriptKeyOptions(const ScriptKeyOptions& options) { m_keyOptions = options; }

std::string JsonRpcServer::setLocalConstPath(const std::string& path) {
    if (m_schemaLoadAttempted) {
        return "--local-const must be set before the schema is loaded";
    }
    m_localConstPath = path;
    if (loadSchema()) {
        return "";
    }
    return m_lastError.empty() ? "failed to load the built-in schema" : m_lastError;
}

bool JsonRpcServer::loadSchema() {
    if (m_schemaLoadAttempted) {
        return m_schemaDiagnostics.empty();
    }
    m_schemaLoadAttempted = true;
    m_log << LOG_PREFIX << "Loading embedded schema...\n";
    adapters::SchemaLoader loader;
    try {
        auto loaded = loader.load(m_schemaText);
        if (loaded.isOk()) {
            m_schema = std::make_unique<schema::Schema>(std::move(loaded.value()));
        } else {
            m_schemaDiagnostics = std::move(loaded.error());
        }
    } catch (const Json::exception& error) {
        // The loader lets a few wrong JSON types through as exceptions.
        m_schemaDiagnostics.emplace_back(Severity::Error, 1, std::string("schema: ") + error.what(),
                                         DiagnosticCategory::Schema);
    }
    if (!m_schema) {
        m_log << LOG_PREFIX << "Schema load failed with " << m_schemaDiagnostics.size() << " errors\n";
        return false;
    }
    if (m_localConstPath.empty()) {
        loader.loadLocalConstsFromString(std::string(embedded::DEFAULT_LOCAL_CONST), *m_schema);
    } else {
        const auto applied = loader.loadLocalConstsChecked(m_localConstPath, *m_schema);
        if (!applied.isOk()) {
            m_lastError = "--local-const: " + m_localConstPath + ": " + applied.error();
            m_schemaDiagnostics.emplace_back(Severity::Error, 207, m_lastError, DiagnosticCategory::Schema);
            m_log << LOG_PREFIX << m_lastError << "\n";
            return false;
        }
    }
    m_schemaIndex = std::make_unique<schema::SchemaIndex>(*m_schema);
    m_log << LOG_PREFIX << "Schema loaded: " << m_schema->blocks.size() << " blocks, " << m_schema->triggers.size()
          << " triggers, " << m_schema->localConsts.size() << " localConsts\n";
    return true;
}

std::string JsonRpcServer::makeErrorResponse(int id, int code, const std::string& message) {
    return compactJson(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", Json{{"code", code}, {"message", message}}}});
}

std::string JsonRpcServer::makeSuccessResponse(int id, const std::string& result) {
    return makeSuccessResponse(id, Json::parse(result));
}

std::string JsonRpcServer::makeSuccessResponse(int id, Json result) {
    Json response{{"jsonrpc", "2.0"}, {"id", id}};
    // Moved, not copied: a result may hold a whole printed program.
    response["result"] = std::move(result);
    return compactJson(response);
}

std::string JsonRpcServer::processRequest(const std::string& line) {
    // The request's id once read; until then errors answer -1.
    int answerId = -1;
    try {
        RequestRead read = readRequestLine(line);
        switch (read.outcome) {
            case RequestRead::Outcome::Malformed:
                return makeErrorResponse(-1, PARSE_ERROR, "Parse error: " + read.problem);
            case RequestRead::Outcome::Refused:
                return makeErrorResponse(-1, INVALID_REQUEST, "Invalid Request: " + read.problem);
            case RequestRead::Outcome::Object: break;
        }
        const Json request = std::move(read.document);
        const auto idMember = request.find("id");
        const std::optional<int> readableId = idMember == request.end() ? std::nullopt : readId(*idMember);
        // A request that names a usable id gets it back on every error, the version check included.
        answerId = readableId.value_or(-1);

        const auto version = request.find("jsonrpc");
        if (version == request.end() || !version->is_string() || version->get<std::string>() != "2.0") {
            return makeErrorResponse(answerId, INVALID_REQUEST, "Invalid Request: missing jsonrpc 2.0");
        }
        if (idMember == request.end()) {
            return makeErrorResponse(-1, INVALID_REQUEST, "Invalid Request: missing id");
        }
        if (!readableId) {
            return makeErrorResponse(-1, INVALID_REQUEST,
                                     "Invalid Request: id must be a number or boolean within the 32-bit integer range");
        }
        const int id = answerId;
        const auto method = request.find("method");
        if (method == request.end() || !method->is_string()) {
            return makeErrorResponse(id, INVALID_REQUEST, "Invalid Request: missing method");
        }
        const std::string methodName = method->get<std::string>();

        const auto paramsMember = request.find("params");
        const Json noParams = Json::object();
        const Json& params = paramsMember == request.end() ? noParams : *paramsMember;
        if (params.is_object()) {
            const auto source = params.find("source");
            if (source != params.end() && !source->is_string()) {
                return makeErrorResponse(id, INVALID_PARAMS, "source must be a string");
            }
        }

        const MethodEntry* entry = findMethod(methodName);
        if (entry != nullptr && entry->format != FormatRule::Ignored) {
            std::string format = "twc";
            if (params.is_object()) {
                const auto given = params.find("format");
                if (given != params.end()) {
                    if (!given->is_string()) {
                        return makeErrorResponse(id, INVALID_PARAMS, "format must be a string");
                    }
                    format = given->get<std::string>();
                }
            }
            if (!formatAccepted(entry->format, format)) {
                return makeErrorResponse(id, INVALID_PARAMS, "Unsupported format: " + format);
            }
        }
        if (entry == nullptr) {
            return makeErrorResponse(id, METHOD_NOT_FOUND, "Method not found: " + methodName);
        }
        if (entry->readsParams && !params.is_object()) {
            return makeErrorResponse(id, INVALID_PARAMS, "params must be an object");
        }
        return entry->handler(*this, id, params);
    } catch (const std::exception& error) {
        // A fault inside a method costs this request, never the server.
        return makeErrorResponse(answerId, INTERNAL_ERROR, std::string("Internal error: ") + error.what());
    }
}

}  // namespace stvcc::server
