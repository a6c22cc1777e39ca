// How the service's records are written as the "result" objects of the answers.
#pragma once

#include <span>
#include <string_view>

#include "stvcc/json/JsonWriter.h"
#include "stvcc/server/ServiceRecords.h"

namespace stvcc::server {

// "initialize": the method names, the editor-graph and protocol versions.
void writeInitializeResult(json::JsonWriter& out, const ServerIdentity& identity,
                           std::span<const std::string_view> commands);
// "getServerInfo": the capabilities and every version.
void writeServerInfoResult(json::JsonWriter& out, const ServerIdentity& identity);
// "validateTwc": the diagnostics alone.
void writeValidateResult(json::JsonWriter& out, const ValidateResult& result);
// "formatTwc" and the graph print methods: the text only when ok.
void writeFormatResult(json::JsonWriter& out, const FormatResult& result);
// The parse methods: the graph document (written by the converters in this form) when made, the
// kind when known. The document's text is handed to the answer, whose storage it may become.
void writeGraphResult(json::JsonWriter& out, GraphResult&& result);
// "checkStructure": a violation names its node only when it has one.
void writeCheckStructureResult(json::JsonWriter& out, const CheckStructureResult& result);

}  // namespace stvcc::server
