#include "stvcc/server/DiagnosticsJson.h"

namespace stvcc::server {

using Json = nlohmann::json;

Json spanToJson(const Span& span) {
    Json object{{"startLine", span.startLine}, {"startCol", span.startCol}, {"endLine", span.endLine},
                {"endCol", span.endCol}};
    if (!span.file.empty()) {
        object["file"] = span.file;
    }
    if (span.startByte != 0 || span.endByte != 0) {
        object["startByte"] = span.startByte;
        object["endByte"] = span.endByte;
    }
    return object;
}

Json diagnosticsToJson(const Diagnostics& diagnostics) {
    Json array = Json::array();
    for (const Diagnostic& diagnostic : diagnostics) {
        Json spans = Json::array();
        for (const Span& span : diagnostic.spans) {
            spans.push_back(spanToJson(span));
        }
        std::string code = "E";
        code += std::to_string(codeNumber(diagnostic.code));
        // The lowering's own category has no name: its key stays, empty.
        Json object{{"category", categoryText(diagnostic.category)},
                    {"code", std::move(code)},
                    {"message", diagnostic.message},
                    {"severity", severityText(diagnostic.severity)},
                    {"spans", std::move(spans)}};
        if (!diagnostic.fixes.empty()) {
            Json fixes = Json::array();
            for (const QuickFix& fix : diagnostic.fixes) {
                fixes.push_back(Json{{"description", fix.description}, {"replacement", fix.replacement}});
            }
            object["fixes"] = std::move(fixes);
        }
        if (!diagnostic.nodeIds.empty()) {
            Json nodes = Json::array();
            for (const NodeRef& node : diagnostic.nodeIds) {
                Json reference{{"id", node.id}};
                if (!node.kind.empty()) {
                    reference["kind"] = node.kind;
                }
                nodes.push_back(std::move(reference));
            }
            object["nodeIds"] = std::move(nodes);
        }
        if (!diagnostic.path.empty()) {
            object["path"] = diagnostic.path;
        }
        array.push_back(std::move(object));
    }
    return array;
}

Json fallbacksToJson(const std::vector<twc::TwcFallback>& fallbacks) {
    Json array = Json::array();
    for (const twc::TwcFallback& fallback : fallbacks) {
        array.push_back(Json{{"chain", fallback.chain},
                             {"detail", fallback.detail},
                             {"page", fallback.page},
                             {"reason", fallback.reason}});
    }
    return array;
}

}  // namespace stvcc::server
